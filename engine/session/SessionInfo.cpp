/*
 * Looks up one text property and parses it strictly, falling back to the caller's default.
 */
#include "engine/session/SessionInfo.h"

#include <charconv>

namespace tamsic::session {

std::int32_t getSessionProperty(const std::map<std::string, std::string>& properties, const std::string& key,
    std::int32_t defaultValue)
{
    const auto it = properties.find(key);
    if (it == properties.end())
        return defaultValue;
    const std::string& text = it->second;
    std::int32_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // "12a" parses as 12 but stops before the end, so it gives the default; "3000000000" does too,
    // being out of range.
    if (error != std::errc() || stop != end || text.empty())
        return defaultValue;
    return value;
}

} // namespace tamsic::session
