#pragma once

#include "game/board/BoardLock.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// The puzzle-lock axis the sender's client now keeps to: 0 none, 1 rows, 2 columns. Reading refuses
// any other.
struct BoardLockRecord {
    static constexpr const char* NAME = "boardLock";

    std::int32_t axis = LOCK_AXIS_NONE;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("axis", axis, isValidLockAxis, "axis that names no lock");
        return stream.isValid();
    }
};

} // namespace qv
