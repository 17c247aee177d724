/*
 * Keeps each backdrop model playing one clip at a time and chooses the next when it ends. The
 * constructor builds the slots, lets readClips match the defined clips to state numbers, and
 * starts each slot through clipFinished. From then on tick advances the clips and calls
 * clipFinished for those that have ended, which draws the next state and has setState switch the
 * model, its effects and its children.
 */
#include "game/client/world/SpaceModelAnimationController.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/particles/Effect.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/ModelEntity.h"
#include "game/client/world/ModelSlots.h"
#include "game/client/world/Space.h"
#include "game/client/world/SpaceDef.h"

#include <array>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

constexpr int RANDOM_IDLE_LEVEL = 1;

// The position gives the state number less one, so "idle0" has to stay first to match STATE_IDLE0,
// and "random_idle0_2" at position 3 is state 4.
constexpr std::array<const char*, 7> SPACE_STATE_NAMES = {"idle0",          "random_idle0_0", "random_idle0_1",
                                                    "random_idle0_2", "random_idle0_3", "random_idle0_4",
                                                    "random_idle0_5"};

} // namespace

int SpaceModelAnimationController::stateOfName(const std::string& name)
{
    for (std::size_t i = 0; i < SPACE_STATE_NAMES.size(); ++i)
        if (name == SPACE_STATE_NAMES[i])
            return static_cast<int>(i) + 1;
    return STATE_NONE;
}

SpaceModelAnimationController::SpaceModelAnimationController(Space& space, const SpaceDef& definition)
    : m_space(&space)
{
    m_slots = buildModelSlots<ModelSlot>(
        space, definition, &stateOfName, [&definition](ModelSlot& slot, const SpaceModelDef& modelDef) {
            readClips(slot, definition.m_name, modelDef);
        });
    // Started only once all slots exist, because setState follows child indices into the whole
    // vector.
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        clipFinished(i);
}

void SpaceModelAnimationController::readClips(ModelSlot& slot, const std::string& spaceName, const SpaceModelDef& modelDef)
{
    slot.m_randomAnimationChance = modelDef.m_randomAnimationChance;
    for (const auto& [stateName, clipDef] : modelDef.m_animationClips) {
        const int state = stateOfName(stateName);
        if (state == STATE_NONE) {
            log(LogLevel::Error, "Invalid space model state name - space: ", spaceName, ", model: ", slot.m_name,
                ", state name: ", stateName);
            continue;
        }
        std::shared_ptr<tamsic::scene::AnimationState> clip = slot.m_model->getAnimationState(clipDef.m_animationClip);
        if (!clip) {
            log(LogLevel::Error, "Could not find space model animation controller - space: ", spaceName,
                ", model: ", slot.m_name, ", state name: ", clipDef.m_animationClip);
            continue;
        }
        slot.m_clips[state] = Clip{clip, clipDef.m_playBackSpeed, clipDef.m_looped};
        // Reached only with a clip in hand, so a state drawn from this list can be found in
        // m_clips.
        if (state != STATE_IDLE0)
            slot.m_randomIdles[RANDOM_IDLE_LEVEL].push_back(state);
    }
}

const SpaceModelAnimationController::ModelSlot* SpaceModelAnimationController::findSlot(const std::string& name) const
{
    const std::size_t index = modelSlotIndex(m_slots, name);
    return index == NO_MODEL_SLOT ? nullptr : &m_slots[index];
}

void SpaceModelAnimationController::tick(float dt)
{
    // All clocks move before any end is looked at: a finished parent restarts its children at time
    // 0, and in a single loop a later child would then get this dt on top. With dt 0.1 and speed
    // 0.5 a clip moves on by 0.05.
    for (ModelSlot& slot : m_slots)
        if (slot.m_clip != nullptr)
            slot.m_clip->m_clip->addTime(dt * slot.m_clip->m_playBackSpeed);
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].m_state != STATE_NONE && m_slots[i].m_clip != nullptr && m_slots[i].m_clip->m_clip->hasEnded())
            clipFinished(i);
}

void SpaceModelAnimationController::clipFinished(std::size_t index)
{
    const ModelSlot& slot = m_slots[index];
    int state = STATE_IDLE0;
    // With a chance of 0.1, a draw of 0.05 goes on to a random idle, if the model has one, and a
    // draw of 0.4 gives idle0.
    const float draw = tamsic::util::randomFloat(0.0f, 1.0f);
    const auto idles = slot.m_randomIdles.find(RANDOM_IDLE_LEVEL);
    if (draw <= slot.m_randomAnimationChance && idles != slot.m_randomIdles.end() && !idles->second.empty())
        state = idles->second[static_cast<std::size_t>(
            tamsic::util::randomInt(0, static_cast<std::int32_t>(idles->second.size())))];
    setState(index, state);
}

void SpaceModelAnimationController::setState(std::size_t index, int state)
{
    // Walked by index with a depth guard, so models that name each other as children cannot recurse
    // for ever.
    std::vector<std::pair<std::size_t, std::size_t>> pending{{index, 0}};
    while (!pending.empty()) {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        ModelSlot& slot = m_slots[current];
        const auto clip = slot.m_clips.find(state);
        if (clip == slot.m_clips.end()) {
            // The children are not visited either. tick passes over a slot in this state, so only
            // a parent's change can start it again.
            slot.m_state = STATE_NONE;
            slot.m_clip = nullptr;
            continue;
        }
        slot.m_model->disableAllAnimations();
        clip->second.m_clip->setLoop(clip->second.m_looped);
        clip->second.m_clip->setEnabled(true);
        clip->second.m_clip->setTime(0.0f);
        // Must run while m_state still holds the old state. When the same state starts again, its
        // effects are stopped and then started afresh.
        for (auto [it, end] = slot.m_stateEffects.equal_range(slot.m_state); it != end; ++it)
            it->second->stop(tamsic::particles::EffectStop::Silence);
        for (auto [it, end] = slot.m_stateEffects.equal_range(state); it != end; ++it)
            it->second->start();
        slot.m_state = state;
        slot.m_clip = &clip->second;
        slot.m_model->update();
        // Two models naming each other give depths 0, 1 and 2, and then nothing more is added; a
        // chain without a loop among n slots ends by depth n - 1 and is never cut.
        if (depth < m_slots.size())
            for (const std::size_t child : slot.m_children)
                pending.emplace_back(child, depth + 1);
    }
}

} // namespace qv
