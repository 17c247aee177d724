#pragma once

#include "engine/media/SoundEvent.h"
#include "engine/core/Matrix4.h"
#include "engine/particles/EffectDef.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::media {
class SoundSystem;
}

namespace tamsic::resources {
class ResourceManager;
}

namespace tamsic::scene {
class AnimationState;
class Entity;
class ModelEntity;
} // namespace tamsic::scene

namespace tamsic::graphics {
class RenderSystem;
}

namespace tamsic::particles {

class ParticleSystemEngine;
class ParticleSystemEntity;

// How far Effect::stop goes: Silence stops the emitters and sounds, leaving the particles already out
// to live on; Remove also takes the effect's particle systems out of the particle engine.
enum class EffectStop : std::uint8_t { Silence, Remove };

// One running instance of an effect definition: particle systems, sound events and an optional
// animated model under one root entity, each switched on and off inside its time window after a
// start delay, until the effect's duration is over.
class Effect {
public:
    struct ParticleSystemEntry {
        float startTime = 0.0f;
        float endTime = 0.0f;
        bool started = false;
        std::shared_ptr<ParticleSystemEntity> entity;
    };

    struct SoundEntry {
        float startTime = 0.0f;
        float endTime = -1.0f; // negative: until the effect ends
        bool started = false;
        media::SoundEvent event;
        std::string path;
    };

    Effect(graphics::RenderSystem& renderSystem, ParticleSystemEngine& particleEngine,
           resources::ResourceManager& resources, media::SoundSystem& soundSystem, const EffectDef& definition);
    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // Stops whatever runs and plays again after the start delay.
    void start();
    // Silences the emitters and sounds; with Remove the particle systems also leave the engine.
    void stop(EffectStop how);
    // Once per fixed step.
    void update(float dt);
    // Once per fixed step before update: the entities keep their previous transforms.
    void preUpdate();
    void render(float elapsed, float alpha, const util::Matrix4& view, const util::Matrix4& projection);

    bool isPlaying() const { return m_playing; }
    bool isStopped() const { return m_stopped; }
    bool isArmed() const { return m_armed; }
    float getTime() const { return m_time; }
    const std::shared_ptr<scene::Entity>& getRootEntity() const { return m_rootEntity; }
    const std::shared_ptr<scene::ModelEntity>& getModelEntity() const { return m_modelEntity; }
    const std::vector<ParticleSystemEntry>& getParticleSystemEntries() const { return m_particleSystems; }
    const std::vector<SoundEntry>& getSoundEntries() const { return m_sounds; }

private:
    void addParticleSystems(const EffectDef& definition);
    void startSound(SoundEntry& entry);

    graphics::RenderSystem* m_renderSystem;
    ParticleSystemEngine* m_particleEngine;
    resources::ResourceManager* m_resources;
    media::SoundSystem* m_soundSystem;
    float m_duration;
    float m_time = 0.0f;
    float m_startDelay;
    bool m_armed = false;
    bool m_playing = false;
    bool m_stopped = false;
    std::vector<ParticleSystemEntry> m_particleSystems;
    std::vector<SoundEntry> m_sounds;
    std::shared_ptr<scene::Entity> m_rootEntity;
    std::shared_ptr<scene::ModelEntity> m_modelEntity;
    std::shared_ptr<scene::AnimationState> m_animationState;
};

} // namespace tamsic::particles
