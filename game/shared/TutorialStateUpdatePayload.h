#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Tutorial_StateUpdate from the host: what the player did that the tutorial waits for. Only the
// first use of an ability says which type it was and whether it hit perfectly; every other code
// travels alone.
struct TutorialStateUpdatePayload {
    static constexpr std::uint32_t ID = msg::Tutorial_StateUpdate;

    // The host's codes.
    enum class Code : std::int32_t {
        FirstUse = 0,
        FirstPerfectHit = 1,
        AllTypesUsed = 2,
        BotBeaten = 3,
    };

    std::int32_t code = static_cast<std::int32_t>(Code::FirstUse);
    // The ability type's number, or -1 for none.
    std::int32_t type = -1;
    bool perfectHit = false;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("code", code);
        stream.optional("firstUse", code == static_cast<std::int32_t>(Code::FirstUse), [&] {
            stream.field("type", type);
            stream.field("perfectHit", perfectHit);
        });
        return stream.isValid();
    }
};

} // namespace qv
