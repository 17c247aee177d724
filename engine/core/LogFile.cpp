/*
 * Registers itself as a log target for as long as it lives, and also sets the global log
 * threshold, which stays in place after its destruction.
 */
#include "engine/core/LogFile.h"

#include "engine/core/Exception.h"
#include "engine/core/Log.h"

namespace tamsic::util {

LogFile::LogFile(const std::string& name, LogLevel level)
    : m_file(name, std::ios::binary | std::ios::out | std::ios::trunc)
{
    // Throwing before registration leaves no pointer to a half-built object in the target list.
    if (!m_file)
        throw LogFileException("Unable to open log file: " + name);
    m_open = true;
    setLogLevel(level);
    addLogTarget(this);
}

LogFile::~LogFile()
{
    if (!m_open)
        return;
    removeLogTarget(this);
    m_file.flush();
}

void LogFile::write(const std::wstring& line, LogLevel)
{
    if (!m_open || line.empty())
        return;
    std::string bytes = wideToUtf8(line);
    // Lines arrive ending in a line feed, which is overwritten here: "a\n" becomes "a\r\n".
    bytes.back() = '\r';
    bytes += '\n';
    m_file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    m_file.flush();
}

} // namespace tamsic::util
