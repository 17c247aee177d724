#pragma once

#include "engine/network/NetworkMessage.h"
#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// The head every ability message from the host starts with: which ability (its type's number), the
// resource kind it was paid with and its instance. The ability's own fields follow it; the receiver
// judges the numbers, so that it can name the instance of a message it drops.
struct ResourceAbilityHead {
    std::uint8_t type = 0;
    std::int8_t kind = 0;
    std::int32_t instance = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("type", type);
        stream.field("kind", kind);
        stream.field("instance", instance);
        return stream.isValid();
    }
};

// The head as the start of each of the three ability messages.
template <std::uint32_t Id>
struct ResourceAbilityHeadOf : ResourceAbilityHead {
    static constexpr std::uint32_t ID = Id;
};

using ResourceAbilityStartedHead = ResourceAbilityHeadOf<msg::Game_PlayerResourceAbilityStarted>;
using ResourceAbilityUpdateHead = ResourceAbilityHeadOf<msg::Game_PlayerResourceAbilityUpdate>;
using ResourceAbilityEndedHead = ResourceAbilityHeadOf<msg::Game_PlayerResourceAbilityEnded>;

// An ability message: the head, then the ability's own fields (a record of game/shared, or none),
// written from where they are, as makeMessage writes a payload.
template <typename Fields>
tamsic::network::NetworkMessage makeAbilityMessage(std::uint32_t messageId, ResourceAbilityHead head, Fields&& fields)
{
    tamsic::network::NetworkMessage message(messageId);
    RecordWriter writer(message);
    static_cast<void>(head.serialize(writer));
    static_cast<void>(fields.serialize(writer));
    return message;
}

// Reads an ability message's own fields: the head from the start of the message, then the fields,
// which end it. The reader says whether both were whole and valid, and why not.
template <typename Fields>
RecordReader readAbilityFields(const tamsic::network::NetworkMessage& message, Fields& fields)
{
    message.setReadPosition(0);
    RecordReader reader(message);
    ResourceAbilityHead head;
    static_cast<void>(head.serialize(reader));
    static_cast<void>(fields.serialize(reader));
    reader.requireEnd();
    return reader;
}

} // namespace qv
