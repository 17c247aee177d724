#pragma once

#include "engine/core/Color.h"
#include "engine/particles/ParticleAffector.h"
#include "engine/particles/ParticleSystemDef.h"

#include <vector>

namespace tamsic::particles {

// A colour at a fraction (0..1) of a particle's life.
struct ColorKey {
    float time = 0.0f;
    util::Color color;
};

// Sets every particle's colour from its share of life, between the keys of the definition's
// intervals (listed by increasing time).
class ColorInterpolatorAffector : public ParticleAffector {
public:
    explicit ColorInterpolatorAffector(const ParticleAffectorDef& definition);

    void apply(const ParticleEmitter& emitter, std::span<Particle> particles, float dt) override;

    const std::vector<ColorKey>& getKeys() const { return m_keys; }

private:
    // The colour at life share t; the current one when no pair of keys holds t.
    util::Color colorAt(float t, const util::Color& current) const;

    std::vector<ColorKey> m_keys;
};

} // namespace tamsic::particles
