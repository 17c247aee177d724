/*
 * Spends a limited number of charges on the attack missiles its target launches. start covers
 * those already in the air, then the abilityStarted signal brings in later ones; both paths go
 * through boost, which takes the charges and remembers the ability's id. update forgets ids with
 * no boosted missile left, ends the ability when charges and ids have both run out, and otherwise
 * reports the remaining charges to the target.
 */
#include "game/host/abilities/MissileBoostAbility.h"

#include "engine/network/NetworkMessage.h"
#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/GameMessages.h"
#include "game/shared/MissileBoostStartedRecord.h"
#include "game/shared/MissileBoostUpdateRecord.h"
#include "game/shared/Player.h"

#include <algorithm>

namespace qv {

MissileBoostAbility::MissileBoostAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId,
    std::uint8_t senderId, std::uint8_t targetId, std::int32_t cost, std::int32_t numBoosts)
    : ResourceAbility(
          system, ResourceAbilityType::MissileBoost, instanceId, senderId, targetId, 0.0f, ResourceKind::Boost, cost, 2),
      m_numBoosts(numBoosts), m_boostsRemaining(numBoosts)
{
}

bool MissileBoostAbility::start(AbilityList& abilities)
{
    ServerPlayer* const sender = getSenderPlayer();
    if (!isAlive(sender) || getTargetPlayer() == nullptr || !debitResource(*sender))
        return false;
    for (const auto& ability : abilities) {
        if (ability->getType() != ResourceAbilityType::MissileBoost || ability->getTarget() != getTarget())
            continue;
        // A second use boosts what is in the air and refills the charges.
        auto& running = static_cast<MissileBoostAbility&>(*ability);
        // The refill is done twice on purpose: the first gives the missiles in the air a full set
        // to draw on, the second makes them free. With 3 boosts per use, 1 left and 2 missiles
        // boosted now, the count goes 1, 3, 1, 3.
        running.m_boostsRemaining = m_numBoosts;
        running.boostMissilesInFlight(abilities);
        running.m_boostsRemaining = m_numBoosts;
        running.m_changed = true;
        return false;
    }
    boostMissilesInFlight(abilities);
    m_systemConnections.push_back(getSystem().abilityStarted.connect(this, &MissileBoostAbility::onAbilityStarted));
    m_systemConnections.push_back(getSystem().abilityEnded.connect(this, &MissileBoostAbility::onAbilityEnded));
    // Sent after the missiles in the air have drawn their charges, so 3 boosts with 2 spent at
    // once are announced as 1.
    sendToTarget(makeMessage(msg::Game_PlayerResourceAbilityStarted,
        MissileBoostStartedRecord{.sender = getSender(), .boosts = m_boostsRemaining}));
    return true;
}

void MissileBoostAbility::boost(ResourceAbility& ability)
{
    // The cast holds because both callers check isAttackMissileType first. If boostMissiles
    // returns (2, 1) with 3 charges left, 1 charge remains and the saved count rises by 1.
    const auto [boosted, saved] = static_cast<BaseMissileAbility&>(ability).boostMissiles(m_boostsRemaining);
    if (boosted > 0)
        m_boostedAbilities.insert(ability.m_instanceId);
    m_boostsRemaining = std::max(m_boostsRemaining - boosted, 0);
    m_boostedMissileCount += saved;
    m_changed = true;
}

void MissileBoostAbility::boostMissilesInFlight(const AbilityList& abilities)
{
    for (const auto& ability : abilities) {
        if (m_boostsRemaining <= 0)
            break;
        if (isAttackMissileType(ability->getType()) && ability->getSender() == getTarget())
            boost(*ability);
    }
}

void MissileBoostAbility::onAbilityStarted(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type)
{
    if (m_boostsRemaining > 0 && isAttackMissileType(type) && ability->getSender() == getTarget())
        boost(*ability);
}

void MissileBoostAbility::onAbilityEnded(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type)
{
    if (isAttackMissileType(type))
        m_boostedAbilities.erase(ability->m_instanceId);
}

bool MissileBoostAbility::update(float, AbilityList& abilities)
{
    if (!isAlive(getTargetPlayer()))
        return false;
    // An id goes when its ability has left the list or when none of its missiles is boosted any
    // more, for example after a defence hit took the boost. Without this a spent boost would wait
    // for the whole attack to end.
    std::erase_if(m_boostedAbilities, [&abilities](std::int32_t id) {
        const auto it = std::find_if(abilities.begin(), abilities.end(),
            [id](const auto& ability) { return ability->m_instanceId == id; });
        return it == abilities.end() || !static_cast<BaseMissileAbility&>(**it).hasBoostedMissile();
    });
    if (m_boostsRemaining <= 0 && m_boostedAbilities.empty())
        return false;
    // Several boosts between two updates are merged into one message with the latest count.
    if (m_changed) {
        sendToTarget(
            makeMessage(msg::Game_PlayerResourceAbilityUpdate, MissileBoostUpdateRecord{.boosts = m_boostsRemaining}));
        m_changed = false;
    }
    return true;
}

void MissileBoostAbility::stop(AbilityList&)
{
    markFinished();
    m_systemConnections.clear();
    sendToTarget(makeMessage(msg::Game_PlayerResourceAbilityEnded));
}

void MissileBoostAbility::fillReport(AbilityReport& report) const
{
    // Reports the second value summed from boostMissiles, not the number of charges spent.
    report.count = m_boostedMissileCount;
}

} // namespace qv
