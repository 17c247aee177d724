/*
 * Routes GL's debug messages to a listener. While a GlDebugOutput lives, GL calls onMessage with
 * its pointer, onMessage turns the C text into a string, and hear drops repeats before the
 * listener is told. The constructor and destructor act on the current context, so both need the
 * same one current.
 */
#include "platform/gl/GlDebugOutput.h"

#include <cstring>

namespace platform::gl {

namespace {

constexpr int DEBUG_OUTPUT_CORE_VERSION = 43;

gfx::DebugSeverity severityOf(GLenum severity)
{
    switch (severity) {
    case GL_DEBUG_SEVERITY_HIGH: return gfx::DebugSeverity::High;
    case GL_DEBUG_SEVERITY_MEDIUM: return gfx::DebugSeverity::Medium;
    case GL_DEBUG_SEVERITY_LOW: return gfx::DebugSeverity::Low;
    default: return gfx::DebugSeverity::Notification;
    }
}

void GLAPIENTRY onMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                          const GLchar* message, const void* output)
{
    // A negative length means that the text ends in a null; otherwise it has exactly that many
    // characters.
    const std::size_t size = length < 0 ? std::strlen(message) : static_cast<std::size_t>(length);
    // GL hands back the pointer it was given, which points at a live output.
    static_cast<GlDebugOutput*>(const_cast<void*>(output))->hear(source, type, id, severity,
                                                                  std::string(message, size));
}

} // namespace

bool GlDebugOutput::offered()
{
    return epoxy_gl_version() >= DEBUG_OUTPUT_CORE_VERSION || epoxy_has_gl_extension("GL_KHR_debug");
}

GlDebugOutput::GlDebugOutput(gfx::DebugListener listener) : m_listener(std::move(listener))
{
    glEnable(GL_DEBUG_OUTPUT);
    // In the causing call's thread and before it returns, so a message can be traced to its call.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(onMessage, this);
}

GlDebugOutput::~GlDebugOutput()
{
    // The callback goes first, so GL no longer holds a pointer to this object once it is gone.
    glDebugMessageCallback(nullptr, nullptr);
    glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDisable(GL_DEBUG_OUTPUT);
}

void GlDebugOutput::hear(GLenum source, GLenum type, GLuint id, GLenum severity, const std::string& message)
{
    if (!m_listener || m_told.size() > MAX_DISTINCT_MESSAGES)
        return;
    if (!m_told.emplace(source, type, id).second)
        return;
    // The set may grow one past the bound: the 257th distinct message is stored but replaced by
    // this notice, and from then on the size of 257 makes the check at the top return.
    if (m_told.size() > MAX_DISTINCT_MESSAGES) {
        m_listener(gfx::DebugSeverity::Notification,
                   "more than " + std::to_string(MAX_DISTINCT_MESSAGES) + " distinct messages: the rest go untold");
        return;
    }
    m_listener(severityOf(severity), message);
}

} // namespace platform::gl
