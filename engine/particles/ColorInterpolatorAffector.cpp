/*
 * Copies the definition's intervals into colour keys once, then on each step blends linearly
 * between neighbouring keys. The share of life is age over lifetime, so the colour follows from
 * age alone and does not build up from step to step.
 */
#include "engine/particles/ColorInterpolatorAffector.h"

#include "engine/particles/ParticleEmitter.h"

#include <algorithm>

namespace tamsic::particles {

using util::Color;

ColorInterpolatorAffector::ColorInterpolatorAffector(const ParticleAffectorDef& definition)
{
    for (const AffectorInterval& interval : definition.intervals) {
        ColorKey key;
        key.time = interval.time;
        key.color = {getFloatParameter(0.0f, "colorR", interval.parameters),
                     getFloatParameter(0.0f, "colorG", interval.parameters),
                     getFloatParameter(0.0f, "colorB", interval.parameters),
                     getFloatParameter(0.0f, "colorA", interval.parameters)};
        m_keys.push_back(key);
    }
}

void ColorInterpolatorAffector::apply(const ParticleEmitter& emitter, std::span<Particle> particles, float dt)
{
    static_cast<void>(emitter);
    static_cast<void>(dt);
    // colorAt reads the first and last key, so it must not run on an empty list.
    if (m_keys.empty())
        return;
    // A particle older than its lifetime counts as being at share 1.
    for (Particle& particle : particles)
        particle.color = colorAt(std::min(particle.age / particle.timeToLive, 1.0f), particle.color);
}

Color ColorInterpolatorAffector::colorAt(float t, const Color& current) const
{
    if (t < m_keys.front().time)
        return m_keys.front().color;
    if (t > m_keys.back().time)
        return m_keys.back().color;
    Color color = current;
    // The loop runs on after a match, so where t lies on a key shared by two pairs, the later pair
    // decides.
    for (std::size_t k = 0; k + 1 < m_keys.size(); ++k) {
        const ColorKey& from = m_keys[k];
        const ColorKey& to = m_keys[k + 1];
        if (t < from.time || t > to.time)
            continue;
        // Two keys at one time would divide by zero: the later key holds from that time on.
        const float span = to.time - from.time;
        // With keys at 0.2 and 0.6, t = 0.3 gives f = 0.25: three quarters of the earlier colour,
        // one quarter of the later.
        const float f = span > 0.0f ? std::min((t - from.time) / span, 1.0f) : 1.0f;
        color = {(1.0f - f) * from.color.r + f * to.color.r, (1.0f - f) * from.color.g + f * to.color.g,
                 (1.0f - f) * from.color.b + f * to.color.b, (1.0f - f) * from.color.a + f * to.color.a};
    }
    return color;
}

} // namespace tamsic::particles
