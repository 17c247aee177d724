#pragma once

#include "engine/core/Matrix4.h"
#include "game/context/CursorType.h"

namespace tamsic::media {
class InputSystem;
}

namespace tamsic::util {
class ConfigFile;
}

namespace qv {

// What the puzzle controllers need of the running game: the rules file, the input system, the
// game-input gate, the camera and the cursor. The game context provides it; tests script it.
class PuzzleControlContext {
public:
    virtual ~PuzzleControlContext() = default;

    // The rules file the controllers read their settings from.
    virtual const tamsic::util::ConfigFile& getRules() const = 0;
    virtual tamsic::media::InputSystem& getInputSystem() const = 0;
    // False while a popup or the pause menu holds the input.
    virtual bool isGameInputEnabled() const = 0;
    virtual tamsic::util::Matrix4 getViewMatrix() const = 0;
    virtual tamsic::util::Matrix4 getProjectionMatrix() const = 0;
    // Without a cursor the shape is Normal and changes are dropped.
    virtual CursorType getCursorType() const { return CursorType::Normal; }
    virtual void setCursorType(CursorType) {}
};

} // namespace qv
