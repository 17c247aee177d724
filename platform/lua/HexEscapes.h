#pragma once

#include <string>
#include <string_view>

namespace platform::lua {

// Lua 5.1 does not know the "\xhh" escape: it drops the backslash and reads "x" and the digits as
// text. Our files write bytes that way, so before a chunk is compiled every backslash, "x" and two
// hexadecimal digits inside a quoted string become the same byte's three-digit decimal escape.
// Comments, long strings and everything outside strings are copied unchanged, and no line break is
// added or removed, so error messages keep their line numbers.
std::string rewriteHexEscapes(std::string_view source);

} // namespace platform::lua
