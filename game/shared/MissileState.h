#pragma once

#include "game/shared/RecordStream.h"

#include <cmath>
#include <cstdint>

namespace qv {

// One missile's flight as the clients see it: a packed 25-byte little-endian block.
struct MissileStateBlock {
    static constexpr const char* NAME = "missileState";

    std::uint8_t interceptorWithoutTarget = 0;
    std::uint8_t boosted = 0;
    std::uint8_t zapCount = 0;
    std::uint8_t defenseHits = 0;
    std::uint8_t reflectable = 0;
    std::uint8_t reversed = 0; // flying from the ability's target back to its sender
    std::uint8_t perfectHit = 0;
    std::uint8_t reflected = 0;
    float travelTime = 0.0f;
    float curveScale = 0.0f;
    float elapsed = 0.0f;
    float curveExponent = 0.0f;
    std::uint8_t paused = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("interceptorWithoutTarget", interceptorWithoutTarget);
        stream.field("boosted", boosted);
        stream.field("zapCount", zapCount);
        stream.field("defenseHits", defenseHits);
        stream.field("reflectable", reflectable);
        stream.field("reversed", reversed);
        stream.field("perfectHit", perfectHit);
        stream.field("reflected", reflected);
        stream.field("travelTime", travelTime);
        stream.field("curveScale", curveScale);
        stream.field("elapsed", elapsed);
        stream.field("curveExponent", curveExponent);
        stream.field("paused", paused);
        return stream.isValid();
    }

    // Whether a flight can have this state: a travel time and a curve exponent above 0, a curve scale
    // within 0..1 and a finite clock.
    bool isFlight() const
    {
        return travelTime > 0.0f && curveExponent > 0.0f && curveScale >= 0.0f && curveScale <= 1.0f
            && std::isfinite(elapsed);
    }

    // Whether the clients must hear of this state, given what they were last sent: the interceptor
    // byte, the curve scale and the clock alone never count.
    bool differsForSend(const MissileStateBlock& sent) const;
};

// What one missile did at its end, packed as a 10-byte little-endian block.
struct MissileImpactRecord {
    static constexpr const char* NAME = "missileImpact";

    std::uint8_t hit = 0;
    std::uint8_t killed = 0;
    std::uint8_t shieldBroken = 0;
    std::uint8_t destroyed = 0; // taken out by a missile defence, without impact
    std::int32_t damage = 0;
    std::uint8_t foeKilled = 0;
    std::uint8_t perfectHit = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("hit", hit);
        stream.field("killed", killed);
        stream.field("shieldBroken", shieldBroken);
        stream.field("destroyed", destroyed);
        stream.field("damage", damage);
        stream.field("foeKilled", foeKilled);
        stream.field("perfectHit", perfectHit);
        return stream.isValid();
    }
};

// The host's record of one missile in flight.
struct MissileState {
    std::uint16_t id = 0;
    // Defence hits it can still take before it is harmless; boosts add one.
    std::int32_t strength = 0;
    MissileStateBlock state;
    MissileStateBlock sent;
    MissileImpactRecord impact;
};

} // namespace qv
