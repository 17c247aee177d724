/*
 * Applies a zap to each attack missile ability heading for the sender, then ends on the following
 * tick. start does all the work and the counting, update returns false at once, and stop announces
 * the end to the clients.
 */
#include "game/host/abilities/MissileZapperAbility.h"

#include "engine/network/NetworkMessage.h"
#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/shared/TimedAbilityStartedRecord.h"

namespace qv {

MissileZapperAbility::MissileZapperAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId,
    std::uint8_t senderId, std::uint8_t targetId, std::int32_t cost)
    : ResourceAbility(
          system, ResourceAbilityType::MissileZapper, instanceId, senderId, targetId, 0.0f, ResourceKind::Defense, cost, 2)
{
}

bool MissileZapperAbility::start(AbilityList& abilities)
{
    ServerPlayer* const sender = getSenderPlayer();
    if (!isAlive(sender) || getTargetPlayer() == nullptr || !debitResource(*sender))
        return false;
    for (const auto& ability : abilities) {
        // Compares with the sender, not with this ability's own target as the reflector does: the
        // user clears the missiles coming at himself.
        if (!isAttackMissileType(ability->getType()) || ability->getTarget() != getSender())
            continue;
        // zap is virtual, so a missile type can add its own reaction, as MonsterMissileAbility
        // does to drop its damage bonus.
        static_cast<BaseMissileAbility&>(*ability).zap();
        // Goes up once per ability, so one that carries several missiles still counts as 1 in the
        // report.
        ++m_zappedCount;
    }
    if (m_zappedCount > 0)
        sender->incrementDefenseStreak();
    // A zap acts at once: its start carries no duration.
    broadcast(makeMessage(msg::Game_PlayerResourceAbilityStarted,
        TimedAbilityStartedRecord{.sender = getSender(), .target = getTarget(), .duration = 0.0f}));
    return true;
}

bool MissileZapperAbility::update(float, AbilityList&)
{
    return false;
}

// Sends an ended message, which the reflector's stop does not do.
void MissileZapperAbility::stop(AbilityList&)
{
    markFinished();
    broadcastEnded();
}

void MissileZapperAbility::fillReport(AbilityReport& report) const
{
    report.count = m_zappedCount;
}

} // namespace qv
