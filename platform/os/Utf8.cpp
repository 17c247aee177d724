/*
 * Converts between single code points and their UTF-8 bytes, one sequence per call and without
 * state. Both directions apply the same limits, so whatever the decoder returns can be appended
 * again unchanged. Bad input becomes the replacement character, never an error.
 */
#include "platform/os/Utf8.h"

#include <cstdint>

namespace platform::os {

namespace {

constexpr char32_t MAX_CODE_POINT = 0x10FFFF;

bool isSurrogate(char32_t code) { return code >= 0xD800 && code <= 0xDFFF; }

} // namespace

void appendUtf8(std::string& out, char32_t code)
{
    if (code > MAX_CODE_POINT || isSurrogate(code))
        code = REPLACEMENT_CHARACTER;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // The lead byte takes the high bits and each following byte six more: U+00E9 becomes 0xC3
        // 0xA9.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

char32_t decodeUtf8(const std::string& text, std::size_t& index)
{
    const auto lead = static_cast<std::uint8_t>(text[index++]);
    if (lead < 0x80)
        return lead;

    int extra = 0;
    char32_t code = 0;
    // The smallest code point that needs this length. The bytes 0xC0 0x80 decode to 0, below 0x80,
    // and are refused as overlong.
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1Fu, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0Fu, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07u, minimum = 0x10000;
    } else {
        // A continuation byte without a lead, or a byte from 0xF8 up, starts no sequence.
        return REPLACEMENT_CHARACTER;
    }

    const std::size_t start = index;
    for (int i = 0; i < extra; ++i) {
        if (index >= text.size() || (static_cast<std::uint8_t>(text[index]) & 0xC0) != 0x80) {
            // Going back to just after the lead keeps a character that cut the sequence short: in
            // 0xE2 0x41 the 'A' is decoded by the next call.
            index = start;
            return REPLACEMENT_CHARACTER;
        }
        code = (code << 6) | (static_cast<std::uint8_t>(text[index++]) & 0x3Fu);
    }
    if (code < minimum || code > MAX_CODE_POINT || isSurrogate(code)) {
        index = start;
        return REPLACEMENT_CHARACTER;
    }
    return code;
}

} // namespace platform::os
