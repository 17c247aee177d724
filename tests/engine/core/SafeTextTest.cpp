/*
 * Checks the cleaning, escaping and cutting of text. One list of removed and one of kept
 * characters drive both cleanPeerText and escapeUnsafeText, so the two must agree on what is
 * unsafe.
 */
#include "engine/core/SafeText.h"

#include <gtest/gtest.h>

using namespace tamsic::util;

// The edges of each range: what breaks a row or turns a line around goes, its neighbours stay.
TEST(SafeTextTest, PeerTextLosesControlSeparatorAndDirectionCharactersAndKeepsEveryOther)
{
    const wchar_t removed[] = {0x00, 0x07, 0x09, 0x0A, 0x0D, 0x1B, 0x1F, 0x7F, 0x80, 0x85, 0x9F,
                               0x2028, 0x2029, 0x202A, 0x202E, 0x2066, 0x2069};
    const wchar_t kept[] = {0x20, 0x7E, 0xA0, 0x3A9, 0x200F, 0x2027, 0x202F, 0x2065, 0x206A, 0x73A9, 0x1F600};
    for (const wchar_t c : removed) {
        // The character is appended as a single wchar_t, so even the zero character becomes part
        // of the string instead of ending it.
        EXPECT_EQ(cleanPeerText(std::wstring(L"a") + c + L"b"), L"ab") << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(escapeUnsafeText(std::wstring(1, c)).front(), L'\\') << std::hex << static_cast<unsigned>(c);
    }
    for (const wchar_t c : kept) {
        const std::wstring text = std::wstring(L"a") + c + L"b";
        EXPECT_EQ(cleanPeerText(text), text) << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(escapeUnsafeText(text), text) << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_EQ(cleanPeerText(L"\n\r\u202E"), L"");
}

TEST(SafeTextTest, ACutCountsCharactersAndKeepsACharacterBeyondU16WholeAtTheEdge)
{
    const std::wstring text = std::wstring(3, L'a') + L"\U0001F600" + L"b";
    // The emoji is the fourth character and counts as one, even where wchar_t has 16 bits and
    // stores it as two units.
    EXPECT_EQ(cutToCharacters(text, 4), std::wstring(3, L'a') + L"\U0001F600");
    EXPECT_EQ(cutToCharacters(text, 3), L"aaa");
    EXPECT_EQ(cutToCharacters(text, 10), text);
}
