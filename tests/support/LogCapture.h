#pragma once

#include "engine/core/Log.h"
#include "engine/core/LogTarget.h"

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Records every log line (without time stamp) while it lives, at the threshold it was given.
class LogCapture : public tamsic::util::LogTarget {
public:
    explicit LogCapture(std::int32_t threshold = tamsic::util::LOG_TRACE)
        : m_previous(tamsic::util::getLogLevel())
    {
        tamsic::util::setLogLevel(threshold);
        tamsic::util::addLogTarget(this);
    }
    ~LogCapture() override
    {
        tamsic::util::removeLogTarget(this);
        tamsic::util::setLogLevel(m_previous);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void write(const std::wstring& line, std::int32_t level) override
    {
        // "[stamp] Level - message\n": keep the message only.
        const std::size_t dash = line.find(L" - ");
        std::wstring message = dash == std::wstring::npos ? line : line.substr(dash + 3);
        if (!message.empty() && message.back() == L'\n')
            message.pop_back();
        m_lines.emplace_back(level, std::move(message));
    }

    const std::vector<std::pair<std::int32_t, std::wstring>>& lines() const { return m_lines; }

    // The messages logged at exactly this level.
    std::vector<std::wstring> at(std::int32_t level) const
    {
        std::vector<std::wstring> found;
        for (const auto& [lineLevel, message] : m_lines)
            if (lineLevel == level)
                found.push_back(message);
        return found;
    }

    void clear() { m_lines.clear(); }

private:
    std::int32_t m_previous;
    std::vector<std::pair<std::int32_t, std::wstring>> m_lines;
};

} // namespace testsupport
