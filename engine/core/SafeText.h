#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tamsic::util {

// Text that another peer chose (a player's name, a hosted game's name, a chat line) is shown in lists
// and chat rows and written to the log. A few characters there would break a row or a log line, or
// make what follows read in another order than it is stored:
//   - the C0 control characters (line feed and carriage return among them), DEL and the C1 control
//     characters;
//   - the line and paragraph separators U+2028 and U+2029;
//   - the bidirectional embeddings and overrides U+202A-U+202E and isolates U+2066-U+2069.
// Every other character, whatever its script, is kept.
bool isUnsafeTextCharacter(wchar_t c);

// The text without those characters: what a peer's name or chat line becomes before anything shows or
// logs it. A text made only of them comes back empty, which every caller refuses as no text.
std::wstring cleanPeerText(std::wstring_view text);

// At most maxCharacters characters of the text, counted as characters (a wide character holds a whole
// one, so no character is ever split).
std::wstring cutToCharacters(std::wstring_view text, std::size_t maxCharacters);

// The text with each of those characters written as an escape ("\n", "\r", "\t", "\x1B", "\u202E"), so
// that a logged value never starts a line of its own nor turns the rest of its line around. Text without
// them comes back as it is.
std::wstring escapeUnsafeText(std::wstring_view text);

} // namespace tamsic::util
