#pragma once

#include "game/client/puzzleview/PuzzleControlContext.h"

namespace qv {

class GameContext;

// What the puzzle controllers need of the running game, taken from the game context: the rules, the
// input system, the game-input gate, the camera and the cursor.
class GameContextControls : public PuzzleControlContext {
public:
    // The context must hold the rules file and the input system.
    explicit GameContextControls(GameContext& context);

    const tamsic::util::ConfigFile& getRules() const override;
    tamsic::media::InputSystem& getInputSystem() const override;
    bool isGameInputEnabled() const override;
    tamsic::util::Matrix4 getViewMatrix() const override;
    tamsic::util::Matrix4 getProjectionMatrix() const override;
    CursorType getCursorType() const override;
    void setCursorType(CursorType type) override;

private:
    GameContext* m_context;
};

} // namespace qv
