/*
 * Turns three random numbers into a spawn point around the settings' position, one per axis, each
 * scaled by half an edge.
 */
#include "engine/particles/BoxEmitter.h"

#include "engine/core/Random.h"

namespace tamsic::particles {

BoxEmitter::BoxEmitter(const EmitterSettings& settings, const ParticleParameters& parameters)
    : ParticleEmitter(settings),
      m_halfSize(getFloatParameter(1.0f, "width", parameters) * 0.5f, getFloatParameter(1.0f, "height", parameters) * 0.5f,
                 getFloatParameter(1.0f, "depth", parameters) * 0.5f)
{
}

std::unique_ptr<ParticleEmitter> BoxEmitter::clone() const { return std::make_unique<BoxEmitter>(*this); }

util::Vector3 BoxEmitter::shapeOffset()
{
    // A width of 4 is stored as a half size of 2, so a draw of -0.5 gives x = -1.
    const float x = util::randomSigned() * m_halfSize.x;
    const float y = util::randomSigned() * m_halfSize.y;
    const float z = util::randomSigned() * m_halfSize.z;
    return getSettings().position + util::Vector3{x, y, z};
}

} // namespace tamsic::particles
