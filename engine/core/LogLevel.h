#pragma once

#include <cstdint>

namespace tamsic::util {

// The values are those of the "LogLevel" setting.
enum class LogLevel : std::int32_t { Trace, Debug, Info, Warning, Error, Fatal };

} // namespace tamsic::util
