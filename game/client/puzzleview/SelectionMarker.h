#pragma once

#include "engine/core/Matrix4.h"
#include "engine/scene/Playback.h"
#include "game/board/Board.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tamsic::scene {
class AnimationState;
}

namespace qv {

class BoardLayout;
class PuzzleController;
struct PuzzleContentSet;

// The selection marker over the selected cell with its row and column highlights: the marker's clips
// for grabbing, dragging and the board's locks (each one-shot clip chained to its loop), and the lock
// the marker shows.
class SelectionMarker {
public:
    static constexpr float HIGHLIGHT_DEPTH = -159.5f;
    static constexpr float MARKER_DEPTH = -159.35f;

    // The look's marker and highlights, or none; the look must outlive its time here.
    void setLook(PuzzleContentSet* look) { m_look = look; }
    // Null drops the controller; the controller must outlive its time here.
    void setController(const PuzzleController* controller) { m_controller = controller; }

    void play(const std::string& name, tamsic::scene::Playback playback);
    // The marker's animation, or empty.
    std::string getAnimation() const;
    bool isLocked() const { return m_locked; }
    std::int32_t getLockAxisShown() const { return m_lockAxisShown; }

    void onGrabbed();
    void onDragDirection(Board::Step step);
    void onSnap();
    void onMoveReleased();
    // The arrows of the drag under way, the board unlocked.
    void updateArrows();
    void onBoardLockChanged(std::int32_t axis);
    void unlock() { m_locked = false; }
    void clear();

    void update(float dt);
    void render(float dt, float alpha, const tamsic::util::Matrix4& view, const tamsic::util::Matrix4& projection,
                const BoardLayout& layout) const;

private:
    PuzzleContentSet* m_look = nullptr;
    const PuzzleController* m_controller = nullptr;
    std::shared_ptr<tamsic::scene::AnimationState> m_animation;
    bool m_locked = false;
    std::int32_t m_lockAxisShown = 0;
};

} // namespace qv
