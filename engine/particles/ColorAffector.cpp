/*
 * Adds a constant per-second rate to each particle's colour, scaled by the step, so the change
 * builds up on whatever colour the particle already has.
 */
#include "engine/particles/ColorAffector.h"

#include "engine/particles/ParticleEmitter.h"

namespace tamsic::particles {

ColorAffector::ColorAffector(const ParticleAffectorDef& definition)
    : m_rate{getFloatParameter(0.0f, "colorR", definition.parameters),
             getFloatParameter(0.0f, "colorG", definition.parameters),
             getFloatParameter(0.0f, "colorB", definition.parameters),
             getFloatParameter(0.0f, "colorA", definition.parameters)}
{
}

void ColorAffector::apply(const ParticleEmitter& emitter, std::span<Particle> particles, float dt)
{
    static_cast<void>(emitter);
    for (Particle& particle : particles) {
        // With a "colorR" of -0.5 and a step of 0.1, red drops by 0.05 each call.
        particle.color.r += m_rate.r * dt;
        particle.color.g += m_rate.g * dt;
        particle.color.b += m_rate.b * dt;
        particle.color.a += m_rate.a * dt;
    }
}

} // namespace tamsic::particles
