#pragma once

#include "engine/particles/ParticleAffector.h"
#include "engine/particles/ParticleSystemDef.h"
#include "engine/core/Color.h"

namespace tamsic::particles {

// Shifts every colour channel by ("colorR", "colorG", "colorB", "colorA") (0 each) per second, unclamped.
class ColorAffector : public ParticleAffector {
public:
    explicit ColorAffector(const ParticleAffectorDef& definition);

    void apply(const ParticleEmitter& emitter, std::span<Particle> particles, float dt) override;

private:
    util::Color m_rate;
};

} // namespace tamsic::particles
