#pragma once

#include "engine/particles/ParticleEmitter.h"

namespace tamsic::particles {

// Emits from a box of "width", "height" and "depth" (1 each) centred on the settings' position.
class BoxEmitter : public ParticleEmitter {
public:
    BoxEmitter(const EmitterSettings& settings, const ParticleParameters& parameters);

    std::unique_ptr<ParticleEmitter> clone() const override;

protected:
    util::Vector3 shapeOffset() override;

private:
    util::Vector3 m_halfSize;
};

} // namespace tamsic::particles
