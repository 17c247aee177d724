#pragma once

#include "engine/core/TextConversion.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>

namespace tamsic::util {

class LogTarget;

constexpr std::int32_t LOG_TRACE = 0;
constexpr std::int32_t LOG_DEBUG = 1;
constexpr std::int32_t LOG_INFO = 2;
constexpr std::int32_t LOG_WARNING = 3;
constexpr std::int32_t LOG_ERROR = 4;
constexpr std::int32_t LOG_FATAL = 5;

// Sets the global threshold; values outside Trace..Fatal are ignored.
void setLogLevel(std::int32_t level);
std::int32_t getLogLevel();
bool isLogged(std::int32_t level);

std::string logLevelName(std::int32_t level);

// "[year-month-day][hour:minute:second]" in local time, no leading zeros.
std::string logTimestamp();

// Replaces the local clock behind the time stamp (tests); an empty function restores it.
void setLogClock(std::function<std::tm()> clock);

// Sends one line to every registered target. Callers test the threshold first.
void logMessage(std::int32_t level, const std::wstring& message);

// Appends one line to "<topic>.log" in the working directory, opening and closing it per line.
void logToFile(std::int32_t level, const std::string& topic, const std::wstring& message);

void addLogTarget(LogTarget* target);
void removeLogTarget(LogTarget* target);

// Starts every message stream the same way: floats with 10 significant digits.
std::wostringstream makeLogStream();

// The usual log site: the message is built only when the threshold lets it through.
template <typename... Parts>
void log(std::int32_t level, const Parts&... parts)
{
    if (!isLogged(level))
        return;
    std::wostringstream stream = makeLogStream();
    (stream << ... << parts);
    logMessage(level, stream.str());
}

// The same for a topic file such as "ai" or "nat".
template <typename... Parts>
void logTopic(std::int32_t level, const std::string& topic, const Parts&... parts)
{
    if (!isLogged(level))
        return;
    std::wostringstream stream = makeLogStream();
    (stream << ... << parts);
    logToFile(level, topic, stream.str());
}

} // namespace tamsic::util
