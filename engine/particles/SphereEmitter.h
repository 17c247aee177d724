#pragma once

#include "engine/particles/ParticleEmitter.h"

namespace tamsic::particles {

// Emits from a spherical shell between "innerRadius" (0) and "outerRadius" (1).
class SphereEmitter : public ParticleEmitter {
public:
    SphereEmitter(const EmitterSettings& settings, const ParticleParameters& parameters);

    std::unique_ptr<ParticleEmitter> clone() const override;

protected:
    util::Vector3 shapeOffset() override;

private:
    float m_innerRadius;
    float m_outerRadius;
};

} // namespace tamsic::particles
