#pragma once

#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// The target of an ability that ended: a power-up, a radar jam, a black hole or a zapper.
struct AbilityTargetRecord {
    static constexpr const char* NAME = "abilityTarget";

    std::uint8_t target = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("target", target);
        return stream.isValid();
    }
};

} // namespace qv
