/*
 * Adds a constant push, read once from the definition, to the force the particles gather in a
 * step; the emitter turns that sum into acceleration after its affectors have run and then clears
 * it.
 */
#include "engine/particles/ForceAffector.h"

#include "engine/particles/ParticleEmitter.h"

namespace tamsic::particles {

ForceAffector::ForceAffector(const ParticleAffectorDef& definition)
    : m_force(getFloatParameter(0.0f, "forceX", definition.parameters),
              getFloatParameter(0.0f, "forceY", definition.parameters),
              getFloatParameter(0.0f, "forceZ", definition.parameters))
{
}

void ForceAffector::apply(const ParticleEmitter& emitter, std::span<Particle> particles, float dt)
{
    static_cast<void>(emitter);
    const util::Vector3 step = m_force * dt;
    for (Particle& particle : particles)
        particle.force += step;
}

} // namespace tamsic::particles
