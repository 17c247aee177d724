#pragma once

#include "engine/core/Matrix4.h"
#include "engine/scene/Playback.h"
#include "game/client/abilityvisuals/AbilityPool.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::scene {
class AnimationState;
class Entity;
class ModelEntity;
} // namespace tamsic::scene

namespace qv {

class AbilityClientContext;

// One pooled piece of an ability visual: a root entity with one or two models under it, each playing
// at most one clip at a time, and the state its visual keeps it in.
class AbilityModelPart {
public:
    static constexpr std::int32_t STATE_STARTING = 0;
    static constexpr std::int32_t STATE_IDLE = 1;
    // Ending (puzzle lock, radar jam) or the black hole's swallow reaction.
    static constexpr std::int32_t STATE_ENDING = 2;
    static constexpr std::int32_t STATE_DYING = 3;

    explicit AbilityModelPart(std::vector<std::shared_ptr<tamsic::scene::ModelEntity>> models);
    ~AbilityModelPart();

    AbilityModelPart(const AbilityModelPart&) = delete;
    AbilityModelPart& operator=(const AbilityModelPart&) = delete;

    // A part with the named models, each its own entity over the manager's shared model; none when a
    // model does not load or the context has no render system or resource manager.
    static std::shared_ptr<AbilityModelPart> create(const AbilityClientContext& context,
                                                    const std::vector<std::string>& modelNames);
    // Fills the pool with count parts of the named models; stops at the first that cannot be made.
    static void fillPool(AbilityPool<AbilityModelPart>& pool, const AbilityClientContext& context,
                         const std::vector<std::string>& modelNames, std::size_t count);

    // Every model plays the clip from its start; a model without it plays nothing.
    void play(const std::string& clip, tamsic::scene::Playback playback);
    void playOn(std::size_t model, const std::string& clip, tamsic::scene::Playback playback);
    // The clip the model plays, empty for none.
    std::string getClip(std::size_t model = 0) const;
    bool hasClip(std::size_t model, const std::string& clip) const;
    // True when the model's clip ran out, or it plays none.
    bool hasEnded(std::size_t model = 0) const;
    void advance(float dt);

    // Follows the parent and keeps its previous transforms from now; null lets go.
    void attach(const std::shared_ptr<tamsic::scene::Entity>& parent);
    void preUpdate();
    void render(float elapsed, float alpha, const tamsic::util::Matrix4& view, const tamsic::util::Matrix4& projection);

    const std::shared_ptr<tamsic::scene::Entity>& getRoot() const { return m_root; }
    const std::shared_ptr<tamsic::scene::ModelEntity>& getModel(std::size_t index) const;
    std::size_t getModelCount() const { return m_models.size(); }

    std::int32_t getState() const { return m_state; }
    // A new state starts unfinished.
    void setState(std::int32_t state);
    bool isFinished() const { return m_finished; }
    void finish() { m_finished = true; }

private:
    std::int32_t m_state = STATE_STARTING;
    bool m_finished = false;
    std::shared_ptr<tamsic::scene::Entity> m_root;
    std::vector<std::shared_ptr<tamsic::scene::ModelEntity>> m_models;
    std::vector<std::shared_ptr<tamsic::scene::AnimationState>> m_clips;
};

} // namespace qv
