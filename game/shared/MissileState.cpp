#include "game/shared/MissileState.h"

#include "engine/network/NetworkMessage.h"

#include <bit>
#include <span>

namespace qv {

namespace {

// A block's packed little-endian image, written field by field from offset 0 up.
class ImageWriter {
public:
    explicit ImageWriter(std::span<std::uint8_t> out) : m_out(out) {}

    void byte(std::uint8_t value) { m_out[m_at++] = value; }
    void word(std::uint32_t value)
    {
        for (std::size_t i = 0; i < 4; ++i)
            byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void number(std::int32_t value) { word(static_cast<std::uint32_t>(value)); }
    void number(float value) { word(std::bit_cast<std::uint32_t>(value)); }

private:
    std::span<std::uint8_t> m_out;
    std::size_t m_at = 0;
};

// The same image read back, field by field.
class ImageReader {
public:
    explicit ImageReader(std::span<const std::uint8_t> in) : m_in(in) {}

    void byte(std::uint8_t& value) { value = m_in[m_at++]; }
    void word(std::uint32_t& value)
    {
        value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            std::uint8_t part = 0;
            byte(part);
            value |= static_cast<std::uint32_t>(part) << (8 * i);
        }
    }
    void number(std::int32_t& value)
    {
        std::uint32_t bits = 0;
        word(bits);
        value = static_cast<std::int32_t>(bits);
    }
    void number(float& value)
    {
        std::uint32_t bits = 0;
        word(bits);
        value = std::bit_cast<float>(bits);
    }

private:
    std::span<const std::uint8_t> m_in;
    std::size_t m_at = 0;
};

// Counts the bytes an image takes.
struct ImageSize {
    std::size_t bytes = 0;

    constexpr void byte(std::uint8_t) { bytes += 1; }
    constexpr void number(std::int32_t) { bytes += 4; }
    constexpr void number(float) { bytes += 4; }
};

// Each block's fields in the order of its image, for the writer (of a const block), the reader and the
// size: one list for every direction.
template <typename Block, typename Image>
constexpr void layOutState(Block& block, Image& image)
{
    image.byte(block.interceptorWithoutTarget);
    image.byte(block.boosted);
    image.byte(block.zapCount);
    image.byte(block.defenseHits);
    image.byte(block.reflectable);
    image.byte(block.reversed);
    image.byte(block.perfectHit);
    image.byte(block.reflected);
    image.number(block.travelTime);
    image.number(block.curveScale);
    image.number(block.elapsed);
    image.number(block.curveExponent);
    image.byte(block.paused);
}

template <typename Record, typename Image>
constexpr void layOutImpact(Record& record, Image& image)
{
    image.byte(record.hit);
    image.byte(record.killed);
    image.byte(record.shieldBroken);
    image.byte(record.destroyed);
    image.number(record.damage);
    image.byte(record.foeKilled);
    image.byte(record.perfectHit);
}

constexpr std::size_t stateImageSize()
{
    ImageSize size;
    const MissileStateBlock block;
    layOutState(block, size);
    return size.bytes;
}

constexpr std::size_t impactImageSize()
{
    ImageSize size;
    const MissileImpactRecord record;
    layOutImpact(record, size);
    return size.bytes;
}

static_assert(stateImageSize() == MissileStateBlock::SIZE, "the state block's fields fill its image");
static_assert(impactImageSize() == MissileImpactRecord::SIZE, "the impact record's fields fill its image");

} // namespace

std::array<std::uint8_t, MissileStateBlock::SIZE> MissileStateBlock::toBytes() const
{
    std::array<std::uint8_t, SIZE> out{};
    ImageWriter image(out);
    layOutState(*this, image);
    return out;
}

MissileStateBlock MissileStateBlock::fromBytes(const std::array<std::uint8_t, SIZE>& in)
{
    MissileStateBlock block;
    ImageReader image(in);
    layOutState(block, image);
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
    ImageWriter image(out);
    layOutImpact(*this, image);
    return out;
}

MissileImpactRecord MissileImpactRecord::fromBytes(const std::array<std::uint8_t, SIZE>& in)
{
    MissileImpactRecord record;
    ImageReader image(in);
    layOutImpact(record, image);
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
