/*
 * Nudges the velocity of a randomly drawn part of the particles by a random vector, scaled by the
 * step and turned by the emitter's world orientation. The draw is repeated for each particle on
 * each call, so the affected set changes from step to step.
 */
#include "engine/particles/DirectionAffector.h"

#include "engine/core/MathUtil.h"
#include "engine/core/Random.h"
#include "engine/core/StringUtil.h"
#include "engine/particles/ParticleEmitter.h"

#include <cmath>

namespace tamsic::particles {

DirectionAffector::DirectionAffector(const ParticleAffectorDef& definition)
    : m_randomness(getFloatParameter(1.0f, "randomness", definition.parameters)),
      m_scope(getFloatParameter(1.0f, "scope", definition.parameters)),
      m_keepVelocity(util::getBoolParameter(definition.parameters, "keepVelocity", false))
{
}

void DirectionAffector::apply(const ParticleEmitter& emitter, std::span<Particle> particles, float dt)
{
    for (Particle& particle : particles) {
        if (std::fabs(util::randomSigned()) > m_scope || util::isZeroLength(particle.velocity))
            continue;
        // The speed must be read before the push below alters it; normalising and rescaling then
        // leaves just the new direction.
        const float speed = m_keepVelocity ? particle.velocity.length() : 0.0f;
        const float x = util::randomFloat(-m_randomness, m_randomness);
        const float y = util::randomFloat(-m_randomness, m_randomness);
        const float z = util::randomFloat(-m_randomness, m_randomness);
        particle.velocity += util::rotateVector(emitter.getWorldOrientation(), util::Vector3{x, y, z} * dt);
        if (m_keepVelocity) {
            util::normalizeVec3(particle.velocity);
            particle.velocity *= speed;
        }
    }
}

} // namespace tamsic::particles
