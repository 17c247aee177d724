/*
 * Registers the object as a log target for its lifetime, with the log level switched to the
 * requested one, and puts back the level read at construction when it is destroyed.
 */
#include "LogCapture.h"

namespace qv {

LogCapture::LogCapture(std::int32_t level) : m_previousLevel(tamsic::util::getLogLevel())
{
    tamsic::util::setLogLevel(level);
    tamsic::util::addLogTarget(this);
}

LogCapture::~LogCapture()
{
    tamsic::util::removeLogTarget(this);
    tamsic::util::setLogLevel(m_previousLevel);
}

void LogCapture::write(const std::wstring& line, std::int32_t)
{
    lines.push_back(line);
}

bool LogCapture::contains(const std::wstring& text) const
{
    for (const auto& line : lines)
        if (line.find(text) != std::wstring::npos)
            return true;
    return false;
}

} // namespace qv
