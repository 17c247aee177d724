/*
 * Tracks how many missiles a black hole has promised to take, still has in the air and has
 * received. Whoever diverts a missile calls swallowMissile at launch and onMissileArrived at the
 * end of its flight; the reserved count decides hasRoom, the in-flight count keeps the ability
 * alive, and the arrived count can end it early as full. The two calls must balance: a triple is
 * booked once as 3 but arrives one missile at a time.
 */
#include "game/host/abilities/BlackHoleAbility.h"

#include "engine/network/NetworkMessage.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"

namespace qv {

BlackHoleAbility::BlackHoleAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId,
    std::uint8_t senderId, std::uint8_t targetId, std::int32_t cost, float duration, std::int32_t capacity)
    : ResourceAbility(
          system, ResourceAbilityType::BlackHole, instanceId, senderId, targetId, duration, ResourceKind::Disrupt, cost, 3),
      m_capacity(capacity)
{
}

bool BlackHoleAbility::start(AbilityList& abilities)
{
    ServerPlayer* const sender = getSenderPlayer();
    if (!isAlive(sender) || !isAlive(getTargetPlayer()) || !debitResource(*sender))
        return false;
    for (const auto& ability : abilities) {
        if (ability->getType() != ResourceAbilityType::BlackHole || ability->getTarget() != getTarget())
            continue;
        auto& running = static_cast<BlackHoleAbility&>(*ability);
        // A second hole on the same target restarts the running one, after the new use has been
        // paid for. Missiles still flying keep their places: with capacity 5, 3 arrived and 2 in
        // flight, reserved drops from 5 to 2 and leaves room for 3.
        running.setElapsed(0.0f);
        running.m_arrived = 0;
        running.m_reserved = running.m_inFlight;
        running.m_full = false;
        running.broadcastRestarted();
        return false;
    }
    broadcast(makeStarted());
    return true;
}

tamsic::network::NetworkMessage BlackHoleAbility::makeStarted() const
{
    return makeTimedStarted();
}

void BlackHoleAbility::swallowMissile(ResourceAbilityType type)
{
    if (type == ResourceAbilityType::TripleMissile) {
        m_inFlight += 3;
        m_reserved += 3;
    } else if (type == ResourceAbilityType::MonsterMissile) {
        // A monster takes the whole capacity whatever was reserved before, so hasRoom turns false;
        // its single arrival fills the hole.
        m_inFlight = m_capacity;
        m_reserved = m_capacity;
    } else {
        ++m_inFlight;
        ++m_reserved;
    }
}

void BlackHoleAbility::onMissileArrived(ResourceAbilityType type)
{
    if (type == ResourceAbilityType::MonsterMissile) {
        m_arrived = m_capacity;
        m_inFlight = 0;
        return;
    }
    ++m_arrived;
    --m_inFlight;
}

bool BlackHoleAbility::update(float seconds, AbilityList&)
{
    addElapsed(seconds);
    if (getElapsed() >= getDuration() && m_inFlight <= 0)
        return false;
    if (m_arrived >= m_capacity && m_inFlight <= 0) {
        m_full = true;
        return false;
    }
    return isAlive(getTargetPlayer());
}

void BlackHoleAbility::stop(AbilityList&)
{
    markFinished();
    broadcastEnded();
}

void BlackHoleAbility::sendStartedTo(ServerPlayer& player, const AbilityList&)
{
    sendTo(player, makeStarted());
}

void BlackHoleAbility::fillReport(AbilityReport& report) const
{
    report.succeeded = m_full;
}

} // namespace qv
