/*
 * Packs a board fingerprint into its fixed byte layout, unpacks it again and computes a CRC-16
 * over raw bytes. Values are split and joined byte by byte, so the layout does not depend on the
 * machine's byte order or on struct padding.
 */
#include "game/board/BoardChecksum.h"

#include <boost/crc.hpp>

namespace qv {

namespace {

void putU16(BoardChecksum::Bytes& bytes, std::size_t offset, std::uint16_t value)
{
    // Low byte first: 0x1234 is stored as 0x34, 0x12.
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFFu);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t getU16(const BoardChecksum::Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

} // namespace

BoardChecksum::Bytes BoardChecksum::toBytes() const
{
    // Value-initialised, so bytes 6 and 7 go out as zeros without a write of their own.
    Bytes bytes{};
    putU16(bytes, 0, blockCrc);
    putU16(bytes, 2, starCrc);
    putU16(bytes, 4, starRegionCrc);
    for (std::size_t i = 0; i < 4; ++i)
        bytes[8 + i] = static_cast<std::uint8_t>(seed >> (8 * i));
    return bytes;
}

BoardChecksum BoardChecksum::fromBytes(const Bytes& bytes)
{
    BoardChecksum checksum;
    checksum.blockCrc = getU16(bytes, 0);
    checksum.starCrc = getU16(bytes, 2);
    checksum.starRegionCrc = getU16(bytes, 4);
    // The bytes are ORed in, which relies on seed starting at 0.
    for (std::size_t i = 0; i < 4; ++i)
        checksum.seed |= static_cast<std::uint32_t>(bytes[8 + i]) << (8 * i);
    return checksum;
}

std::uint16_t BoardChecksum::crc16(std::span<const std::uint8_t> bytes)
{
    boost::crc_optimal<16, 0x1021, 0xFFFF, 0, false, false> crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

} // namespace qv
