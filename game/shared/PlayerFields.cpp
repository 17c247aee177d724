/*
 * Turns a Player into a plain record, streams that record, and builds a new Player from it on the
 * other side. Values go in through the Player's own setters, so its clamping applies again. A
 * field added here has to appear in of, makePlayer and serialize alike, or it is lost on the way.
 */
#include "game/shared/PlayerFields.h"

#include "engine/core/SafeText.h"
#include "game/shared/CityId.h"
#include "game/shared/GameNetBase.h"
#include "game/shared/Player.h"
#include "game/shared/RecordStream.h"


namespace qv {

PlayerFields PlayerFields::of(const Player& player)
{
    // Designated initializers must follow the order in which the struct declares its members.
    return {.name = player.getName(),
        .id = player.getId(),
        .globeSlot = player.getGlobeSlot(),
        .city = player.getCity(),
        .ready = player.isReady(),
        .health = player.getHealth(),
        .shield = player.getShield(),
        .attack = player.getResource(ResourceKind::Attack),
        .boost = player.getResource(ResourceKind::Boost),
        .defense = player.getResource(ResourceKind::Defense),
        .disrupt = player.getResource(ResourceKind::Disrupt),
        .isHost = player.isHost(),
        .isBot = player.isBot(),
        .stateFlags = player.getStateFlags()};
}

std::unique_ptr<Player> PlayerFields::makePlayer() const
{
    // The host cleans the names it admits; a host that did not is held to the same rule here.
    auto player = std::make_unique<Player>(tamsic::util::cleanPeerText(name), id, globeSlot,
        isHost ? Player::Seat::Host : Player::Seat::Guest, isBot ? Player::Kind::Bot : Player::Kind::Human);
    player->setCity(city);
    player->setHealth(health);
    // The new player still has the default ceiling of 100, so a shield of 150 in the record
    // becomes 100.
    player->setShield(shield);
    player->setReady(ready);
    // Must come after setHealth: a record with health 0 drops the new player from 100 to 0, which
    // clears the ability and targetable flags. Set last, the record's flags stand as they were
    // sent.
    player->setStateFlags(stateFlags);
    player->setResource(ResourceKind::Attack, attack);
    player->setResource(ResourceKind::Boost, boost);
    player->setResource(ResourceKind::Defense, defense);
    player->setResource(ResourceKind::Disrupt, disrupt);
    return player;
}

template <RecordStream Stream>
bool PlayerFields::serialize(Stream& stream)
{
    stream.field("name", name, MAX_NAME_UNITS);
    stream.field("id", id);
    // The id is streamed earlier, so the refusal texts here and for the city can name the player.
    stream.field("globeSlot", globeSlot, within(0, GameNetBase::MAX_PLAYERS - 1),
        "player ", id, ": globe slot ", globeSlot, " out of range");
    stream.field("city", city, isCityNumber, "player ", id, ": city ", city, " out of range");
    stream.field("ready", ready);
    stream.field("health", health);
    stream.field("shield", shield);
    stream.field("attack", attack);
    stream.field("boost", boost);
    stream.field("defense", defense);
    stream.field("disrupt", disrupt);
    stream.field("host", isHost);
    stream.field("bot", isBot);
    stream.field("stateFlags", stateFlags);
    return stream.isValid();
}

template bool PlayerFields::serialize(RecordWriter&);
template bool PlayerFields::serialize(RecordReader&);
template bool PlayerFields::serialize(RecordDescriber&);

} // namespace qv
