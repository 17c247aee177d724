#include "engine/core/LogLimiter.h"

#include "engine/core/Log.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tamsic::util {

namespace {

// The innermost open scope of this thread.
thread_local LogLimiter::Scope* t_scope = nullptr;

// Lines of reasons beyond a source's share are counted under this key, which is no line's own reason
// (a line that is a bare line break would only join them).
const wchar_t* const OTHER_REASONS = L"\n";
const std::size_t MAX_REASON_LENGTH = 120;

bool isDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// The writer and what went wrong, without the values: those a line ends with ("Class::method() -
// text: value" gives "Class::method() - text") and the numbers within what went wrong ("place 7 out of
// range" and "place 0 out of range" are one reason, "place # out of range"), so that no sender makes a
// reason of each value.
std::wstring reasonOf(const std::wstring& message)
{
    const std::size_t dash = message.find(L" - ");
    const std::size_t end = dash == std::wstring::npos ? dash : message.find(L": ", dash + 3);
    const std::wstring text = message.substr(0, std::min(end, MAX_REASON_LENGTH));
    const std::size_t what = dash == std::wstring::npos ? 0 : std::min(dash + 3, text.size());
    std::wstring reason = text.substr(0, what);
    for (std::size_t i = what; i < text.size(); ++i) {
        if (!isDigit(text[i])) {
            reason += text[i];
            continue;
        }
        // A number's digits, with its decimal points.
        while (i + 1 < text.size() && (isDigit(text[i + 1]) || text[i + 1] == L'.'))
            ++i;
        reason += L'#';
    }
    return reason;
}

} // namespace

LogLimiter::Scope::Scope(LogLimiter* limiter, std::wstring source, SourceName name)
    : m_limiter(limiter), m_source(std::move(source)), m_name(std::move(name)), m_outer(t_scope)
{
    t_scope = this;
}

LogLimiter::Scope::~Scope() { t_scope = m_outer; }

const std::wstring& LogLimiter::Scope::source() const
{
    if (m_name) {
        m_source = m_name();
        m_name = nullptr;
    }
    return m_source;
}

LogLimiter::LogLimiter(Clock clock, LogLevel lowestBounded) : m_clock(std::move(clock)), m_lowestBounded(lowestBounded) {}

LogLimiter::~LogLimiter()
{
    // Whatever was counted is told before the limiter goes.
    while (!m_sources.empty())
        release(m_sources.begin()->first);
}

LogLimiter::Scope LogLimiter::scope(std::wstring source)
{
    return Scope(this, std::move(source), nullptr);
}

LogLimiter::Scope LogLimiter::scope(SourceName name)
{
    return Scope(this, std::wstring(), std::move(name));
}

LogLimiter::Scope LogLimiter::unattributed()
{
    return Scope(nullptr, std::wstring(), nullptr);
}

std::uint32_t LogLimiter::now() const { return m_clock ? m_clock() : platform::os::clockMilliseconds(); }

bool LogLimiter::admit(LogLevel level, std::wstring& message)
{
    Scope* const scope = t_scope;
    if (scope == nullptr || scope->m_limiter == nullptr)
        return true;
    // The count lines the limiter writes itself are never limited.
    t_scope = nullptr;
    const bool admitted = scope->m_limiter->admitLine(*scope, level, message);
    t_scope = scope;
    return admitted;
}

bool LogLimiter::admitLine(const Scope& scope, LogLevel level, std::wstring& message)
{
    if (level < m_lowestBounded)
        return true;
    const std::wstring& name = scope.source();
    Source& source = m_sources[name];
    std::wstring key = reasonOf(message);
    if (source.count(key) == 0 && source.size() >= MAX_REASONS)
        key = OTHER_REASONS;
    const std::uint32_t time = now();
    const auto [found, added] = source.try_emplace(key);
    Reason& reason = found->second;
    reason.level = std::max(reason.level, level);
    if (!added && time - reason.lastWritten < INTERVAL_MILLISECONDS) {
        ++reason.dropped;
        return false;
    }
    // The count names what it counts: the line's own reason, or the reasons beyond the source's share.
    if (reason.dropped > 0)
        message += L" (" + std::to_wstring(reason.dropped)
            + (key == OTHER_REASONS ? L" lines of other reasons" : L" more like it") + L" from " + name
            + L" dropped before)";
    reason.lastWritten = time;
    reason.dropped = 0;
    reason.level = level;
    return true;
}

void LogLimiter::writeDropped(const std::wstring& source, const std::wstring& reason, const Reason& counts)
{
    Scope* const scope = t_scope;
    t_scope = nullptr;
    const wchar_t* const lines = counts.dropped == 1 ? L" line" : L" lines";
    if (reason == OTHER_REASONS)
        log(counts.level, counts.dropped, lines, L" of other reasons from ", source, L" dropped");
    else
        log(counts.level, reason, L" - ", counts.dropped, lines, L" from ", source, L" dropped");
    t_scope = scope;
}

void LogLimiter::flushDue()
{
    const std::uint32_t time = now();
    for (auto source = m_sources.begin(); source != m_sources.end();) {
        Source& reasons = source->second;
        for (auto reason = reasons.begin(); reason != reasons.end();) {
            if (time - reason->second.lastWritten < INTERVAL_MILLISECONDS) {
                ++reason;
                continue;
            }
            if (reason->second.dropped > 0)
                writeDropped(source->first, reason->first, reason->second);
            reason = reasons.erase(reason);
        }
        source = reasons.empty() ? m_sources.erase(source) : std::next(source);
    }
}

void LogLimiter::release(const std::wstring& source)
{
    const auto found = m_sources.find(source);
    if (found == m_sources.end())
        return;
    for (const auto& [reason, counts] : found->second)
        if (counts.dropped > 0)
            writeDropped(source, reason, counts);
    m_sources.erase(found);
}

} // namespace tamsic::util
