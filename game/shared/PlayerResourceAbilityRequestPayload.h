#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"
#include "game/shared/ResourceKind.h"

#include <cstdint>

namespace qv {

// Game_PlayerResourceAbilityRequest: a player asks the host to spend his amount of a kind on a
// target. Reading refuses a kind number that names no resource kind.
struct PlayerResourceAbilityRequestPayload {
    static constexpr std::uint32_t ID = msg::Game_PlayerResourceAbilityRequest;

    std::uint8_t target = 0;
    // The resource kind's number (ResourceKind).
    std::int8_t kind = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("target", target);
        stream.field("kind", kind, [](std::int8_t number) { return toResourceKind(number).has_value(); },
            "no resource kind has number ", kind);
        return stream.isValid();
    }
};

} // namespace qv
