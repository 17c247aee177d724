#pragma once

#include "engine/core/LogLevel.h"

#include <cstdint>
#include <string>

namespace tamsic::util {

// A sink for finished log lines; the log's target list does not own its targets.
class LogTarget {
public:
    virtual ~LogTarget() = default;
    virtual void write(const std::wstring& line, LogLevel level) = 0;
};

} // namespace tamsic::util
