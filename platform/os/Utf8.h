#pragma once

#include <cstddef>
#include <string>

namespace platform::os {

// What a code point that cannot be encoded, or a malformed sequence, becomes.
inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Appends the UTF-8 form of a code point; a surrogate or a value past U+10FFFF appends U+FFFD.
void appendUtf8(std::string& out, char32_t code);

// Decodes the sequence at index and moves index past it. A malformed sequence (a stray or cut
// continuation, an overlong form, a surrogate, a value past U+10FFFF) yields U+FFFD and moves past its
// first byte only, so the bytes after it are read again on their own. index must be inside text.
char32_t decodeUtf8(const std::string& text, std::size_t& index);

} // namespace platform::os
