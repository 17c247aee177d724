#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

// One missile's flight as the clients see it. It travels as a packed 25-byte little-endian block.
struct MissileStateBlock {
    static constexpr std::size_t SIZE = 25;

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

    std::array<std::uint8_t, SIZE> toBytes() const;
    static MissileStateBlock fromBytes(const std::array<std::uint8_t, SIZE>& bytes);

    // Whether the clients must hear of this state, given what they were last sent: the interceptor
    // byte, the curve scale and the clock alone never count.
    bool differsForSend(const MissileStateBlock& sent) const;
};

// What one missile did at its end, packed as a 10-byte little-endian block.
struct MissileImpactRecord {
    static constexpr std::size_t SIZE = 10;

    std::uint8_t hit = 0;
    std::uint8_t killed = 0;
    std::uint8_t shieldBroken = 0;
    std::uint8_t destroyed = 0; // taken out by a missile defence, without impact
    std::int32_t damage = 0;
    std::uint8_t foeKilled = 0;
    std::uint8_t perfectHit = 0;

    std::array<std::uint8_t, SIZE> toBytes() const;
    static MissileImpactRecord fromBytes(const std::array<std::uint8_t, SIZE>& bytes);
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

// The blocks as raw bytes at the message's current bit position.
void writeMissileBlock(tamsic::network::NetworkMessage& message, const MissileStateBlock& block);
void writeImpactRecord(tamsic::network::NetworkMessage& message, const MissileImpactRecord& record);
// False (and a zero record) when the message holds fewer bytes.
[[nodiscard]] bool readMissileBlock(const tamsic::network::NetworkMessage& message, MissileStateBlock& block);
[[nodiscard]] bool readImpactRecord(const tamsic::network::NetworkMessage& message, MissileImpactRecord& record);

} // namespace qv
