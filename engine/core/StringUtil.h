#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tamsic::util {

// Narrow text widened byte by byte (Latin-1); false when it cannot be converted.
bool tryLexicalCastWString(const std::string& text, std::wstring& out);

// The whole text as a decimal 32-bit integer; out is untouched when it is not one.
bool tryLexicalCastInt(const std::string& text, std::int32_t& out);

std::wstring intToWString(std::int32_t value);

// The whole text as one finite decimal number; none for anything else (an empty text, a blank or a
// character after the number, nan, an infinity, a number beyond a float's range).
std::optional<float> readFiniteFloat(std::string_view text);

// The text under name read as a bool ("0" or "1"); the default when the name is missing or the
// text is no bool.
bool getBoolParameter(const std::map<std::string, std::string>& parameters, const std::string& name,
                      bool defaultValue);

} // namespace tamsic::util
