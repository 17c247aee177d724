/*
 * Runs an attack of three missiles launched together that part once a set fraction of the flight
 * is over. Until then the first missile in the map stands for the group in the split test and in
 * the choice of a reflectable one, and defence hits go to all three. m_split is the shared switch:
 * update sets it once, the defence and reflection queries branch on it, and fillMissileUpdate
 * copies it into the outgoing update.
 */
#include "game/host/abilities/TripleMissileAbility.h"

#include "engine/network/NetworkMessage.h"
#include "game/shared/Player.h"

namespace qv {

TripleMissileAbility::TripleMissileAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId,
    std::int32_t cost, std::uint8_t senderId, std::uint8_t targetId, float travelTime, const MissileParams& params,
    float splitUpDistance)
    : BaseMissileAbility(system, ResourceAbilityType::TripleMissile, ResourceKind::Attack, instanceId, 2, cost, senderId, targetId,
          travelTime, params),
      m_splitUpDistance(splitUpDistance)
{
}

bool TripleMissileAbility::start(AbilityList& abilities)
{
    if (!startAttack(abilities))
        return false;
    for (std::int32_t i = 0; i < NUM_MISSILES; ++i)
        launchMissile(0, 0, 1.0f);
    return true;
}

bool TripleMissileAbility::update(float seconds, AbilityList& abilities)
{
    // The split happens once, as nothing here clears m_split. The ratio is the flown fraction:
    // with a split distance of 0.6 and a travel time of 5, it comes at elapsed 3.
    if (!m_split && !isSwallowed() && !m_missiles.empty()) {
        const MissileStateBlock& first = m_missiles.begin()->second.state;
        if (first.elapsed / first.travelTime >= m_splitUpDistance) {
            // Set before the sends, so that an update filled by fillMissileUpdate already carries
            // the break-up.
            m_split = true;
            for (auto& [id, missile] : m_missiles)
                sendMissileChanged(missile, Resend::Always);
        }
    }
    return BaseMissileAbility::update(seconds, abilities);
}

void TripleMissileAbility::sendStartedTo(ServerPlayer& player, const AbilityList&)
{
    for (const auto& [id, missile] : m_missiles)
        sendMissileLaunchedTo(player, missile);
}

std::pair<std::int32_t, std::int32_t> TripleMissileAbility::boostMissiles(std::int32_t)
{
    std::pair<std::int32_t, std::int32_t> result{0, 0};
    for (auto& [id, missile] : m_missiles) {
        // Missiles boosted earlier are passed over, so a second call finds nothing to do and gives
        // {0, 0}. The count argument is ignored, and three boosted missiles still report 1.
        if (missile.state.boosted != 0)
            continue;
        boostMissile(id);
        result.first = 1;
        if (missile.strength == getHitsAllowed())
            result.second = 1;
    }
    return result;
}

bool TripleMissileAbility::reflect()
{
    if (getSenderPlayer() == nullptr || getTargetPlayer() == nullptr || m_missiles.empty())
        return false;
    bool reflected = false;
    // The call stands left of the || so that it runs for the remaining missiles too; the other way
    // round, the first success would skip them.
    for (auto& [id, missile] : m_missiles)
        reflected = reflectMissile(id, Reflection::IfReflectable) || reflected;
    if (!reflected)
        return false;
    // Must come before the swap, while getTarget() still names the player who reflected.
    applyReflectorCityRule(getTarget());
    swapSenderAndTarget();
    return true;
}

void TripleMissileAbility::onMissileDefenseHit()
{
    if (m_missiles.empty())
        return;
    if (m_split) {
        defenseHit(m_missiles.begin()->second);
        return;
    }
    for (auto& [id, missile] : m_missiles)
        defenseHit(missile);
}

std::int32_t TripleMissileAbility::getReflectableMissile() const
{
    if (m_missiles.empty() || isSwallowed())
        return -1;
    // Before the split the first missile alone decides: without strength the answer is -1, even if
    // another has some left.
    if (!m_split) {
        const MissileState& first = m_missiles.begin()->second;
        return first.strength > 0 ? first.id : -1;
    }
    for (const auto& [id, missile] : m_missiles)
        if (missile.strength > 0)
            return id;
    return -1;
}

std::int32_t TripleMissileAbility::countLiveMissiles() const
{
    std::int32_t live = 0;
    for (const auto& [id, missile] : m_missiles)
        if (missile.impact.destroyed == 0)
            ++live;
    return live;
}

void TripleMissileAbility::fillMissileUpdate(MissileUpdate& update) const
{
    update.breakup = m_split;
}

} // namespace qv
