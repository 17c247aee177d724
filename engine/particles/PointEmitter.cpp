/*
 * Every spawn offset is the settings' position itself, so the shape parameters go unused, and
 * clone copies the whole emitter, base state included.
 */
#include "engine/particles/PointEmitter.h"

namespace tamsic::particles {

PointEmitter::PointEmitter(const EmitterSettings& settings, const ParticleParameters& parameters)
    : ParticleEmitter(settings)
{
    static_cast<void>(parameters);
}

std::unique_ptr<ParticleEmitter> PointEmitter::clone() const { return std::make_unique<PointEmitter>(*this); }

util::Vector3 PointEmitter::shapeOffset() { return getSettings().position; }

} // namespace tamsic::particles
