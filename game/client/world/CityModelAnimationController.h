#pragma once

#include "engine/core/Signal.h"
#include "engine/scene/Playback.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::particles {
class Effect;
}

namespace tamsic::scene {
class AnimationState;
class ModelEntity;
} // namespace tamsic::scene

namespace qv {

class City;
struct CityDef;
struct CityModelDef;

// Plays one city's model animations as a small state machine: idles chosen by the player's health
// (with random idles), hits and transitions on every model, forced win, lose, ghost and named clips.
// Effects bound to a state start and stop with it; child models follow their parent's state.
class CityModelAnimationController {
public:
    enum State : int {
        STATE_NONE = 0,
        STATE_IDLE0 = 1,
        STATE_IDLE1 = 2,
        STATE_IDLE2 = 3,
        STATE_HIT0 = 4,
        STATE_HIT1 = 5,
        STATE_TRANSITION0 = 6,
        STATE_TRANSITION1 = 7,
        STATE_RANDOM_IDLE0_0 = 8,
        STATE_RANDOM_IDLE2_2 = 16,
        STATE_WIN = 17,
        STATE_LOSE = 18,
        STATE_NAMED = 19,
        STATE_GHOST_TRANSITION = 20,
        STATE_GHOST = 21,
    };

    struct ModelSlot {
        std::string m_name;
        int m_state = STATE_NONE;
        std::map<int, std::shared_ptr<tamsic::scene::AnimationState>> m_clips;
        std::map<int, std::vector<int>> m_randomIdles;
        std::shared_ptr<tamsic::scene::ModelEntity> m_model;
        std::shared_ptr<tamsic::scene::AnimationState> m_clip;
        std::multimap<int, tamsic::particles::Effect*> m_stateEffects;
        std::vector<std::size_t> m_children; // indices into the controller's slots
    };

    // The state of a name in an animationClips table; 0 for any other name.
    static int stateOfName(const std::string& name);
    // 1, 2 or 3: the idle state of a health value.
    static int idleLevel(int health);
    // 1..3 for a random idle state, else 0.
    static int randomIdleLevel(int state);

    CityModelAnimationController(City& city, const CityDef& definition);
    CityModelAnimationController(const CityModelAnimationController&) = delete;
    CityModelAnimationController& operator=(const CityModelAnimationController&) = delete;

    void tick(float dt);
    void onHit(int damage);
    // Whether a state change plays the transition clip into the new state or goes straight to it.
    enum class Transition : std::uint8_t { Skip, Play };
    void resetState(Transition transition);
    void setStateAll(int state);
    void startGhostTransition();
    void playNamedAnimation(const std::string& clipName, tamsic::scene::Playback playback);

    const std::vector<ModelSlot>& getSlots() const { return m_slots; }
    const ModelSlot* findSlot(const std::string& name) const;

    // (globe slot, state) after every setStateAll.
    tamsic::util::Signal<int, int> m_stateChanged;

private:
    static void readClips(ModelSlot& slot, const std::string& cityName, const CityModelDef& modelDef);
    void setState(std::size_t slot, int state);
    void clipFinished(std::size_t slot);

    std::vector<ModelSlot> m_slots;
    City* m_city;
    float m_randomAnimationChance;
};

} // namespace qv
