#pragma once

#include "engine/network/NetworkMessage.h"
#include "game/shared/GameSettingsRecord.h"
#include "game/shared/Player.h"
#include "game/shared/PlayerFields.h"
#include "game/shared/RecordStream.h"

#include <memory>

namespace testsupport {

// A player's record written into a message, as the host's join messages carry it.
inline void writePlayer(const qv::Player& player, tamsic::network::NetworkMessage& message)
{
    qv::RecordWriter writer(message);
    static_cast<void>(qv::PlayerFields::of(player).serialize(writer));
}

// A player from the record at the message's read position, whether the record was whole or not: the
// fields it lacks read as zeros.
inline std::unique_ptr<qv::Player> readPlayer(const tamsic::network::NetworkMessage& message)
{
    qv::PlayerFields fields;
    qv::RecordReader reader(message);
    static_cast<void>(fields.serialize(reader));
    return fields.makePlayer();
}

// The record at the message's start as a client takes it: none when it is cut short or refused.
inline std::unique_ptr<qv::Player> readCheckedPlayer(const tamsic::network::NetworkMessage& message)
{
    message.setReadPosition(0);
    qv::PlayerFields fields;
    qv::RecordReader reader(message);
    return fields.serialize(reader) ? fields.makePlayer() : nullptr;
}

// The game settings written into a message, as a join's acceptance starts.
inline void writeGameSettings(qv::GameSettingsRecord settings, tamsic::network::NetworkMessage& message)
{
    qv::RecordWriter writer(message);
    static_cast<void>(settings.serialize(writer));
}

} // namespace testsupport
