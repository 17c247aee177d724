#pragma once

#include "engine/core/Log.h"
#include "engine/core/LogTarget.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Records every log line while it lives, with the threshold set to the one it was given and put back
// afterwards. Lines are kept without their time stamp and level name: the level is kept apart.
class LogCapture : public tamsic::util::LogTarget {
public:
    struct Line {
        tamsic::util::LogLevel level;
        std::wstring message;
    };

    explicit LogCapture(tamsic::util::LogLevel threshold = tamsic::util::LogLevel::Trace)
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

    void write(const std::wstring& line, tamsic::util::LogLevel level) override
    {
        // "[stamp] Level - message\n": keep the message only.
        const std::size_t dash = line.find(L" - ");
        std::wstring message = dash == std::wstring::npos ? line : line.substr(dash + 3);
        if (!message.empty() && message.back() == L'\n')
            message.pop_back();
        m_lines.push_back({level, std::move(message)});
    }

    const std::vector<Line>& lines() const { return m_lines; }
    bool empty() const { return m_lines.empty(); }
    void clear() { m_lines.clear(); }

    // The messages logged at exactly this level, in order.
    std::vector<std::wstring> at(tamsic::util::LogLevel level) const
    {
        std::vector<std::wstring> found;
        for (const Line& line : m_lines)
            if (line.level == level)
                found.push_back(line.message);
        return found;
    }

    // How many messages (of any level, or of the one level) contain the text.
    std::size_t count(const std::wstring& text) const
    {
        return static_cast<std::size_t>(std::count_if(m_lines.begin(), m_lines.end(),
            [&](const Line& line) { return line.message.find(text) != std::wstring::npos; }));
    }
    std::size_t count(tamsic::util::LogLevel level, const std::wstring& text) const
    {
        return static_cast<std::size_t>(std::count_if(m_lines.begin(), m_lines.end(), [&](const Line& line) {
            return line.level == level && line.message.find(text) != std::wstring::npos;
        }));
    }

    bool contains(const std::wstring& text) const { return count(text) > 0; }
    bool contains(tamsic::util::LogLevel level, const std::wstring& text) const { return count(level, text) > 0; }

private:
    tamsic::util::LogLevel m_previous;
    std::vector<Line> m_lines;
};

} // namespace testsupport
