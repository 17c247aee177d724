/*
 * Every path to the sink runs through flush, which does nothing on an empty buffer; age is tested
 * only when the owner calls flushIfDue.
 */
#include "tools/masterserver/BufferedLogTarget.h"

#include "engine/core/TextConversion.h"
#include "platform/os/Clock.h"

namespace tools {

BufferedLogTarget::BufferedLogTarget(Sink sink, Settings settings) : m_sink(std::move(sink)), m_settings(settings)
{
    m_buffer.reserve(m_settings.maxBytes);
}

BufferedLogTarget::~BufferedLogTarget() { flush(); }

void BufferedLogTarget::write(const std::wstring& line, tamsic::util::LogLevel)
{
    // Only the first line after a flush sets the time, so later lines cannot put off the write.
    if (m_buffer.empty())
        m_oldestMs = platform::os::clockMilliseconds();
    m_buffer += tamsic::util::wideToUtf8(line);
    if (m_buffer.size() >= m_settings.maxBytes)
        flush();
}

void BufferedLogTarget::flushIfDue()
{
    if (!m_buffer.empty() && platform::os::clockMilliseconds() - m_oldestMs >= m_settings.maxDelayMs)
        flush();
}

void BufferedLogTarget::flush()
{
    if (m_buffer.empty())
        return;
    m_sink(m_buffer);
    m_buffer.clear();
}

} // namespace tools
