/*
 * Sends one interceptor after the attack missile that has the least time left before it reaches
 * the defended player. start picks that missile and keeps the ids of its ability and of the
 * missile itself; later ticks look the ability up by id, and onMissileImpact passes the hit on to
 * it. The ability's target changes on the way: it begins as the defended player and becomes the
 * sender of the chased missile, so code that runs after start must not read it as the player under
 * protection.
 */
#include "game/host/abilities/MissileDefenseAbility.h"

#include "engine/network/NetworkMessage.h"
#include "game/host/abilities/TripleMissileAbility.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/AbilityPlayersRecord.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"

#include <algorithm>
#include <vector>

namespace qv {

MissileDefenseAbility::MissileDefenseAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId,
    std::uint8_t senderId, std::uint8_t targetId, std::int32_t cost, float travelTime, float crashedTravelTime)
    : BaseMissileAbility(system, ResourceAbilityType::MissileDefense, ResourceKind::Defense, instanceId, 1, cost, senderId,
          targetId, travelTime, MissileParams{}),
      m_crashedTravelTime(crashedTravelTime)
{
}

bool MissileDefenseAbility::start(AbilityList& abilities)
{
    // The debit comes last in the condition, so a dead or absent player costs the sender nothing.
    ServerPlayer* const sender = getSenderPlayer();
    if (!isAlive(sender) || !isAlive(getTargetPlayer()) || !debitResource(*sender))
        return false;
    struct Candidate {
        std::shared_ptr<BaseMissileAbility> ability;
        std::uint16_t missileId;
        float remaining;
    };
    std::vector<Candidate> candidates;
    for (const auto& ability : abilities) {
        if (!isAttackMissileType(ability->getType()) || ability->getTarget() != getTarget())
            continue;
        auto missiles = std::static_pointer_cast<BaseMissileAbility>(ability);
        const std::int32_t id = missiles->getReflectableMissile();
        // A negative id means this ability has no missile to chase now. The test must come before
        // the cast: -1 would turn into 65535, the same value m_targetMissileId holds when unset.
        if (id < 0)
            continue;
        const auto missileId = static_cast<std::uint16_t>(id);
        candidates.push_back({missiles, missileId, missiles->getRemainingTime(missileId)});
    }
    // Taken before setTarget below replaces the target, because the start message must still name
    // the defended player.
    const std::uint8_t defender = getTarget();
    std::uint8_t reversed = 0;
    std::uint8_t withoutTarget = 1;
    float curveScale = 1.0f;
    if (candidates.empty()) {
        setDuration(m_crashedTravelTime);
    } else {
        // With remaining times 2.5, 1.0 and 1.0 the first of the two 1.0 entries is chased: the
        // stable sort keeps list order between equals.
        std::stable_sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.remaining < b.remaining; });
        const Candidate& chased = candidates.front();
        m_targetAbilityId = chased.ability->m_instanceId;
        m_targetMissileId = chased.missileId;
        chased.ability->weakenMissile(chased.missileId);
        setTarget(chased.ability->getSender());
        m_hasTarget = true;
        sender->incrementDefenseStreak();
        // The interceptor takes the opposite direction flag to the missile it meets: a missile on
        // its normal way gives 1, one already reversed gives 0.
        reversed = chased.ability->isMissileReversed(chased.missileId) ? 0 : 1;
        withoutTarget = 0;
        curveScale = 0.0f;
    }
    broadcast(makeMessage(
        msg::Game_PlayerResourceAbilityStarted, AbilityPlayersRecord{.sender = defender, .target = defender}));
    launchMissile(reversed, withoutTarget, curveScale);
    return true;
}

// Searches by id on every call instead of holding a pointer, so a null result tells the callers
// that the chased ability has left the list.
std::shared_ptr<BaseMissileAbility> MissileDefenseAbility::findTargetAbility(const AbilityList& abilities) const
{
    for (const auto& ability : abilities)
        if (ability->m_instanceId == m_targetAbilityId && isAttackMissileType(ability->getType()))
            return std::static_pointer_cast<BaseMissileAbility>(ability);
    return nullptr;
}

bool MissileDefenseAbility::update(float seconds, AbilityList& abilities)
{
    if (getSenderPlayer() == nullptr || getTargetPlayer() == nullptr)
        return false;
    if (m_missiles.empty())
        return BaseMissileAbility::update(seconds, abilities);
    addElapsed(seconds);
    // Ends the flight early when the chased ability is gone or a reflector cancelled the chase.
    // Clients are told of each removed missile before the list is cleared, since the messages are
    // built from its entries. A flight without a target is not cut short by the lookup.
    if ((m_hasTarget && findTargetAbility(abilities) == nullptr) || m_cancelled) {
        for (const auto& [id, missile] : m_missiles)
            sendMissileRemoved(missile);
        m_missiles.clear();
        return false;
    }
    return BaseMissileAbility::update(seconds, abilities);
}

void MissileDefenseAbility::onMissileImpact(MissileState&, AbilityList& abilities)
{
    if (!m_hasTarget)
        return;
    const auto target = findTargetAbility(abilities);
    if (target == nullptr) {
        // Forgets the target, so that later ticks stop searching for it and missile updates no
        // longer name a chased missile.
        m_hasTarget = false;
        return;
    }
    if (target->getType() == ResourceAbilityType::TripleMissile) {
        auto& triple = static_cast<TripleMissileAbility&>(*target);
        // Counts live missiles on both sides of the hit: 1 before and 0 after sets m_shotDown,
        // while 2 before and 1 after leaves it false, as does a salvo that was already empty.
        const std::int32_t before = triple.countLiveMissiles();
        triple.onMissileDefenseHit();
        m_shotDown = before > 0 && triple.countLiveMissiles() == 0;
        return;
    }
    target->onMissileDefenseHit();
}

void MissileDefenseAbility::fillMissileUpdate(MissileUpdate& update) const
{
    update.chasedMissileId = m_hasTarget ? m_targetMissileId : MissileUpdate::NO_CHASED_MISSILE;
}

void MissileDefenseAbility::fillReport(AbilityReport& report) const
{
    BaseMissileAbility::fillReport(report);
    report.succeeded = m_shotDown;
}

} // namespace qv
