#pragma once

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

class Space;
struct SpaceDef;
struct SpaceModelDef;

// Plays the backdrop models' idles and random idles, each clip at its own speed; effects bound to a
// state start and stop with it and child models follow their parent.
class SpaceModelAnimationController {
public:
    static constexpr int STATE_NONE = 0;
    static constexpr int STATE_IDLE0 = 1;

    struct Clip {
        std::shared_ptr<tamsic::scene::AnimationState> m_clip;
        float m_playBackSpeed = 1.0f;
        bool m_looped = false;
    };

    struct ModelSlot {
        std::string m_name;
        int m_state = STATE_NONE;
        std::map<int, Clip> m_clips;
        std::map<int, std::vector<int>> m_randomIdles;
        std::shared_ptr<tamsic::scene::ModelEntity> m_model;
        const Clip* m_clip = nullptr;
        std::multimap<int, tamsic::particles::Effect*> m_stateEffects;
        std::vector<std::size_t> m_children;
        float m_randomAnimationChance = 0.1f;
    };

    // 1 for "idle0", 2..7 for "random_idle0_0".."random_idle0_5", 0 for any other name.
    static int stateOfName(const std::string& name);

    SpaceModelAnimationController(Space& space, const SpaceDef& definition);
    SpaceModelAnimationController(const SpaceModelAnimationController&) = delete;
    SpaceModelAnimationController& operator=(const SpaceModelAnimationController&) = delete;

    void tick(float dt);

    const std::vector<ModelSlot>& getSlots() const { return m_slots; }
    const ModelSlot* findSlot(const std::string& name) const;

private:
    static void readClips(ModelSlot& slot, const std::string& spaceName, const SpaceModelDef& modelDef);
    void setState(std::size_t slot, int state);
    void clipFinished(std::size_t slot);

    Space* m_space;
    std::vector<ModelSlot> m_slots;
};

} // namespace qv
