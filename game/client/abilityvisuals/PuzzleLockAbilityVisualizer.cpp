/*
 * Shows a puzzle lock in one of two forms, chosen once by the target: the local player gets the
 * icon movie held by the pools, another player's city gets a leased model. Host updates reach
 * onLockUpdate(), which turns the required and cleared counts into the icon's number or the
 * model's idle clip. The board's own signal reaches onLockActivated(), connected for the local
 * form. update() drives the model's clips and moves the icon after the selected cell. end()
 * completes the icon form at once, while the model form waits for its "break" clip.
 */
#include "game/client/abilityvisuals/PuzzleLockAbilityVisualizer.h"

#include "engine/core/MathUtil.h"
#include "engine/core/Vector2.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "engine/scene/Entity.h"
#include "game/client/abilityvisuals/AbilityClientContext.h"
#include "game/client/abilityvisuals/AbilityModelPart.h"
#include "game/client/abilityvisuals/AbilityVisualPools.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/client/puzzleview/PuzzleController.h"
#include "game/client/puzzleview/PuzzleView.h"

#include <algorithm>

namespace qv {

using tamsic::scene::Playback;

void PuzzleLockAbilityVisualizer::fillPool(AbilityVisualPools& pools, const AbilityClientContext& context)
{
    AbilityModelPart::fillPool(pools.models(ResourceAbilityType::PuzzleLock), context, {"puzzle_lock.bpm"}, POOL_SIZE);
}

std::unique_ptr<tamsic::gui::GUI> PuzzleLockAbilityVisualizer::loadIcon(const AbilityClientContext& context)
{
    tamsic::gui::GUISystem* const gui = context.getGuiSystem();
    if (gui == nullptr)
        return nullptr;
    std::unique_ptr<tamsic::gui::GUI> icon = gui->loadGUI(MOVIE, tamsic::gui::AspectMode::Keep);
    if (icon)
        icon->hide(tamsic::gui::HiddenMovie::Stops);
    return icon;
}

std::string PuzzleLockAbilityVisualizer::idleClipFor(std::int32_t required, std::int32_t progress)
{
    // The host's count divides: without a positive one there is no share of it to show.
    if (required <= 0)
        return {};
    // Rounds the progress to the nearest third. With 9 required, 4 cleared gives 12 / 9 + 0.5 =
    // 1.83, cut to 1, so "idle2"; 8 cleared gives 3.17, so "idle4" already appears one block
    // before the end.
    const float share = 3.0f * static_cast<float>(progress) / static_cast<float>(required) + 0.5f;
    // The clamp keeps a negative progress, or one above the required count, within the four clips.
    const std::int32_t n = std::clamp(tamsic::util::truncateToInt32(share) + 1, 1, 4);
    return "idle" + std::to_string(n);
}

PuzzleLockAbilityVisualizer::PuzzleLockAbilityVisualizer(AbilityClientContext& context, AbilityVisualPools& pools,
                                                         PuzzleController* controller, PuzzleView* view,
                                                         PuzzleModel& model, std::int32_t instanceId,
                                                         const std::shared_ptr<tamsic::scene::Entity>& city,
                                                         std::int32_t required, std::int32_t axis, AbilityTarget target,
                                                         AbilityUser user)
    : m_context(context), m_controller(controller), m_view(view), m_instanceId(instanceId), m_required(required),
      m_axis(axis), m_targetIsLocal(target == AbilityTarget::Local), m_icon(pools.puzzleLockIcon())
{
    if (m_targetIsLocal) {
        // The movie belongs to the pools and may have served an earlier lock, so it is restarted
        // and given this lock's full count; nothing is cleared yet.
        if (tamsic::gui::GUI* const icon = getMovie()) {
            icon->restart();
            setIconCount(m_required);
            placeIcon();
            icon->show();
        }
        m_lockConnection = model.boardLockChanged.connect(this, &PuzzleLockAbilityVisualizer::onLockActivated);
    } else if ((m_part = pools.models(ResourceAbilityType::PuzzleLock).take())) {
        m_part->attach(city);
        m_part->setState(AbilityModelPart::STATE_STARTING);
        m_part->play("start", Playback::Once);
    }
    if (user == AbilityUser::Local)
        playSound(m_context, "global/sfx/rsa/PuzzleLockUsed");
}

PuzzleLockAbilityVisualizer::~PuzzleLockAbilityVisualizer()
{
    // Drops the board signal before the rest is taken apart, since its handler uses the icon and
    // the counts.
    m_lockConnection = tamsic::util::Connection();
    if (m_part)
        m_part->attach(nullptr);
    // m_icon is set in both forms. Without the target check, a lock over another city would hide
    // the icon of the local player's lock when it goes away.
    if (m_targetIsLocal && getMovie() != nullptr)
        getMovie()->hide(tamsic::gui::HiddenMovie::Stops);
}

void PuzzleLockAbilityVisualizer::setIconCount(std::int32_t count) const
{
    if (tamsic::gui::GUI* const icon = getMovie())
        icon->invokeMethod("SetPuzzleLockIcon", "%d", count);
}

void PuzzleLockAbilityVisualizer::onLockActivated(std::int32_t axis)
{
    // The board reports its unlocking on the same signal, as no axis; that is no lock coming on.
    if (axis == LOCK_AXIS_NONE)
        return;
    m_activated = true;
    m_axis = axis;
    if (!m_targetIsLocal)
        return;
    playSound(m_context, "/global/sfx/rsa/PuzzleLockActivated");
    // Shows what is left at this moment: 9 required with 2 cleared gives 7.
    setIconCount(m_required - m_progress);
}

void PuzzleLockAbilityVisualizer::onLockUpdate(std::int32_t required, std::int32_t progress, AbilityUser user)
{
    // Both comparisons need the counts of the previous update, so they come before the members are
    // overwritten below.
    if (m_targetIsLocal && getMovie() != nullptr && progress > m_progress)
        setIconCount(required - progress);
    // A required count above the stored one is treated as a further use of the ability, and its
    // user hears the sounds again.
    if (user == AbilityUser::Local && required > m_required) {
        playSound(m_context, "global/sfx/strategy/ResourceAbilityUsed");
        playSound(m_context, "global/sfx/rsa/PuzzleLockUsed");
    }
    m_required = required;
    m_progress = progress;
    // While "start" or "break" plays, the counts are stored but the clip is left to run out.
    if (!m_part || m_part->getState() != AbilityModelPart::STATE_IDLE)
        return;
    const std::string clip = idleClipFor(required, progress);
    // A clip that is already looping is not started over. With 9 required, 2, 3 and 4 cleared all
    // give "idle2", so the loop runs on without a jump.
    if (!clip.empty() && clip != m_part->getClip())
        m_part->play(clip, Playback::Loop);
}

void PuzzleLockAbilityVisualizer::end(LockEnd how)
{
    // With a part, m_done waits until update() sees "break" end. Without one there is nothing to
    // play, so the visual is done now.
    if (m_part) {
        m_part->setState(AbilityModelPart::STATE_ENDING);
        m_part->play("break", Playback::Once);
    } else {
        m_done = true;
    }
    if (!m_targetIsLocal)
        return;
    if (getMovie() != nullptr)
        getMovie()->hide(tamsic::gui::HiddenMovie::Stops);
    playSound(m_context,
              how == LockEnd::Solved ? "/global/sfx/rsa/PuzzleLockSolved" : "/global/sfx/rsa/PuzzleLockTimeOver");
}

void PuzzleLockAbilityVisualizer::update(float dt)
{
    if (m_part) {
        m_part->advance(dt);
        if (m_part->getState() == AbilityModelPart::STATE_STARTING && m_part->hasEnded()) {
            m_part->setState(AbilityModelPart::STATE_IDLE);
            if (m_part->getClip() != "idle1")
                m_part->play("idle1", Playback::Loop);
        } else if (m_part->getState() == AbilityModelPart::STATE_ENDING && m_part->hasEnded()) {
            m_part->finish();
            m_done = true;
        }
    }
    placeIcon();
}

void PuzzleLockAbilityVisualizer::placeIcon()
{
    tamsic::gui::GUI* const icon = getMovie();
    // The m_done check keeps a later update() from showing the icon again after end() has hidden
    // it.
    if (!m_targetIsLocal || icon == nullptr || m_done)
        return;
    // The controller can be replaced or cleared through its setter, so it is tested on each call.
    // Off the board the icon is hidden, and a later update() brings it back.
    if (m_controller == nullptr || !m_controller->isCursorOverBoard()) {
        icon->hide(tamsic::gui::HiddenMovie::Stops);
        return;
    }
    icon->show();
    if (m_view == nullptr)
        return;
    const tamsic::util::Matrix4 view = m_context.getViewMatrix();
    const tamsic::util::Matrix4 projection = m_context.getProjectionMatrix();
    tamsic::util::Vector2 selected;
    tamsic::util::Vector2 first;
    tamsic::util::Vector2 second;
    // If one of the three points can't be projected, the icon keeps its last size and place.
    if (!tamsic::util::worldToScreen(1.0f, 1.0f,
                                     m_view->cellToWorld(m_controller->getSelectedColumn(), m_controller->getSelectedRow()),
                                     view, projection, selected) ||
        !tamsic::util::worldToScreen(1.0f, 1.0f, m_view->cellToWorld(0, 0), view, projection, first) ||
        !tamsic::util::worldToScreen(1.0f, 1.0f, m_view->cellToWorld(1, 0), view, projection, second))
        return;
    // The distance between two neighbouring cells on screen is the unit for size and offset, so
    // the icon scales with the board. With d = 0.04 it is asked to be 0.2 wide and high, and moves
    // by 0.032 and 0.06 for a column lock or by 0.072 sideways for a row lock.
    const float d = second.x - first.x;
    tamsic::util::Vector2 offset;
    if (m_axis == LOCK_AXIS_COLUMNS)
        offset = {0.8f * d, 1.5f * d};
    else if (m_axis == LOCK_AXIS_ROWS)
        offset = {1.8f * d, 0.0f};
    // Size comes before position, because centring subtracts half of the width and height that the
    // movie reports afterwards.
    icon->setSize(5.0f * d, 5.0f * d);
    icon->setPosition(selected.x - icon->getWidth() / 2.0f + offset.x, selected.y - icon->getHeight() / 2.0f + offset.y);
}

void PuzzleLockAbilityVisualizer::preUpdate()
{
    if (m_part)
        m_part->preUpdate();
}

void PuzzleLockAbilityVisualizer::render(float elapsed, float alpha, const tamsic::util::Matrix4& view,
                                         const tamsic::util::Matrix4& projection)
{
    if (m_part)
        m_part->render(elapsed, alpha, view, projection);
}

void PuzzleLockAbilityVisualizer::renderHud(float elapsed)
{
    if (m_targetIsLocal && getMovie() != nullptr)
        getMovie()->render(elapsed, nullptr, tamsic::gui::ViewportFlags::Clear, tamsic::gui::RenderTiming::Queued);
}

} // namespace qv
