#pragma once

#include "engine/particles/ParticleAffector.h"
#include "engine/particles/ParticleSystemDef.h"
#include "engine/core/Vector3.h"

namespace tamsic::particles {

// Pushes every particle with ("forceX", "forceY", "forceZ") (0 each) per second.
class ForceAffector : public ParticleAffector {
public:
    explicit ForceAffector(const ParticleAffectorDef& definition);

    void apply(const ParticleEmitter& emitter, std::span<Particle> particles, float dt) override;

private:
    util::Vector3 m_force;
};

} // namespace tamsic::particles
