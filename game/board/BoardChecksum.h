#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qv {

// The fingerprint two copies of a board must agree on: kinds, stars, star region and fill seed.
// It travels as 12 little-endian bytes in field order, made and taken in one piece.
struct BoardChecksum {
    static constexpr std::size_t SIZE = 12;
    using Bytes = std::array<std::uint8_t, SIZE>;

    std::uint16_t blockCrc = 0;
    std::uint16_t starCrc = 0;
    std::uint16_t starRegionCrc = 0;
    // Always zero: the wire carries zeros in its place and a read leaves it so.
    std::uint16_t reserved = 0;
    std::uint32_t seed = 0;

    Bytes toBytes() const;
    static BoardChecksum fromBytes(const Bytes& bytes);

    // CRC-16 with polynomial 0x1021, initial value 0xFFFF, no reflection, no final XOR.
    static std::uint16_t crc16(std::span<const std::uint8_t> bytes);

    bool operator==(const BoardChecksum& other) const = default;
};

} // namespace qv
