#pragma once

#include "engine/core/LogTarget.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tools {

// A log target that gathers lines as UTF-8 and hands them to its sink in one piece: when the buffer
// reaches its bound, when its oldest line has waited long enough (the owner calls flushIfDue from its
// loop), and when the target goes. A burst of lines thus costs one write, and the buffer never holds
// more than the bound and one line.
class BufferedLogTarget : public tamsic::util::LogTarget {
public:
    using Sink = std::function<void(std::string_view)>;

    struct Settings {
        std::size_t maxBytes = std::size_t{64} * 1024;
        std::uint32_t maxDelayMs = 1000;
    };

    BufferedLogTarget(Sink sink, Settings settings);
    ~BufferedLogTarget() override;

    BufferedLogTarget(const BufferedLogTarget&) = delete;
    BufferedLogTarget& operator=(const BufferedLogTarget&) = delete;

    void write(const std::wstring& line, tamsic::util::LogLevel level) override;
    void flushIfDue();
    void flush();

private:
    Sink m_sink;
    Settings m_settings;
    std::string m_buffer;
    std::uint32_t m_oldestMs = 0; // when the first line now in the buffer came
};

} // namespace tools
