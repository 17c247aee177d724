#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The texts the menu movies send: argument lists, numbers and flags in them, and typed names.
namespace qv::menutext {

// The pieces between commas; an empty text is one empty piece.
std::vector<std::string> split(const std::string& text);

// The whole text as a decimal int; nothing for anything else.
std::optional<std::int32_t> readInt(const std::string& text);
// "1"/"true" and "0"/"false"; nothing for anything else.
std::optional<bool> readBool(const std::string& text);
// The whole text as a finite number; nothing for anything else.
std::optional<float> readFiniteFloat(const std::string& text);

// A name as the player typed it: trimmed of white space at both ends, with every line feed and
// carriage return taken out.
std::wstring cleanTypedName(const std::wstring& name);

// The text without any of the characters the menus never take ("<>$").
std::wstring stripBlockedCharacters(const std::wstring& text);

} // namespace qv::menutext
