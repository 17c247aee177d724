#include "game/shared/MissileState.h"

#include "engine/network/NetworkMessage.h"

#include <bit>

namespace qv {

namespace {

void putU32(std::uint8_t* out, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t getU32(const std::uint8_t* in)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return value;
}

void putFloat(std::uint8_t* out, float value)
{
    putU32(out, std::bit_cast<std::uint32_t>(value));
}

float getFloat(const std::uint8_t* in)
{
    return std::bit_cast<float>(getU32(in));
}

} // namespace

std::array<std::uint8_t, MissileStateBlock::SIZE> MissileStateBlock::toBytes() const
{
    std::array<std::uint8_t, SIZE> out{};
    out[0] = interceptorWithoutTarget;
    out[1] = boosted;
    out[2] = zapCount;
    out[3] = defenseHits;
    out[4] = reflectable;
    out[5] = reversed;
    out[6] = perfectHit;
    out[7] = reflected;
    putFloat(&out[8], travelTime);
    putFloat(&out[12], curveScale);
    putFloat(&out[16], elapsed);
    putFloat(&out[20], curveExponent);
    out[24] = paused;
    return out;
}

MissileStateBlock MissileStateBlock::fromBytes(const std::array<std::uint8_t, SIZE>& in)
{
    MissileStateBlock block;
    block.interceptorWithoutTarget = in[0];
    block.boosted = in[1];
    block.zapCount = in[2];
    block.defenseHits = in[3];
    block.reflectable = in[4];
    block.reversed = in[5];
    block.perfectHit = in[6];
    block.reflected = in[7];
    block.travelTime = getFloat(&in[8]);
    block.curveScale = getFloat(&in[12]);
    block.elapsed = getFloat(&in[16]);
    block.curveExponent = getFloat(&in[20]);
    block.paused = in[24];
    return block;
}

bool MissileStateBlock::differsForSend(const MissileStateBlock& sent) const
{
    return boosted != sent.boosted || zapCount != sent.zapCount || defenseHits != sent.defenseHits
        || reflectable != sent.reflectable || reversed != sent.reversed || perfectHit != sent.perfectHit
        || reflected != sent.reflected || travelTime != sent.travelTime || curveExponent != sent.curveExponent
        || paused != sent.paused;
}

std::array<std::uint8_t, MissileImpactRecord::SIZE> MissileImpactRecord::toBytes() const
{
    std::array<std::uint8_t, SIZE> out{};
    out[0] = hit;
    out[1] = killed;
    out[2] = shieldBroken;
    out[3] = destroyed;
    putU32(&out[4], static_cast<std::uint32_t>(damage));
    out[8] = foeKilled;
    out[9] = perfectHit;
    return out;
}

MissileImpactRecord MissileImpactRecord::fromBytes(const std::array<std::uint8_t, SIZE>& in)
{
    MissileImpactRecord record;
    record.hit = in[0];
    record.killed = in[1];
    record.shieldBroken = in[2];
    record.destroyed = in[3];
    record.damage = static_cast<std::int32_t>(getU32(&in[4]));
    record.foeKilled = in[8];
    record.perfectHit = in[9];
    return record;
}

void writeMissileBlock(tamsic::network::NetworkMessage& message, const MissileStateBlock& block)
{
    const auto bytes = block.toBytes();
    message.writeBytes(bytes.data(), bytes.size(), tamsic::network::LengthPrefix::None);
}

void writeImpactRecord(tamsic::network::NetworkMessage& message, const MissileImpactRecord& record)
{
    const auto bytes = record.toBytes();
    message.writeBytes(bytes.data(), bytes.size(), tamsic::network::LengthPrefix::None);
}

bool readMissileBlock(const tamsic::network::NetworkMessage& message, MissileStateBlock& block)
{
    std::array<std::uint8_t, MissileStateBlock::SIZE> bytes{};
    const bool complete = message.readRaw(bytes.data(), bytes.size());
    block = MissileStateBlock::fromBytes(bytes);
    return complete;
}

bool readImpactRecord(const tamsic::network::NetworkMessage& message, MissileImpactRecord& record)
{
    std::array<std::uint8_t, MissileImpactRecord::SIZE> bytes{};
    const bool complete = message.readRaw(bytes.data(), bytes.size());
    record = MissileImpactRecord::fromBytes(bytes);
    return complete;
}

} // namespace qv
