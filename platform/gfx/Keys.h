/*
 * Names for key codes, together with three constexpr helpers that work out a code by its distance
 * from a named base or from a character. The helpers check no range, so callers keep digits to
 * 0..9 and function keys to 1..12.
 */
#pragma once

#include <cstdint>

// Key codes carried by key messages. Letters and digits are their upper-case character codes.
namespace platform::gfx::key {

constexpr std::uint32_t BACKSPACE = 8;
constexpr std::uint32_t TAB = 9;
constexpr std::uint32_t ENTER = 13;
constexpr std::uint32_t SHIFT = 16;
constexpr std::uint32_t CONTROL = 17;
constexpr std::uint32_t ALT = 18;
constexpr std::uint32_t PAUSE = 19;
constexpr std::uint32_t ESCAPE = 27;
constexpr std::uint32_t SPACE = 32;
constexpr std::uint32_t PAGE_UP = 33;
constexpr std::uint32_t PAGE_DOWN = 34;
constexpr std::uint32_t END = 35;
constexpr std::uint32_t HOME = 36;
constexpr std::uint32_t LEFT = 37;
constexpr std::uint32_t UP = 38;
constexpr std::uint32_t RIGHT = 39;
constexpr std::uint32_t DOWN = 40;
constexpr std::uint32_t INSERT = 45;
constexpr std::uint32_t DELETE_KEY = 46;
constexpr std::uint32_t DIGIT_0 = '0';
constexpr std::uint32_t LETTER_A = 'A';
constexpr std::uint32_t F1 = 112; // F1 .. F12 are 112 .. 123
constexpr std::uint32_t F10 = 121;
constexpr std::uint32_t F12 = 123;

// digit(7) is 48 + 7 = 55, the character code of '7'.
constexpr std::uint32_t digit(std::uint32_t n) { return DIGIT_0 + n; }
// Takes the letter in upper case: 'A' gives 65, while 'a' would give 97, a different code.
constexpr std::uint32_t letter(char upperCase) { return static_cast<std::uint32_t>(upperCase); }
// Counts from 1 as the keys are labelled, hence the - 1: function(10) is 112 + 10 - 1 = 121, equal
// to F10.
constexpr std::uint32_t function(std::uint32_t n) { return F1 + n - 1; }

// Key codes run 0..255.
constexpr std::uint32_t KEY_COUNT = 256;

} // namespace platform::gfx::key
