#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace tools {

// Reads a whole command-line argument as a decimal number within [minimum, maximum]; anything else
// (empty, trailing characters, out of range) is refused.
inline bool parseNumber(std::string_view text, long minimum, long maximum, long& value)
{
    const std::string copy(text);
    char* end = nullptr;
    value = std::strtol(copy.c_str(), &end, 10);
    return !copy.empty() && end != nullptr && *end == '\0' && value >= minimum && value <= maximum;
}

} // namespace tools
