#include "game/board/BoardChecksum.h"

#include <boost/crc.hpp>

namespace qv {

std::uint16_t BoardChecksum::crc16(std::span<const std::uint8_t> bytes)
{
    boost::crc_optimal<16, 0x1021, 0xFFFF, 0, false, false> crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

} // namespace qv
