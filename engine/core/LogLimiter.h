#pragma once

#include "engine/core/LogLevel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace tamsic::util {

// Bounds the lines outside sources (the connections of a server) can make the log write. Lines logged
// on this thread while a source's scope is open count against that source: per source and reason
// (the line's text without the values after its first ": " past the " - " that follows the writer's
// name, and with each number in what went wrong standing for any, "#") at most one line goes through
// each second; the others are counted, and the count is told on the next line of that reason ("(N more
// like it from S dropped before)"), by flushDue() once its second is over, and by release() when the
// source leaves. Each source keeps at most MAX_REASONS reasons; lines of any further reason share one
// count, which its lines tell as "lines of other reasons".
class LogLimiter {
public:
    // Milliseconds of a wrapping clock; only differences count.
    using Clock = std::function<std::uint32_t()>;

    static constexpr std::uint32_t INTERVAL_MILLISECONDS = 1000;
    static constexpr std::size_t MAX_REASONS = 16;

    // Without a clock, the system's monotonic clock. Lines below the lowest bounded level pass as they
    // are: a client bounds only its refusals (Warning and above), since its handlers trace the game's
    // ordinary course at the lower levels.
    explicit LogLimiter(Clock clock = {}, LogLevel lowestBounded = LogLevel::Trace);
    ~LogLimiter();
    LogLimiter(const LogLimiter&) = delete;
    LogLimiter& operator=(const LogLimiter&) = delete;

    // Makes a source's name, as the count lines name it.
    using SourceName = std::function<std::wstring()>;

    // Lines this thread logs while it lives count against the source.
    class Scope {
    public:
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        friend class LogLimiter;
        Scope(LogLimiter* limiter, std::wstring source, SourceName name);
        // The source's name, made at the first line that asks for it.
        const std::wstring& source() const;

        // None for an unattributed scope.
        LogLimiter* m_limiter;
        mutable std::wstring m_source;
        mutable SourceName m_name;
        Scope* m_outer;
    };

    // The source named as the count lines name it.
    Scope scope(std::wstring source);
    // The source named when a line of it is first logged: most scopes log nothing, and need no name.
    Scope scope(SourceName name);
    // Lines this thread logs while it lives count against no source, also within a source's scope:
    // what the server does of its own accord while it handles a message (reading its own files) is not
    // the sender's doing. Only for work a sender cannot repeat at will.
    static Scope unattributed();

    // Logs the counts of the sources whose second is over, then drops the reasons that have nothing left.
    void flushDue();
    // Logs what is still counted for the source and forgets it.
    void release(const std::wstring& source);

    // The line about to be logged on this thread: false drops it; it may be amended with a count.
    // Lines outside any scope, or in an unattributed one, pass as they are.
    static bool admit(LogLevel level, std::wstring& message);

private:
    struct Reason {
        LogLevel level = LogLevel::Trace;
        std::uint32_t lastWritten = 0;
        std::uint32_t dropped = 0;
    };
    // A source's reasons.
    using Source = std::map<std::wstring, Reason>;

    bool admitLine(const Scope& scope, LogLevel level, std::wstring& message);
    static void writeDropped(const std::wstring& source, const std::wstring& reason, const Reason& counts);
    std::uint32_t now() const;

    Clock m_clock;
    LogLevel m_lowestBounded;
    std::map<std::wstring, Source> m_sources;
};

} // namespace tamsic::util
