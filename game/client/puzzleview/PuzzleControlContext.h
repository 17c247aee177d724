#pragma once

#include "engine/core/Matrix4.h"
#include "game/context/CursorType.h"

#include <cstdint>

namespace tamsic {
class ConfigFile;
class InputSystem;
} // namespace tamsic

namespace qv {

// Which mouse button does what on the board: the player may swap the left and the right button.
enum class MouseButtons : std::uint8_t { Standard, Swapped };

// What the puzzle controllers need of the running game: the rules file, the input system, the
// game-input gate, the camera and the cursor. The game context provides it; tests script it.
class PuzzleControlContext {
public:
    virtual ~PuzzleControlContext() = default;

    // The rules file the controllers read their settings from.
    virtual const tamsic::ConfigFile& getRules() const = 0;
    virtual tamsic::InputSystem& getInputSystem() const = 0;
    // False while a popup or the pause menu holds the input.
    virtual bool isGameInputEnabled() const = 0;
    virtual tamsic::Matrix4 getViewMatrix() const = 0;
    virtual tamsic::Matrix4 getProjectionMatrix() const = 0;
    // Without a cursor the shape is Normal and changes are dropped.
    virtual CursorType getCursorType() const { return CursorType::Normal; }
    virtual void setCursorType(CursorType) {}
    // The player's choice of buttons, read at every press so a change in the options counts at once.
    virtual MouseButtons getMouseButtons() const { return MouseButtons::Standard; }
};

} // namespace qv
