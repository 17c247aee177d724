/*
 * Drives the marker as a small state machine whose state is the name of the current clip plus the
 * lock flag and the lock axis shown. Grab, drag, snap, release and lock events start a clip, and
 * the per-frame update replaces an ended one-shot clip with its loop. While the lock flag is set,
 * the drag events leave the clip alone. Rendering reads the same clip name and axis to decide
 * which highlights and marker to draw.
 */
#include "game/client/puzzleview/SelectionMarker.h"

#include "engine/scene/AnimationState.h"
#include "engine/scene/ModelEntity.h"
#include "game/client/puzzleview/BoardLayout.h"
#include "game/client/puzzleview/PuzzleContentSet.h"
#include "game/client/puzzleview/PuzzleController.h"
#include "game/client/puzzleview/PuzzleLooks.h"
#include "game/board/BoardLock.h"

#include <map>

namespace qv {

using tamsic::scene::Playback;

void SelectionMarker::play(const std::string& name, Playback playback)
{
    // Without a marker the previous clip stays current, so getAnimation still reports the old
    // name.
    if (!m_look || !m_look->marker)
        return;
    m_animation = PuzzleLooks::playClip(m_look->marker, name, playback);
}

std::string SelectionMarker::getAnimation() const { return m_animation ? m_animation->getName() : std::string(); }

void SelectionMarker::onGrabbed()
{
    if (!m_locked)
        play("activate", Playback::Once);
}

void SelectionMarker::onDragDirection(Board::Step step)
{
    // The controller must already report the drag's axis as active when this is called; with
    // neither axis active no clip starts.
    if (m_locked || !m_controller)
        return;
    if (m_controller->isColumnDragActive())
        play(step == Board::Step::Forward ? "adown" : "aup", Playback::Once);
    else if (m_controller->isRowDragActive())
        play(step == Board::Step::Forward ? "aright" : "aleft", Playback::Once);
}

void SelectionMarker::onSnap()
{
    // An inactive marker stays inactive when a line snaps.
    if (!m_locked && getAnimation() != "inactive")
        play("active", Playback::Loop);
}

void SelectionMarker::onMoveReleased()
{
    if (!m_locked)
        play("inactive", Playback::Loop);
}

void SelectionMarker::updateArrows()
{
    // Clearing both lock fields here is what ends a lock, since onBoardLockChanged comes here when
    // the axis becomes none.
    m_locked = false;
    m_lockAxisShown = 0;
    std::string name = "inactive";
    if (m_controller) {
        // The sign of the offset picks the arrow: in a column drag -0.3 gives "up", 0.3 gives
        // "down" and exactly 0 gives "active".
        const float offset = m_controller->getOffset();
        if (m_controller->isColumnDragActive())
            name = offset < 0.0f ? "up" : offset > 0.0f ? "down" : "active";
        else if (m_controller->isRowDragActive())
            name = offset < 0.0f ? "left" : offset > 0.0f ? "right" : "active";
    } else {
        // With no controller to ask, the current clip is restarted as a loop.
        name = getAnimation();
        if (name.empty())
            return;
    }
    play(name, Playback::Loop);
}

void SelectionMarker::onBoardLockChanged(std::int32_t axis)
{
    if (axis == LOCK_AXIS_NONE) {
        updateArrows();
        return;
    }
    // Set before the early return because unlock() clears only this flag and keeps the axis shown:
    // locking the same axis again then restores the flag without replaying the clip.
    m_locked = true;
    if (axis == m_lockAxisShown)
        return;
    // A lock that follows one on the other axis rotates the marker over; a first lock plays the
    // activation clip instead.
    const bool switching = m_lockAxisShown != 0;
    m_lockAxisShown = axis;
    if (axis == LOCK_AXIS_ROWS)
        play(switching ? "rotateleft" : "activatelockup", Playback::Once);
    else
        play(switching ? "rotateright" : "activatelockside", Playback::Once);
}

void SelectionMarker::clear()
{
    m_lockAxisShown = 0;
    m_locked = false;
}

void SelectionMarker::update(float dt)
{
    if (!m_animation)
        return;
    m_animation->addTime(dt);
    if (!m_animation->hasEnded())
        return;
    const std::string name = m_animation->getName();
    // The loop after a lock clip depends on the controller type at the moment the clip ends;
    // without a controller the non-mouse loop is used.
    const bool mouse = m_controller && m_controller->getType() == PuzzleController::TYPE_MOUSE;
    static const std::map<std::string, std::string> NEXT = {
        {"activate", "active"}, {"aup", "up"}, {"adown", "down"}, {"aleft", "left"}, {"aright", "right"}};
    const auto next = NEXT.find(name);
    if (next != NEXT.end())
        play(next->second, Playback::Loop);
    else if (name == "activatelockside" || name == "rotateright")
        play(mouse ? "mouseplside" : "lockside", Playback::Loop);
    else if (name == "activatelockup" || name == "rotateleft")
        play(mouse ? "mouseplup" : "lockup", Playback::Loop);
}

void SelectionMarker::render(float dt, float alpha, const tamsic::util::Matrix4& view,
                             const tamsic::util::Matrix4& projection, const BoardLayout& layout) const
{
    if (!m_look || !m_controller || !m_controller->isCursorOverBoard())
        return;
    PuzzleContentSet& set = *m_look;
    const float s = layout.getScale();
    const float o = layout.getOffset();
    const float column = static_cast<float>(m_controller->getSelectedColumn());
    const float row = static_cast<float>(m_controller->getSelectedRow());
    // Cell centres relative to the middle of the board, with rows counted downwards. At scale 1 on
    // a board 6 wide and 12 high, column 0 lies at x = -2.5 and row 0 at y = 5.5 plus the layout
    // offset.
    const float x = s * (column + 0.5f) - static_cast<float>(layout.getWidth()) * s / 2.0f;
    const float y = static_cast<float>(layout.getHeight()) * s / 2.0f - s * (row + 0.5f) + o;
    if (set.rowHighlight && set.columnHighlight) {
        // A column drag or a rows lock hides the row highlight, but a columns lock shows it even
        // during a column drag. The column highlight below mirrors this.
        if ((!m_controller->isColumnDragActive() && m_lockAxisShown != LOCK_AXIS_ROWS) ||
            m_lockAxisShown == LOCK_AXIS_COLUMNS) {
            set.rowHighlight->setPosition({0.0f, y, HIGHLIGHT_DEPTH});
            set.rowHighlight->render(dt, alpha, view, projection);
        }
        if ((!m_controller->isRowDragActive() && m_lockAxisShown != LOCK_AXIS_COLUMNS) ||
            m_lockAxisShown == LOCK_AXIS_ROWS) {
            set.columnHighlight->setPosition({x, o, HIGHLIGHT_DEPTH});
            set.columnHighlight->render(dt, alpha, view, projection);
        }
    }
    if (!set.marker)
        return;
    const std::string marker = getAnimation();
    const bool mouse = m_controller->getType() == PuzzleController::TYPE_MOUSE;
    // With the mouse the marker is drawn only in its two lock loops, so it stays hidden during the
    // activation and rotation clips that lead to them.
    if (mouse && marker != "mouseplup" && marker != "mouseplside")
        return;
    set.marker->setPosition({x, y, MARKER_DEPTH});
    set.marker->render(dt, alpha, view, projection);
}

} // namespace qv
