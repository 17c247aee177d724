/*
 * Checks the UTF-8 encoder and decoder against each other and against fixed bytes. Valid code
 * points are appended to a string and decoded back, while malformed byte strings go straight to
 * the decoder. Both paths use one helper that decodes until the text is used up.
 */
#include "platform/os/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::os::REPLACEMENT_CHARACTER;

std::u32string decodeAll(const std::string& text)
{
    std::u32string codes;
    std::size_t index = 0;
    // The loop ends only because each call moves index on, by at least one byte even when the
    // bytes are malformed.
    while (index < text.size())
        codes += platform::os::decodeUtf8(text, index);
    return codes;
}

} // namespace

TEST(Utf8Test, EveryLengthRoundTripsAndWhatCannotBeEncodedBecomesTheReplacement)
{
    // One code for each encoded length from one to four bytes, then the highest code point.
    for (const char32_t code : {U'A', U'\u00E9', U'\u20AC', U'\U0001F600', U'\U0010FFFF'}) {
        std::string text;
        platform::os::appendUtf8(text, code);
        EXPECT_EQ(decodeAll(text), std::u32string(1, code)) << static_cast<std::uint32_t>(code);
    }
    for (const char32_t code : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
        std::string text;
        platform::os::appendUtf8(text, code);
        EXPECT_EQ(text, "\xEF\xBF\xBD") << static_cast<std::uint32_t>(code);
    }
}

// A malformed sequence is one replacement and the bytes after its lead are read again on their own.
TEST(Utf8Test, MalformedSequencesBecomeReplacementsWithoutSwallowingWhatFollows)
{
    // The literals are split, as in "\x80" "A", because a hex escape takes in every hex digit that
    // follows it.
    const struct {
        const char* text;
        std::u32string codes;
    } cases[] = {
        {"\x80" "A", {REPLACEMENT_CHARACTER, U'A'}},
        {"\xE2\x82" "A", {REPLACEMENT_CHARACTER, REPLACEMENT_CHARACTER, U'A'}},
        {"\xC3", {REPLACEMENT_CHARACTER}},
        {"\xC0\xAF", {REPLACEMENT_CHARACTER, REPLACEMENT_CHARACTER}},             // overlong '/'
        {"\xED\xA0\x80", {REPLACEMENT_CHARACTER, REPLACEMENT_CHARACTER, REPLACEMENT_CHARACTER}}, // surrogate
        {"\xF4\x90\x80\x80", std::u32string(4, REPLACEMENT_CHARACTER)},           // past U+10FFFF
        {"\xFF" "b", {REPLACEMENT_CHARACTER, U'b'}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(decodeAll(test.text), test.codes) << test.text;
}
