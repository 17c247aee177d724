#pragma once

#include "game/board/BoardChecksum.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// The checksum of the sender's board after his action, which the host compares with its copy's. Two
// zero bytes follow the three sums and are skipped when read; the seed travels as its 32 bits.
struct BoardChecksumRecord {
    static constexpr const char* NAME = "boardChecksum";

    BoardChecksum value;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("blockCrc", value.blockCrc);
        stream.field("starCrc", value.starCrc);
        stream.field("starRegionCrc", value.starRegionCrc);
        stream.padding("reserved", 2);
        auto seed = static_cast<std::int32_t>(value.seed);
        stream.field("seed", seed);
        value.seed = static_cast<std::uint32_t>(seed);
        return stream.isValid();
    }
};

} // namespace qv
