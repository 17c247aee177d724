#pragma once

#include "engine/scene/Entity.h"
#include "engine/scene/Playback.h"

#include <memory>

namespace tamsic::particles {
class ParticleSystemEntity;
}

namespace tamsic::scene {
class AnimationState;
class ModelEntity;
} // namespace tamsic::scene

namespace qv {

class GameContext;

// The halo over a dead player's city while he plays the dead-puzzler challenge: a spawn clip, then
// an idle loop with particles on the model's "bone4". Without its model or particle system the
// halo still switches on and off, it just shows less.
class DPCDeadCityHalo {
public:
    explicit DPCDeadCityHalo(GameContext& context);
    ~DPCDeadCityHalo();
    DPCDeadCityHalo(const DPCDeadCityHalo&) = delete;
    DPCDeadCityHalo& operator=(const DPCDeadCityHalo&) = delete;

    void spawn();
    void hide();
    void update(float dt);
    void preTick();
    void render(float elapsed, float alpha);
    bool isActive() const { return m_active; }

    const std::shared_ptr<tamsic::scene::Entity>& getNode() const { return m_node; }
    const std::shared_ptr<tamsic::scene::ModelEntity>& getModel() const { return m_model; }
    const std::shared_ptr<tamsic::scene::AnimationState>& getClip() const { return m_clip; }
    const std::shared_ptr<tamsic::particles::ParticleSystemEntity>& getParticles() const { return m_particles; }

private:
    void playClip(const char* name, tamsic::scene::Playback playback);

    GameContext* m_context;
    std::shared_ptr<tamsic::scene::Entity> m_node;
    std::shared_ptr<tamsic::scene::ModelEntity> m_model;
    std::shared_ptr<tamsic::scene::AnimationState> m_clip;
    std::shared_ptr<tamsic::particles::ParticleSystemEntity> m_particles;
    bool m_active = false;
};

} // namespace qv
