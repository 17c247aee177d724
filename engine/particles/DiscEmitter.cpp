/*
 * Spawns on a flat ring in the XZ plane: a random direction is scaled by a random distance between
 * the two radii and added to the settings' position.
 */
#include "engine/particles/DiscEmitter.h"

#include "engine/core/MathUtil.h"
#include "engine/core/Random.h"

namespace tamsic::particles {

DiscEmitter::DiscEmitter(const EmitterSettings& settings, const ParticleParameters& parameters)
    : ParticleEmitter(settings),
      m_innerRadius(getFloatParameter(0.0f, "innerRadius", parameters)),
      m_outerRadius(getFloatParameter(1.0f, "outerRadius", parameters))
{
}

std::unique_ptr<ParticleEmitter> DiscEmitter::clone() const { return std::make_unique<DiscEmitter>(*this); }

util::Vector3 DiscEmitter::shapeOffset()
{
    const float x = util::randomSigned();
    const float z = util::randomSigned();
    util::Vector3 radial{x, 0.0f, z};
    // Unit length leaves the distance to the radius draw alone: (0.3, 0, 0.4) becomes (0.6, 0,
    // 0.8).
    util::normalizeVec3(radial);
    return getSettings().position + radial * util::randomFloat(m_innerRadius, m_outerRadius);
}

} // namespace tamsic::particles
