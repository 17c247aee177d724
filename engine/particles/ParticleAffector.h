#pragma once

#include "engine/particles/Particle.h"

#include <span>

namespace tamsic::particles {

class ParticleEmitter;

// Changes an emitter's live particles once per fixed step.
class ParticleAffector {
public:
    ParticleAffector() = default;
    virtual ~ParticleAffector() = default;
    ParticleAffector(const ParticleAffector&) = delete;
    ParticleAffector& operator=(const ParticleAffector&) = delete;

    virtual void apply(const ParticleEmitter& emitter, std::span<Particle> particles, float dt) = 0;
};

} // namespace tamsic::particles
