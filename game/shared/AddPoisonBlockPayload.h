#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// Game_AddPoisonBlock: a poison block for the receiving player's board; it holds nothing else.
struct AddPoisonBlockPayload {
    static constexpr std::uint32_t ID = msg::Game_AddPoisonBlock;

    template <RecordStream Stream>
    bool serialize(const Stream& stream) const
    {
        return stream.isValid();
    }
};

} // namespace qv
