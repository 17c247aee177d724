#pragma once

#include "platform/gfx/DebugOutput.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <set>
#include <string>
#include <tuple>

namespace platform::gl {

// GL's own messages about the calls made in the current context, while one of these lives: output
// is switched on when it is made and off when it goes. Messages come in the thread of the call that
// caused them, and each distinct one (by source, type and id) reaches the listener once; past a
// bound of distinct messages a last one says the rest go untold.
class GlDebugOutput {
public:
    // Whether the current context offers debug output (GL 4.3, or KHR_debug).
    static bool offered();

    explicit GlDebugOutput(gfx::DebugListener listener);
    ~GlDebugOutput();
    GlDebugOutput(const GlDebugOutput&) = delete;
    GlDebugOutput& operator=(const GlDebugOutput&) = delete;

    void hear(GLenum source, GLenum type, GLuint id, GLenum severity, const std::string& message);

    static constexpr std::size_t MAX_DISTINCT_MESSAGES = 256;

private:
    gfx::DebugListener m_listener;
    std::set<std::tuple<GLenum, GLenum, GLuint>> m_told;
};

} // namespace platform::gl
