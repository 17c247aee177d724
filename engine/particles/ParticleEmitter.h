#pragma once

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/particles/EmitterSettings.h"
#include "engine/particles/Particle.h"
#include "engine/particles/ParticleSystemDef.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tamsic::particles {

class ParticleAffector;

// The text of the parameter converted to float; the default when it is missing, does not convert
// or is not finite.
float getFloatParameter(float defaultValue, const std::string& name, const ParticleParameters& parameters);

// Owns a fixed pool of particles, emits new ones from its shape at its rate during emitting phases
// (separated by pauses), hands the live ones to its affectors and integrates them every fixed step.
// The live particles are the first entries of the pool.
class ParticleEmitter {
public:
    explicit ParticleEmitter(const EmitterSettings& settings);
    virtual ~ParticleEmitter() = default;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    // A copy of the same kind, state and live particles; it shares the affector objects.
    virtual std::unique_ptr<ParticleEmitter> clone() const = 0;

    void start();
    // The live particles fly on and die out.
    void stop();
    // Stops and drops the live particles.
    void reset();
    void update(float dt);
    void emit(float dt);
    void setEmissionRateScale(float scale);
    void setPosition(const util::Vector3& position) { m_worldPosition = position; }
    void setOrientation(const util::Quaternion& orientation);
    void setScale(const util::Vector3& scale) { m_worldScale = scale; }
    void storePreviousPositions();
    void addAffector(std::shared_ptr<ParticleAffector> affector);

    bool canEmit() const { return m_active && !m_inDelay; }
    // The index of a newly live slot, or -1 when the pool is full.
    std::int32_t allocateParticle();

    const EmitterSettings& getSettings() const { return m_settings; }
    const std::string& getMaterialName() const { return m_settings.materialName; }
    std::int32_t getLiveCount() const { return m_liveCount; }
    std::span<const Particle> getLiveParticles() const;
    const std::vector<Particle>& getParticles() const { return m_particles; }
    const std::vector<std::shared_ptr<ParticleAffector>>& getAffectors() const { return m_affectors; }
    const util::Vector3& getWorldPosition() const { return m_worldPosition; }
    const util::Quaternion& getWorldOrientation() const { return m_worldOrientation; }
    const util::Vector3& getWorldScale() const { return m_worldScale; }
    float getYaw() const { return m_yaw; }
    float getEmissionInterval() const { return m_emissionInterval; }
    bool isActive() const { return m_active; }
    bool isInDelay() const { return m_inDelay; }
    float getCurrentDuration() const { return m_currentDuration; }
    float getCurrentRepeatDelay() const { return m_currentRepeatDelay; }

protected:
    ParticleEmitter(const ParticleEmitter&) = default;

    // The emission point in emitter space: the settings' position plus a draw inside the shape.
    virtual util::Vector3 shapeOffset() = 0;

private:
    void advancePhase(float dt);
    void integrate(float dt);
    void removeDead();
    util::Vector3 randomDirection() const;
    void initParticle(Particle& particle, const util::Vector3& worldPosition, const util::Vector3& direction);

    EmitterSettings m_settings;
    float m_currentDuration = 0.0f;
    float m_currentRepeatDelay = 0.0f;
    float m_emissionInterval = 0.0f;
    std::vector<Particle> m_particles;
    std::int32_t m_liveCount = 0;
    bool m_active = true;
    std::vector<std::shared_ptr<ParticleAffector>> m_affectors;
    float m_durationTimer = 0.0f;
    float m_delayTimer = 0.0f;
    bool m_inDelay = false;
    util::Vector3 m_worldPosition;
    util::Quaternion m_worldOrientation;
    util::Vector3 m_worldScale{1.0f, 1.0f, 1.0f};
    float m_yaw = 0.0f;
    util::Vector3 m_tiltAxis;
    float m_coneAngle = 0.0f;
    float m_emissionRateScale = 1.0f;
    float m_accumulator = 0.0f;
};

} // namespace tamsic::particles
