#pragma once

#include "engine/core/LogLevel.h"
#include "engine/core/TextConversion.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

namespace tamsic::util {

class LogTarget;

// A "LogLevel" setting's value as a level; values outside Trace..Fatal have none.
std::optional<LogLevel> toLogLevel(std::int32_t value);

// Sets the global threshold; values outside Trace..Fatal are ignored.
void setLogLevel(LogLevel level);
LogLevel getLogLevel();
bool isLogged(LogLevel level);

std::string logLevelName(LogLevel level);

// "[year-month-day][hour:minute:second]" in local time, no leading zeros.
std::string logTimestamp();

// Replaces the local clock behind the time stamp (tests); an empty function restores it.
void setLogClock(std::function<std::tm()> clock);

// Sends one line to every registered target. Callers test the threshold first.
void logMessage(LogLevel level, const std::wstring& message);

// Appends one line to "<topic>.log" in the working directory, opening and closing it per line.
void logToFile(LogLevel level, const std::string& topic, const std::wstring& message);

void addLogTarget(LogTarget* target);
void removeLogTarget(LogTarget* target);

// Starts every message stream the same way: floats with 10 significant digits.
std::wostringstream makeLogStream();

// The usual log site: the message is built only when the threshold lets it through.
template <typename... Parts>
void log(LogLevel level, const Parts&... parts)
{
    if (!isLogged(level))
        return;
    std::wostringstream stream = makeLogStream();
    (stream << ... << parts);
    logMessage(level, stream.str());
}

// The same for a topic file such as "ai" or "nat".
template <typename... Parts>
void logTopic(LogLevel level, const std::string& topic, const Parts&... parts)
{
    if (!isLogged(level))
        return;
    std::wostringstream stream = makeLogStream();
    (stream << ... << parts);
    logToFile(level, topic, stream.str());
}

} // namespace tamsic::util
