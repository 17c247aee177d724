/*
 * Translates SDL key codes into the game's own, by arithmetic for the letter, digit and function
 * key ranges and by a switch for single keys. It keeps no state, and a key outside both gives an
 * empty optional.
 */
#include "platform/gl/SdlKeys.h"

#include "platform/gfx/Keys.h"

namespace platform::gl {

namespace key = gfx::key;

std::optional<std::uint32_t> gameKeyCode(SDL_Keycode sdlKey)
{
    // SDL numbers these keys without gaps, so the distance from the first key picks the letter:
    // SDLK_c is 2 past SDLK_a and gives 'C'.
    if (sdlKey >= SDLK_a && sdlKey <= SDLK_z)
        return key::letter(static_cast<char>('A' + (sdlKey - SDLK_a)));
    if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9)
        return key::digit(static_cast<std::uint32_t>(sdlKey - SDLK_0));
    // The distance from F1 starts at 0, so 1 is added: SDLK_F5 gives 4 + 1 = 5.
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12)
        return key::function(static_cast<std::uint32_t>(sdlKey - SDLK_F1) + 1);
    switch (sdlKey) {
    case SDLK_BACKSPACE: return key::BACKSPACE;
    case SDLK_TAB: return key::TAB;
    // Left and right modifiers, and both Enter keys, share one game code, so the game cannot tell
    // the pair apart.
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return key::ENTER;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return key::SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return key::CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return key::ALT;
    case SDLK_PAUSE: return key::PAUSE;
    case SDLK_ESCAPE: return key::ESCAPE;
    case SDLK_SPACE: return key::SPACE;
    case SDLK_PAGEUP: return key::PAGE_UP;
    case SDLK_PAGEDOWN: return key::PAGE_DOWN;
    case SDLK_END: return key::END;
    case SDLK_HOME: return key::HOME;
    case SDLK_LEFT: return key::LEFT;
    case SDLK_UP: return key::UP;
    case SDLK_RIGHT: return key::RIGHT;
    case SDLK_DOWN: return key::DOWN;
    case SDLK_INSERT: return key::INSERT;
    case SDLK_DELETE: return key::DELETE_KEY;
    default: return std::nullopt;
    }
}

} // namespace platform::gl
