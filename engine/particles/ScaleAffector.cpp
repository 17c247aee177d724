/*
 * Adds a fixed amount per second to each particle's size in place, not a factor: at rate 0.1, half
 * a second turns 1.0 into 1.05.
 */
#include "engine/particles/ScaleAffector.h"

#include "engine/particles/ParticleEmitter.h"

namespace tamsic::particles {

ScaleAffector::ScaleAffector(const ParticleAffectorDef& definition)
    : m_changeRate(getFloatParameter(0.1f, "changeRate", definition.parameters))
{
}

void ScaleAffector::apply(const ParticleEmitter& emitter, std::span<Particle> particles, float dt)
{
    static_cast<void>(emitter);
    for (Particle& particle : particles)
        particle.size += m_changeRate * dt;
}

} // namespace tamsic::particles
