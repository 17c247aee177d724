/*
 * Launches a single attack missile whose flight time and damage improve when the sender's city is
 * a Monster Mansion. The constructor applies both changes and remembers how much damage was added,
 * so that zap can later subtract exactly that amount.
 */
#include "game/host/abilities/MonsterMissileAbility.h"

#include "engine/core/MathUtil.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/CityId.h"

#include <algorithm>
#include <cmath>

namespace qv {

MonsterMissileAbility::MonsterMissileAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId,
    std::int32_t cost, std::uint8_t senderId, std::uint8_t targetId, float travelTime, const MissileParams& params,
    float mansionTravelTimeModifier, float mansionDamageModifier)
    : BaseMissileAbility(system, ResourceAbilityType::MonsterMissile, ResourceKind::Attack, instanceId, 3, cost, senderId, targetId,
          travelTime, params),
      m_travelTimeModifier(mansionTravelTimeModifier)
{
    // The player lookup already works here because the base constructor has stored the system and
    // the sender id.
    const ServerPlayer* const sender = getSenderPlayer();
    if (sender == nullptr || !sender->isCity(CityId::MonsterMansion))
        return;
    // Dividing shortens the flight for a modifier above 1: 10 seconds at 1.25 become 8. The
    // modifier must not be zero.
    setDuration(getDuration() / m_travelTimeModifier);
    const std::int32_t damage = tamsic::util::truncateToInt32(std::round(static_cast<float>(getDamage()) * mansionDamageModifier));
    // Keeps the difference after rounding, so subtracting it gives back the exact base: 35 at 1.5
    // is 52.5, rounded to 53, which makes the bonus 18, and 53 - 18 is 35 again.
    m_bonusDamage = damage - getDamage();
    setDamage(damage);
}

bool MonsterMissileAbility::start(AbilityList& abilities)
{
    if (!startAttack(abilities))
        return false;
    launchMissile(0, 0, 1.0f);
    return true;
}

// A player who needs the current state gets one launch message for each missile still held; with
// none left, nothing is sent.
void MonsterMissileAbility::sendStartedTo(ServerPlayer& player, const AbilityList&)
{
    for (const auto& [id, missile] : m_missiles)
        sendMissileLaunchedTo(player, missile);
}

void MonsterMissileAbility::zap()
{
    // The base zap runs first, so the mansion speed set below is the one that stays.
    BaseMissileAbility::zap();
    const ServerPlayer* const sender = getSenderPlayer();
    if (sender == nullptr || !sender->isCity(CityId::MonsterMansion))
        return;
    for (auto& [id, missile] : m_missiles)
        setMissileSpeed(id, m_travelTimeModifier);
    // The bonus goes once: further zaps must not eat into the base damage.
    if (!m_bonusRemoved) {
        m_bonusRemoved = true;
        setDamage(std::max(getDamage() - m_bonusDamage, 0));
    }
}

} // namespace qv
