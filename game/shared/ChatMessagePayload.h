#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>
#include <limits>
#include <string>

namespace qv {

// Game_ChatMessage from the host: a player's line as the host relays it. Any length travels: a
// client cleans and cuts what it shows, whatever the host sent.
struct ChatMessagePayload {
    static constexpr std::uint32_t ID = msg::Game_ChatMessage;

    std::uint8_t sender = 0;
    std::wstring text;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("sender", sender);
        stream.field("text", text, std::numeric_limits<std::int32_t>::max());
        return stream.isValid();
    }
};

} // namespace qv
