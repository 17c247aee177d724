#pragma once

#include "engine/particles/ParticleAffector.h"
#include "engine/particles/ParticleSystemDef.h"

namespace tamsic::particles {

// Grows every particle by "changeRate" (0.1) per second.
class ScaleAffector : public ParticleAffector {
public:
    explicit ScaleAffector(const ParticleAffectorDef& definition);

    void apply(const ParticleEmitter& emitter, std::span<Particle> particles, float dt) override;

private:
    float m_changeRate;
};

} // namespace tamsic::particles
