/*
 * Converts text one character at a time between UTF-8, UTF-16 and Latin-1, leaving the byte work
 * of UTF-8 to the os helpers and handling surrogate pairs here.
 */
#include "platform/gui/Utf.h"

#include "platform/os/Utf8.h"

#include <cstdint>

namespace platform::gui {

namespace {

void appendUtf16(std::u16string& out, char32_t code)
{
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
        return;
    }
    // Less 0x10000, the code point fits in twenty bits, ten for each half of the pair: 0x1F600
    // leaves 0xF600, giving 0xD83D and 0xDE00.
    const char32_t offset = code - 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
}

} // namespace

std::u16string utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t index = 0;
    while (index < text.size())
        appendUtf16(out, os::decodeUtf8(text, index));
    return out;
}

std::string utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        const bool high = code >= 0xD800 && code <= 0xDBFF;
        const bool low = code >= 0xDC00 && code <= 0xDFFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            // The pair took two units, so the low half is skipped.
            ++i;
        } else if (high || low) {
            code = os::REPLACEMENT_CHARACTER;
        }
        os::appendUtf8(out, code);
    }
    return out;
}

std::u16string latin1ToUtf16(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    // Where char is signed, 0xE9 would widen to 0xFFE9 without the step through uint8_t.
    for (const char c : text)
        out.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(c)));
    return out;
}

} // namespace platform::gui
