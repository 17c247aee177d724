#pragma once

#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// The sender and the target of an ability: a missile's start (an interceptor's names its defender
// twice), and the restart of a power-up, a radar jam or a black hole by a second use.
struct AbilityPlayersRecord {
    static constexpr const char* NAME = "abilityPlayers";

    std::uint8_t sender = 0;
    std::uint8_t target = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("sender", sender);
        stream.field("target", target);
        return stream.isValid();
    }
};

} // namespace qv
