#pragma once

#include "engine/particles/ParticleAffector.h"
#include "engine/particles/ParticleSystemDef.h"

namespace tamsic::particles {

// Steers a share "scope" (1) of the moving particles each step by random turns of up to "randomness" (1), keeping their speed when "keepVelocity" is set.
class DirectionAffector : public ParticleAffector {
public:
    explicit DirectionAffector(const ParticleAffectorDef& definition);

    void apply(const ParticleEmitter& emitter, std::span<Particle> particles, float dt) override;

private:
    float m_randomness;
    float m_scope;
    bool m_keepVelocity;
};

} // namespace tamsic::particles
