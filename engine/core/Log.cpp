/*
 * Filters, formats and distributes log lines. The threshold, the target list and the replaceable
 * clock are shared by the whole process and have no lock here. A message for the targets passes
 * the limiter first, which may drop or extend it, then gets its time stamp and level and goes to
 * each registered target. Topic files use the same line format but bypass both the limiter and the
 * targets.
 */
#include "engine/core/Log.h"

#include "engine/core/LogLimiter.h"
#include "engine/core/LogTarget.h"
#include "engine/core/SafeText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <vector>

namespace tamsic::util {

namespace {

LogLevel g_threshold = LogLevel::Trace;

// Created on first use, so a target built during static initialisation can already register. The
// list holds plain pointers and owns none of them, so a target must unregister before it is
// destroyed.
std::vector<LogTarget*>& targets()
{
    static std::vector<LogTarget*> list;
    return list;
}

std::function<std::tm()>& clockSource()
{
    static std::function<std::tm()> clock;
    return clock;
}

std::tm localNow()
{
    if (clockSource())
        return clockSource()();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// A logged value may come from anywhere, a peer's chosen name or chat line among them: escaped, it can
// never start a line of its own that reads as one the program wrote.
std::wstring buildLine(LogLevel level, const std::wstring& message)
{
    return toWide(logTimestamp()) + L" " + toWide(logLevelName(level)) + L" - " + escapeUnsafeText(message) + L"\n";
}

} // namespace

std::optional<LogLevel> toLogLevel(std::int32_t value)
{
    // The range check relies on the levels being consecutive: 0 to 5 convert, while -1 and 6 give
    // nothing.
    if (value < static_cast<std::int32_t>(LogLevel::Trace) || value > static_cast<std::int32_t>(LogLevel::Fatal))
        return std::nullopt;
    return static_cast<LogLevel>(value);
}

void setLogLevel(LogLevel level)
{
    // An enum variable can hold a number that names no level, for example one cast from a setting,
    // so the value is checked again here.
    if (!toLogLevel(static_cast<std::int32_t>(level)))
        return;
    g_threshold = level;
}

LogLevel getLogLevel() { return g_threshold; }

bool isLogged(LogLevel level) { return g_threshold <= level; }

std::string logLevelName(LogLevel level)
{
    static const char* const names[] = {"Trace", "Debug", "Info", "Warning", "Error", "Fatal"};
    if (!toLogLevel(static_cast<std::int32_t>(level)))
        return {};
    return names[static_cast<std::size_t>(level)];
}

std::string logTimestamp()
{
    const std::tm t = localNow();
    // Six ints of at most 11 characters, 8 separators and the terminator need 75 bytes, so 96 hold
    // any values a replaced clock returns.
    std::array<char, 96> stamp{};
    std::snprintf(stamp.data(), stamp.size(), "[%d-%d-%d][%d:%d:%d]", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return stamp.data();
}

void setLogClock(std::function<std::tm()> clock) { clockSource() = std::move(clock); }

void logMessage(LogLevel level, const std::wstring& message)
{
    if (targets().empty())
        return;
    // The limiter may append its count of dropped lines to the text, so it needs a copy it can
    // change.
    std::wstring text = message;
    if (!LogLimiter::admit(level, text))
        return;
    const std::wstring line = buildLine(level, text);
    // Copy first: a target may unregister itself while writing.
    const std::vector<LogTarget*> current = targets();
    for (LogTarget* target : current)
        target->write(line, level);
}

void logToFile(LogLevel level, const std::string& topic, const std::wstring& message)
{
    // Topic files are UTF-8 text files whose lines end in CR LF, as the log file's do.
    std::wstring wide = buildLine(level, message);
    // Removes the line feed buildLine added, so that the file gets one CR LF.
    wide.pop_back();
    std::string line = wideToUtf8(wide);
    line += "\r\n";
    std::ofstream file(topic + ".log", std::ios::binary | std::ios::app);
    if (!file)
        return;
    file.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void addLogTarget(LogTarget* target)
{
    auto& list = targets();
    // Registering a target twice has no effect; otherwise it would receive each line twice.
    if (std::find(list.begin(), list.end(), target) == list.end())
        list.push_back(target);
}

void removeLogTarget(LogTarget* target)
{
    auto& list = targets();
    list.erase(std::remove(list.begin(), list.end(), target), list.end());
}

std::wostringstream makeLogStream()
{
    std::wostringstream stream;
    // At the default of 6 digits, 1234567.5 would be logged as 1.23457e+06.
    stream.precision(10);
    return stream;
}

} // namespace tamsic::util
