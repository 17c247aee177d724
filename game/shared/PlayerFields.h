#pragma once

#include "game/shared/RecordStream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qv {

class Player;

// One player's record as it travels in the join messages: what every side learns of a player. Max
// shield, the immortal word and the board lock are not carried. Reading refuses a name longer than
// MAX_NAME_UNITS, a globe slot outside 0 to GameNetBase::MAX_PLAYERS - 1 and a number that names no
// city.
struct PlayerFields {
    static constexpr const char* NAME = "player";
    static constexpr std::int32_t MAX_NAME_UNITS = 64;

    std::wstring name;
    std::uint8_t id = 0;
    std::int32_t globeSlot = 0;
    std::int32_t city = 0;
    bool ready = false;
    std::int32_t health = 0;
    std::int32_t shield = 0;
    std::int32_t attack = 0;
    std::int32_t boost = 0;
    std::int32_t defense = 0;
    std::int32_t disrupt = 0;
    bool isHost = false;
    bool isBot = false;
    std::int32_t stateFlags = 0;

    static PlayerFields of(const Player& player);
    // A new player from the record; the setters clamp what it holds.
    std::unique_ptr<Player> makePlayer() const;

    template <RecordStream Stream>
    bool serialize(Stream& stream);
};

} // namespace qv
