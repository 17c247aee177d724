#pragma once

#include <memory>

namespace tamsic::particles {
class ParticleSystem;
class ParticleSystemEntity;
} // namespace tamsic::particles

namespace tamsic::scene {
class AnimationState;
class Entity;
class Model;
class ModelEntity;
} // namespace tamsic::scene

namespace qv {

class GameContext;

// One prepared repair effect: the repair model playing its "healing" clip with a particle system on
// its bone "bone0". Pooled and lent out to one city at a time.
class RepairEffect {
public:
    // Throws tamsic::util::Exception when the model entity or the particle entity cannot be made.
    RepairEffect(const std::shared_ptr<tamsic::scene::Model>& model,
                 const std::shared_ptr<tamsic::particles::ParticleSystem>& particleSystem, GameContext& context);
    ~RepairEffect();

    RepairEffect(const RepairEffect&) = delete;
    RepairEffect& operator=(const RepairEffect&) = delete;

    void attach(const std::shared_ptr<tamsic::scene::Entity>& node);
    void detach();

    void start();
    void update(float dt);
    // The clip plays to the end of its cycle; no new particles.
    void fadeOut();
    // Cuts the effect: emitters off and the particle system out of the engine, ready to lend again.
    void stop();
    void stopParticles();
    void preTick();
    void render(float elapsed, float alpha);

    bool isRunning() const { return m_running; }
    bool isFinished() const { return m_finished; }
    const std::shared_ptr<tamsic::scene::ModelEntity>& getModel() const { return m_model; }
    const std::shared_ptr<tamsic::particles::ParticleSystem>& getParticleSystem() const;

private:
    GameContext* m_context;
    std::shared_ptr<tamsic::scene::ModelEntity> m_model;
    std::shared_ptr<tamsic::scene::AnimationState> m_clip;
    std::shared_ptr<tamsic::particles::ParticleSystemEntity> m_particles;
    bool m_running = false;
    bool m_fading = false;
    bool m_finished = false;
};

} // namespace qv
