#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>
#include <limits>
#include <string>

namespace qv {

// Game_ChatMessage from a client: a line he typed. Any length travels: the host cleans and cuts what
// it relays.
struct ChatMessageRequestPayload {
    static constexpr std::uint32_t ID = msg::Game_ChatMessage;

    std::wstring text;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("text", text, std::numeric_limits<std::int32_t>::max());
        return stream.isValid();
    }
};

} // namespace qv
