#pragma once

#include "engine/core/Log.h"
#include "engine/core/LogTarget.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Collects the log lines written while it is alive.
class LogCapture : public tamsic::util::LogTarget {
public:
    explicit LogCapture(std::int32_t level = tamsic::util::LOG_TRACE);
    ~LogCapture() override;
    void write(const std::wstring& line, std::int32_t level) override;
    // True when some line contains the text.
    bool contains(const std::wstring& text) const;

    std::vector<std::wstring> lines;

private:
    std::int32_t m_previousLevel;
};

} // namespace qv
