#pragma once

#include "engine/particles/ParticleEmitter.h"

namespace tamsic::particles {

// Emits from one point: the settings' position.
class PointEmitter : public ParticleEmitter {
public:
    PointEmitter(const EmitterSettings& settings, const ParticleParameters& parameters);

    std::unique_ptr<ParticleEmitter> clone() const override;

protected:
    util::Vector3 shapeOffset() override;
};

} // namespace tamsic::particles
