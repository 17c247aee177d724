/*
 * Runs a timed jam on one player and keeps score of how well it worked. While it runs it listens
 * to the system's signals for abilities that start and end: a reflector of the jammed player that
 * caught nothing, or an attack of the jammer that did damage, adds a success. A second jam on the
 * same target just restarts the clock of the first.
 */
#include "game/host/abilities/RadarJamAbility.h"

#include "engine/core/Log.h"
#include "engine/network/NetworkMessage.h"
#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/abilities/MissileReflectorAbility.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

RadarJamAbility::RadarJamAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId, std::uint8_t senderId,
    std::uint8_t targetId, std::int32_t cost, float duration)
    : ResourceAbility(
          system, ResourceAbilityType::RadarJam, instanceId, senderId, targetId, duration, ResourceKind::Disrupt, cost, 1)
{
}

bool RadarJamAbility::start(AbilityList& abilities)
{
    ServerPlayer* const sender = getSenderPlayer();
    if (!isAlive(sender) || !isAlive(getTargetPlayer()) || !debitResource(*sender))
        return false;
    for (const auto& ability : abilities) {
        if (ability->getType() != ResourceAbilityType::RadarJam || ability->getTarget() != getTarget())
            continue;
        // The running jam keeps its sender, its signal connections and its success count; just its
        // time starts over. The new sender has already paid, and his instance ends here.
        auto& running = static_cast<RadarJamAbility&>(*ability);
        running.setElapsed(0.0f);
        running.broadcastRestarted();
        return false;
    }
    // Connecting comes after the search above, so an instance that merely refreshed another jam
    // does not listen and cannot count the same event twice.
    m_systemConnections.push_back(getSystem().abilityStarted.connect(this, &RadarJamAbility::onAbilityStarted));
    m_systemConnections.push_back(getSystem().abilityEnded.connect(this, &RadarJamAbility::onAbilityEnded));
    broadcast(makeStarted());
    return true;
}

tamsic::network::NetworkMessage RadarJamAbility::makeStarted() const
{
    return makeTimedStarted();
}

bool RadarJamAbility::update(float seconds, AbilityList&)
{
    addElapsed(seconds);
    // Time has to stay strictly below the duration: at 10 of 10 seconds the jam is over. The death
    // or departure of the target ends it early.
    return getElapsed() < getDuration() && isAlive(getTargetPlayer());
}

void RadarJamAbility::stop(AbilityList&)
{
    markFinished();
    // Drops the signal connections before the end is announced, as the handlers belong to a
    // running jam.
    m_systemConnections.clear();
    broadcastEnded();
}

void RadarJamAbility::sendStartedTo(ServerPlayer& player, const AbilityList&)
{
    sendTo(player, makeStarted());
}

void RadarJamAbility::onAbilityStarted(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type)
{
    if (type != ResourceAbilityType::MissileReflector || ability->getSender() != getTarget())
        return;
    // The reflector fills its count inside its own start, so this reading relies on the signal
    // being raised after that has run.
    if (static_cast<MissileReflectorAbility&>(*ability).getReflectedCount() == 0) {
        ++m_successCount;
        log(LogLevel::Debug, "missed reflect!!!");
    }
}

void RadarJamAbility::onAbilityEnded(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type)
{
    if (!isAttackMissileType(type) || ability->getSender() != getSender())
        return;
    // Read when the attack ends, because its damage total is final then. An attack adds one
    // success at most, even if several of its missiles hit.
    if (static_cast<BaseMissileAbility&>(*ability).getDamageDealt() > 0) {
        ++m_successCount;
        log(LogLevel::Debug, "hit with own missile!!!");
    }
}

void RadarJamAbility::fillReport(AbilityReport& report) const
{
    report.count = m_successCount;
}

} // namespace qv
