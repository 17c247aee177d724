#pragma once

#include <SDL2/SDL_keycode.h>

#include <cstdint>
#include <optional>

namespace platform::gl {

// The game's key code (platform/gfx/Keys.h) of an SDL key; nothing for keys the game has no code for.
std::optional<std::uint32_t> gameKeyCode(SDL_Keycode key);

} // namespace platform::gl
