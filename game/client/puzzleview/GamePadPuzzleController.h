#pragma once

#include "game/client/puzzleview/PuzzleController.h"

namespace qv {

// The puzzle controller for the first game pad. The D-pad moves the selection, wrapping at the
// edges and repeating while held; with A held a direction slides the selected column or row at a
// speed that ramps up, its release snaps the slide to whole cells, and A's release applies the move.
// B and X explode the board's combos.
class GamePadPuzzleController : public PuzzleController {
public:
    struct Settings {
        float maxMoveSpeed = 10.0f;
        float minMoveSpeed = 5.0f;
        float moveRampTime = 0.2f;
        float selectionMoveTime = 0.1f;
        float firstMoveDelayFactor = 2.5f;
        float lockedMaxMovement = 0.1f;
    };
    // Only this pad plays.
    static constexpr int PAD = 0;
    // The first nudge a slide gets when its direction is pressed.
    static constexpr float FIRST_NUDGE_SECONDS = 0.001f;

    GamePadPuzzleController(PuzzleControlContext& context, PuzzleModel& model);
    ~GamePadPuzzleController() override;

    void reset() override;
    void activate() override;
    void update(float dt) override;
    bool isCursorOverBoard() const override { return true; }
    std::int32_t getType() const override { return TYPE_GAME_PAD; }
    bool isGamePad() const override { return true; }
    void applyMove() override;
    float getLastOffset() const override { return m_lastOffset; }
    // The offset snapped to whole cells, at least one cell in the direction of any slide.
    float getOffset() const override;
    float getRawOffset() const { return m_offset; }

    const Settings& getSettings() const { return m_settings; }

    void onButtonDown(int pad, int button);
    void onButtonUp(int pad, int button);

private:
    enum Direction { UP, DOWN, RIGHT, LEFT, DIRECTION_COUNT };

    void moveSelection(std::int32_t columns, std::int32_t rows);
    void startSlide(Board::Axis axis, Board::Step step);
    void advanceSlide(Board::Step step, float dt);
    // Snaps the slide along axis to a whole cell as a direction of it is let go; a short press still
    // moves one cell the way a held direction of that axis points.
    void releaseDirection(Board::Axis axis);
    // Whether pad 0 holds that D-pad button right now.
    bool isPadHolding(int button) const;

    Settings m_settings;
    bool m_held[DIRECTION_COUNT] = {};
    float m_slideTime = 0.0f;
    float m_repeatTimer = 0.0f;
    float m_snapBase = 0.0f;
    float m_lastOffset = 0.0f;
};

} // namespace qv
