#pragma once

#include <string>

// The texts of the menus: the names the player types, and texts shown without the characters the
// menus never take.
namespace qv::menutext {

// A name as the player typed it: trimmed of white space at both ends, with every line feed and
// carriage return taken out.
std::wstring cleanTypedName(const std::wstring& name);

// The text without any of the characters the menus never take ("<>$").
std::wstring stripBlockedCharacters(const std::wstring& text);

} // namespace qv::menutext
