/*
 * Picks a random direction and a random distance between the two radii for each spawn, and adds
 * the result to the settings' position.
 */
#include "engine/particles/SphereEmitter.h"

#include "engine/core/MathUtil.h"
#include "engine/core/Random.h"

namespace tamsic::particles {

SphereEmitter::SphereEmitter(const EmitterSettings& settings, const ParticleParameters& parameters)
    : ParticleEmitter(settings),
      m_innerRadius(getFloatParameter(0.0f, "innerRadius", parameters)),
      m_outerRadius(getFloatParameter(1.0f, "outerRadius", parameters))
{
}

std::unique_ptr<ParticleEmitter> SphereEmitter::clone() const { return std::make_unique<SphereEmitter>(*this); }

util::Vector3 SphereEmitter::shapeOffset()
{
    const float x = util::randomSigned();
    const float y = util::randomSigned();
    const float z = util::randomSigned();
    util::Vector3 radial{x, y, z};
    // Normalizing drops the length of the random draw, so the radius drawn below alone sets the
    // distance from the centre.
    util::normalizeVec3(radial);
    return getSettings().position + radial * util::randomFloat(m_innerRadius, m_outerRadius);
}

} // namespace tamsic::particles
