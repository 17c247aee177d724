/*
 * Adds speed times dt to each particle's rotation in place, so the turn follows elapsed time; the
 * emitter is ignored and the sum is not wrapped.
 */
#include "engine/particles/RotationAffector.h"

#include "engine/particles/ParticleEmitter.h"

namespace tamsic::particles {

RotationAffector::RotationAffector(const ParticleAffectorDef& definition)
    : m_speed(getFloatParameter(0.1f, "speed", definition.parameters))
{
}

void RotationAffector::apply(const ParticleEmitter& emitter, std::span<Particle> particles, float dt)
{
    static_cast<void>(emitter);
    for (Particle& particle : particles)
        particle.rotation += m_speed * dt;
}

} // namespace tamsic::particles
