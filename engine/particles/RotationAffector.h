#pragma once

#include "engine/particles/ParticleAffector.h"
#include "engine/particles/ParticleSystemDef.h"

namespace tamsic::particles {

// Turns every particle by "speed" (0.1) radians per second.
class RotationAffector : public ParticleAffector {
public:
    explicit RotationAffector(const ParticleAffectorDef& definition);

    void apply(const ParticleEmitter& emitter, std::span<Particle> particles, float dt) override;

private:
    float m_speed;
};

} // namespace tamsic::particles
