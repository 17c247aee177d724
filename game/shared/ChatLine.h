#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// The most characters a chat line holds: as many as the chat movie's input field takes
// (data/gui/Chat.gfx, its "entry" field).
constexpr std::size_t MAX_CHAT_LINE_LENGTH = 120;

// A chat line as the host relays it and a client shows it: without the characters that would break its
// row or turn it around (as a player's name is cleaned), then cut to MAX_CHAT_LINE_LENGTH characters.
// Empty when nothing is left to say.
std::wstring cleanChatLine(std::wstring_view line);

} // namespace qv
