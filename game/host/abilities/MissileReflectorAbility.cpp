/*
 * Turns back the attack missiles aimed at the ability's target, with all the work done inside
 * start. One pass over the running abilities gathers the incoming attacks and cancels interceptors
 * that chase a missile about to turn; a second pass reflects what was gathered. update then
 * returns false at once, which leaves stop just to mark the end.
 */
#include "game/host/abilities/MissileReflectorAbility.h"

#include "engine/network/NetworkMessage.h"
#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/abilities/MissileDefenseAbility.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/shared/ReflectorStartedRecord.h"

#include <vector>

namespace qv {

MissileReflectorAbility::MissileReflectorAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId,
    std::uint8_t senderId, std::uint8_t targetId, std::int32_t cost)
    : ResourceAbility(
          system, ResourceAbilityType::MissileReflector, instanceId, senderId, targetId, 0.0f, ResourceKind::Defense, cost, 3)
{
}

bool MissileReflectorAbility::start(AbilityList& abilities)
{
    ServerPlayer* const sender = getSenderPlayer();
    if (!isAlive(sender) || getTargetPlayer() == nullptr || !debitResource(*sender))
        return false;
    // Reflecting waits until the whole list has been walked, so the armed and boosted checks below
    // see the missiles as they were before reflect changed them.
    std::vector<std::shared_ptr<BaseMissileAbility>> incoming;
    for (const auto& ability : abilities) {
        if (isAttackMissileType(ability->getType()) && ability->getTarget() == getTarget()) {
            incoming.push_back(std::static_pointer_cast<BaseMissileAbility>(ability));
            continue;
        }
        if (ability->getType() != ResourceAbilityType::MissileDefense || ability->getSender() != getTarget())
            continue;
        // The reflector's own interceptor chasing a boosted missile about to be sent back goes.
        auto& interceptor = static_cast<MissileDefenseAbility&>(*ability);
        for (const auto& missiles : incoming) {
            const std::uint16_t id = interceptor.getTargetMissileId();
            // cancel just sets a flag; the interceptor takes its own missile out of the air in its
            // next update. An interceptor without a target is left alone, since its missile id
            // means nothing then.
            if (interceptor.hasTarget() && missiles->isMissileArmed(id) && missiles->isMissileBoosted(id))
                interceptor.cancel();
        }
    }
    // Counts abilities, not single missiles: one whose reflect returns true adds 1, however many
    // missiles it carries. A false result adds nothing.
    for (const auto& missiles : incoming)
        if (missiles->reflect())
            ++m_reflectedCount;
    // The streak grows by one per use, even if several abilities were sent back. A use that
    // reflects nothing is still paid for and still announced, with reflected set to false.
    if (m_reflectedCount > 0)
        sender->incrementDefenseStreak();
    broadcast(makeMessage(msg::Game_PlayerResourceAbilityStarted,
        ReflectorStartedRecord{.sender = getSender(), .reflected = m_reflectedCount > 0}));
    return true;
}

bool MissileReflectorAbility::update(float, AbilityList&)
{
    return false;
}

void MissileReflectorAbility::stop(AbilityList&)
{
    markFinished();
}

void MissileReflectorAbility::fillReport(AbilityReport& report) const
{
    report.count = m_reflectedCount;
}

} // namespace qv
