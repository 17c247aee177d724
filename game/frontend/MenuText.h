#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The texts of the menus: numbers the sessions carry, and typed names.
namespace qv::menutext {

// The whole text as a finite number; nothing for anything else.
std::optional<float> readFiniteFloat(const std::string& text);

// A name as the player typed it: trimmed of white space at both ends, with every line feed and
// carriage return taken out.
std::wstring cleanTypedName(const std::wstring& name);

// The text without any of the characters the menus never take ("<>$").
std::wstring stripBlockedCharacters(const std::wstring& text);

} // namespace qv::menutext
