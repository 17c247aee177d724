#pragma once

#include <string>

namespace platform::gui {

// UTF-8 as found in movie files to UTF-16 and back. A malformed sequence becomes U+FFFD.
std::u16string utf8ToUtf16(const std::string& text);
std::string utf16ToUtf8(const std::u16string& text);

// Latin-1 text, one byte per character, as UTF-16.
std::u16string latin1ToUtf16(const std::string& text);

} // namespace platform::gui
