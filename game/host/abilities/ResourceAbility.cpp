/*
 * Holds what the abilities have in common: identity, payment, player lookup, and building and
 * sending messages. A derived start typically checks the players, pays through debitResource and
 * then broadcasts a started message; restarts and endings have helpers here too. Players are kept
 * as ids and looked up through the game server each time, so the lookup can give null and callers
 * have to check it.
 */
#include "game/host/abilities/ResourceAbility.h"

#include "engine/network/NetworkMessage.h"
#include "game/shared/AbilityPlayersRecord.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/AbilityTargetRecord.h"
#include "game/shared/AbilityTypes.h"
#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"
#include "game/shared/ResourceAbilityHead.h"
#include "game/shared/TimedAbilityStartedRecord.h"

namespace qv {

// Stores the address of the system without owning it, so the system must outlive the ability.
ResourceAbility::ResourceAbility(ResourceAbilitySystemServer& system, ResourceAbilityType type, std::int32_t instanceId,
    std::uint8_t senderId, std::uint8_t targetId, float duration, ResourceKind resourceKind, std::int32_t cost,
    std::int32_t level)
    : m_instanceId(instanceId), m_system(&system), m_type(type), m_resourceKind(resourceKind), m_senderId(senderId),
      m_targetId(targetId), m_duration(duration), m_cost(cost), m_level(level)
{
}

// Empty by default: an ability that can still be running when a player needs the current state
// overrides this to send it.
void ResourceAbility::sendStartedTo(ServerPlayer&, const AbilityList&) {}

void ResourceAbility::addMissileProgress(std::vector<MissileProgressRecord>&) const {}

AbilityReport ResourceAbility::makeReport() const
{
    AbilityReport report;
    report.type = m_type;
    report.resourceKind = m_resourceKind;
    report.senderId = m_senderId;
    report.targetId = m_targetId;
    // Called after the common fields are set, so an override needs to fill in just its own
    // results, such as count or succeeded.
    fillReport(report);
    return report;
}

void ResourceAbility::fillReport(AbilityReport&) const {}

// Returns the address of the caller's own variable, so the pointer is valid just as long as that
// variable is.
std::uint8_t* ResourceAbility::getSenderId(std::uint8_t& out) const
{
    out = m_senderId;
    return &out;
}

std::uint8_t* ResourceAbility::getTargetId(std::uint8_t& out) const
{
    out = m_targetId;
    return &out;
}

GameServer& ResourceAbility::getServer() const
{
    return m_system->getGameServer();
}

ServerPlayer* ResourceAbility::getSenderPlayer() const
{
    return getServer().getPlayer(m_senderId);
}

ServerPlayer* ResourceAbility::getTargetPlayer() const
{
    return getServer().getPlayer(m_targetId);
}

// Accepts null, so the result of a player lookup can be passed in directly.
bool ResourceAbility::isAlive(const ServerPlayer* player)
{
    return player != nullptr && !player->isDead();
}

bool ResourceAbility::debitResource(ServerPlayer& sender) const
{
    const std::int32_t amount = sender.getResource(m_resourceKind);
    // Two limits apply: the amount must reach the threshold of the ability's level and must also
    // cover the cost. Meeting the threshold does not mean paying it: with 50 held, a cost of 30
    // and a threshold of 40, the sender passes and keeps 20. A refusal leaves the resource
    // untouched.
    if (amount < m_level * RESOURCE_PER_LEVEL || amount < m_cost)
        return false;
    sender.setResource(m_resourceKind, amount - m_cost);
    return true;
}

ResourceAbilityHead ResourceAbility::makeHead() const
{
    return {.type = static_cast<std::uint8_t>(toWire(m_type)),
        .kind = static_cast<std::int8_t>(toWire(m_resourceKind)),
        .instance = m_instanceId};
}

// Builds a message that holds just the head, which tells the receiver the type, the resource kind
// and the instance it concerns.
tamsic::network::NetworkMessage ResourceAbility::makeMessage(std::uint32_t messageId) const
{
    tamsic::network::NetworkMessage message(messageId);
    RecordWriter writer(message);
    static_cast<void>(makeHead().serialize(writer));
    return message;
}

void ResourceAbility::broadcast(const tamsic::network::NetworkMessage& message) const
{
    getServer().send(message, GameServer::SEND_MODE);
}

tamsic::network::NetworkMessage ResourceAbility::makeTimedStarted() const
{
    return makeMessage(msg::Game_PlayerResourceAbilityStarted,
        TimedAbilityStartedRecord{.sender = getSender(), .target = getTarget(), .duration = getDuration()});
}

// Sent by the instance that keeps running, so it carries that one's sender and not the player who
// refreshed it. It holds no duration.
void ResourceAbility::broadcastRestarted() const
{
    broadcast(makeMessage(
        msg::Game_PlayerResourceAbilityUpdate, AbilityPlayersRecord{.sender = getSender(), .target = getTarget()}));
}

void ResourceAbility::broadcastEnded() const
{
    broadcast(makeMessage(msg::Game_PlayerResourceAbilityEnded, AbilityTargetRecord{.target = getTarget()}));
}

void ResourceAbility::sendToTarget(const tamsic::network::NetworkMessage& message) const
{
    // A target who is no longer found is skipped silently.
    if (const ServerPlayer* target = getTargetPlayer())
        sendTo(*target, message);
}

void ResourceAbility::sendTo(const ServerPlayer& player, const tamsic::network::NetworkMessage& message) const
{
    getServer().sendToPlayer(player, message, GameServer::SEND_MODE);
}

} // namespace qv
