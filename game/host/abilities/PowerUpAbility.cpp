/*
 * Gives a player a limited stock of charges for attack and defence, which runs out by time or by
 * use. start either opens a new power-up or refills the one already running for the same target,
 * so two do not run side by side. Missile code draws charges through the two use methods, and
 * update notices on the next tick when none are left.
 */
#include "game/host/abilities/PowerUpAbility.h"

#include "engine/network/NetworkMessage.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"

namespace qv {

PowerUpAbility::PowerUpAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId, std::uint8_t senderId,
    std::uint8_t targetId, float duration, std::int32_t cost, std::int32_t numUses, float defenseFactor)
    : ResourceAbility(system, ResourceAbilityType::PowerUp, instanceId, senderId, targetId, duration, ResourceKind::Boost, cost, 3),
      m_numUses(numUses), m_chargesLeft(numUses), m_defenseFactor(defenseFactor)
{
}

bool PowerUpAbility::start(AbilityList& abilities)
{
    ServerPlayer* const sender = getSenderPlayer();
    if (!isAlive(sender) || getTargetPlayer() == nullptr || !debitResource(*sender))
        return false;
    for (const auto& ability : abilities) {
        // The search expects this new ability not to be in the list yet, or it would find itself
        // and refresh itself.
        if (ability->getType() != ResourceAbilityType::PowerUp || ability->getTarget() != getTarget())
            continue;
        auto& running = static_cast<PowerUpAbility&>(*ability);
        running.setElapsed(0.0f);
        ++running.m_refreshCount;
        // Refills to the running ability's own number of uses and does not add to what is left:
        // with 3 uses and 1 left it goes back to 3, not 4. m_usedCharges is kept and goes on
        // counting across refreshes.
        running.m_chargesLeft = running.m_numUses;
        running.broadcastRestarted();
        // The cost has been paid by now. False just means that this second instance does not run,
        // as the first one took over its effect.
        return false;
    }
    broadcast(makeStarted());
    return true;
}

tamsic::network::NetworkMessage PowerUpAbility::makeStarted() const
{
    return makeTimedStarted();
}

bool PowerUpAbility::update(float seconds, AbilityList&)
{
    if (!isAlive(getTargetPlayer()))
        return false;
    addElapsed(seconds);
    // Both limits must hold. A charge spent between ticks therefore ends the ability here, not
    // inside the use methods.
    return getElapsed() < getDuration() && m_chargesLeft > 0;
}

void PowerUpAbility::stop(AbilityList&)
{
    markFinished();
    broadcastEnded();
}

void PowerUpAbility::sendStartedTo(ServerPlayer& player, const AbilityList&)
{
    sendTo(player, makeStarted());
}

bool PowerUpAbility::useAttackCharge()
{
    if (m_chargesLeft <= 0)
        return false;
    --m_chargesLeft;
    ++m_usedCharges;
    return true;
}

float PowerUpAbility::useDefenseCharge()
{
    // A result of 1 leaves the damage as it is when used as a multiplier, so the caller needs no
    // separate test for an empty stock.
    if (m_chargesLeft <= 0)
        return 1.0f;
    --m_chargesLeft;
    ++m_usedCharges;
    return m_defenseFactor;
}

void PowerUpAbility::fillReport(AbilityReport& report) const
{
    report.count = m_refreshCount;
}

} // namespace qv
