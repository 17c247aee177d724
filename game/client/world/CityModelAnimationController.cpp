/*
 * Runs a state machine over each model of a city: a state number picks a clip, and when that clip
 * ends the player's current health decides the next idle. The constructor ties the definition's
 * clip names to states and starts the first idles, so the city needs its player by then. After
 * that tick sends ended clips through clipFinished to setState and advances the running ones.
 * Calls such as onHit and setStateAll break in at any moment, and clipFinished later leads the
 * models back to an idle, except from states that repeat, such as win.
 */
#include "game/client/world/CityModelAnimationController.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/particles/Effect.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/ModelEntity.h"
#include "game/cities/CityDef.h"
#include "game/shared/Player.h"
#include "game/client/world/City.h"
#include "game/client/world/ModelSlots.h"

#include <array>

namespace qv {

using tamsic::scene::Playback;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

constexpr std::array<const char*, 19> STATE_NAMES = {
    "idle0",          "idle1",          "idle2",          "hit0",           "hit1",
    "transition0",    "transition1",    "random_idle0_0", "random_idle0_1", "random_idle0_2",
    "random_idle1_0", "random_idle1_1", "random_idle1_2", "random_idle2_0", "random_idle2_1",
    "random_idle2_2", "win",            "lose",           "ghosttransition"};

} // namespace

int CityModelAnimationController::stateOfName(const std::string& name)
{
    // A name's state is its index plus one, so the order must match the State enum: "hit0" at
    // index 3 gives 4. The last name would give 19, which is STATE_NAMED, so it is mapped by hand.
    for (std::size_t i = 0; i < STATE_NAMES.size(); ++i)
        if (name == STATE_NAMES[i])
            return i + 1 == STATE_NAMES.size() ? STATE_GHOST_TRANSITION : static_cast<int>(i) + 1;
    return STATE_NONE;
}

int CityModelAnimationController::idleLevel(int health)
{
    if (health >= 50 || health < 0)
        return STATE_IDLE0;
    return health >= 1 ? STATE_IDLE1 : STATE_IDLE2;
}

int CityModelAnimationController::randomIdleLevel(int state)
{
    if (state < STATE_RANDOM_IDLE0_0 || state > STATE_RANDOM_IDLE2_2)
        return 0;
    // Each level has three random idles: state 12 gives (12 - 8) / 3 + 1 = 2. That is also the
    // number of the matching idle state, so clipFinished can look up m_randomIdles with the result
    // of idleLevel.
    return (state - STATE_RANDOM_IDLE0_0) / 3 + 1;
}

CityModelAnimationController::CityModelAnimationController(City& city, const CityDef& definition)
    : m_city(&city), m_randomAnimationChance(definition.m_randomAnimationChance)
{
    m_slots = buildModelSlots<ModelSlot>(
        city, definition, &stateOfName, [&definition](ModelSlot& slot, const CityModelDef& modelDef) {
            readClips(slot, definition.m_name, modelDef);
        });
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        clipFinished(i);
}

void CityModelAnimationController::readClips(ModelSlot& slot, const std::string& cityName, const CityModelDef& modelDef)
{
    for (const auto& [stateName, clipName] : modelDef.m_animationClips) {
        const int state = stateOfName(stateName);
        if (state == STATE_NONE) {
            log(LogLevel::Error, "Invalid city model state name - city: ", cityName, ", model: ", slot.m_name,
                ", state name: ", stateName);
            continue;
        }
        std::shared_ptr<tamsic::scene::AnimationState> clip = slot.m_model->getAnimationState(clipName);
        if (!clip) {
            log(LogLevel::Error, "Could not find city model animation controller - city: ", cityName,
                ", model: ", slot.m_name, ", state name: ", clipName);
            continue;
        }
        slot.m_clips[state] = clip;
        if (const int level = randomIdleLevel(state); level != 0)
            slot.m_randomIdles[level].push_back(state);
    }
}

const CityModelAnimationController::ModelSlot* CityModelAnimationController::findSlot(const std::string& name) const
{
    const std::size_t index = modelSlotIndex(m_slots, name);
    return index == NO_MODEL_SLOT ? nullptr : &m_slots[index];
}

void CityModelAnimationController::setState(std::size_t index, int state)
{
    // Children are walked by index with a depth guard, so a definition whose models name each other
    // as children cannot recurse for ever.
    std::vector<std::pair<std::size_t, std::size_t>> pending{{index, 0}};
    while (!pending.empty()) {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        ModelSlot& slot = m_slots[current];
        const auto clip = slot.m_clips.find(state);
        // A model without a clip for the state drops out: tick passes it over until a later call
        // gives it one, and its children are not visited from here.
        if (clip == slot.m_clips.end()) {
            slot.m_state = STATE_NONE;
            slot.m_clip = nullptr;
            continue;
        }
        slot.m_model->disableAllAnimations();
        slot.m_clip = clip->second;
        slot.m_clip->setLoop(false);
        slot.m_clip->setEnabled(true);
        slot.m_clip->setTime(0.0f);
        // The old state's effects are found through slot.m_state, so they must be stopped before
        // it is overwritten. Setting the same state again restarts its effects.
        for (auto [it, end] = slot.m_stateEffects.equal_range(slot.m_state); it != end; ++it)
            it->second->stop(tamsic::particles::EffectStop::Silence);
        for (auto [it, end] = slot.m_stateEffects.equal_range(state); it != end; ++it)
            it->second->start();
        slot.m_state = state;
        slot.m_model->updateSkinning(1.0f);
        if (depth < m_slots.size())
            for (const std::size_t child : slot.m_children)
                pending.emplace_back(child, depth + 1);
    }
}

void CityModelAnimationController::clipFinished(std::size_t index)
{
    ModelSlot& slot = m_slots[index];
    const Player* const player = m_city->getPlayer();
    if (player == nullptr) {
        slot.m_state = STATE_NONE;
        slot.m_clip = nullptr;
        return;
    }
    // setState starts clips without looping, so win and lose last by being set anew at each end.
    if (slot.m_state == STATE_WIN || slot.m_state == STATE_LOSE) {
        setState(index, slot.m_state);
        return;
    }
    if (slot.m_state == STATE_GHOST_TRANSITION || slot.m_state == STATE_GHOST) {
        // A ghost plays the STATE_IDLE0 clip whatever the health. setState leaves STATE_IDLE0 in
        // the slot, so it is relabelled to reach this branch again at the next end; without the
        // clip it stays STATE_NONE.
        setState(index, STATE_IDLE0);
        if (slot.m_clip)
            slot.m_state = STATE_GHOST;
        return;
    }
    int state = idleLevel(player->getHealth());
    const float draw = tamsic::util::randomFloat(0.0f, 1.0f);
    const auto idles = slot.m_randomIdles.find(state);
    // At health 30 the idle is state 2; a draw of 0.1 against a chance of 0.2 swaps it for one of
    // the model's random idles among states 11 to 13.
    if (draw <= m_randomAnimationChance && idles != slot.m_randomIdles.end() && !idles->second.empty())
        state = idles->second[static_cast<std::size_t>(
            tamsic::util::randomInt(0, static_cast<std::int32_t>(idles->second.size())))];
    setState(index, state);
}

void CityModelAnimationController::tick(float dt)
{
    // Ended clips are replaced before time is added, so a clip that runs out in this tick is
    // followed up in the next. The second loop stands apart because setState may also change the
    // clips of children.
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].m_state != STATE_NONE && m_slots[i].m_clip && m_slots[i].m_clip->hasEnded())
            clipFinished(i);
    for (ModelSlot& slot : m_slots)
        if (slot.m_clip)
            slot.m_clip->addTime(dt);
}

void CityModelAnimationController::onHit(int damage)
{
    const Player* const player = m_city->getPlayer();
    if (damage <= 0 || player == nullptr || player->getShield() > 0)
        return;
    const int health = player->getHealth();
    int state = health >= 50 ? STATE_HIT0 : STATE_HIT1;
    // Health is read with the damage already taken off, so the sum is the value before the hit. At
    // 40 after 20 damage, 60 was STATE_IDLE0 and 40 is STATE_IDLE1, so the transition replaces the
    // hit clip.
    if (idleLevel(health + damage) != idleLevel(health))
        state = STATE_TRANSITION0;
    if (health == 0)
        state = STATE_TRANSITION1;
    setStateAll(state);
}

void CityModelAnimationController::resetState(Transition transition)
{
    const bool withTransition = transition == Transition::Play;
    const Player* const player = m_city->getPlayer();
    if (player == nullptr)
        return;
    const int health = player->getHealth();
    int state = STATE_IDLE0;
    if (health >= 1 && health <= 49)
        state = withTransition ? STATE_TRANSITION0 : STATE_IDLE1;
    else if (health == 0)
        state = withTransition ? STATE_TRANSITION1 : STATE_IDLE2;
    setStateAll(state);
}

void CityModelAnimationController::setStateAll(int state)
{
    // Models lacking the state keep their current clip, which setState would clear. The signal
    // goes out once per call, even when no model had the clip.
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].m_clips.count(state) != 0)
            setState(i, state);
    m_stateChanged.emit(m_city->getGlobeSlot(), state);
}

void CityModelAnimationController::startGhostTransition()
{
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].m_clips.count(STATE_GHOST_TRANSITION) != 0)
            setState(i, STATE_GHOST_TRANSITION);
}

void CityModelAnimationController::playNamedAnimation(const std::string& clipName, Playback playback)
{
    for (ModelSlot& slot : m_slots) {
        // The name is looked up in the model itself, not in the state table. This bypasses
        // setState, so children do not follow; a clip played once ends in clipFinished, which
        // picks an idle by health.
        std::shared_ptr<tamsic::scene::AnimationState> clip = slot.m_model->getAnimationState(clipName);
        if (!clip)
            continue;
        slot.m_model->disableAllAnimations();
        clip->setTime(0.0f);
        clip->setEnabled(true);
        clip->setLoop(playback == Playback::Loop);
        slot.m_clip = clip;
        slot.m_state = STATE_NAMED;
    }
}

} // namespace qv
