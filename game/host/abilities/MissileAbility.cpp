/*
 * Starts a plain missile attack: startAttack must succeed before the one missile is launched, and
 * BaseMissileAbility handles the flight and the impact.
 */
#include "game/host/abilities/MissileAbility.h"

#include "game/shared/Player.h"

namespace qv {

MissileAbility::MissileAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId, std::int32_t cost,
    std::uint8_t senderId, std::uint8_t targetId, float travelTime, const MissileParams& params)
    : BaseMissileAbility(
          system, ResourceAbilityType::Missile, ResourceKind::Attack, instanceId, 1, cost, senderId, targetId, travelTime, params)
{
}

bool MissileAbility::start(AbilityList& abilities)
{
    if (!startAttack(abilities))
        return false;
    launchMissile(0, 0, 1.0f);
    return true;
}

void MissileAbility::sendStartedTo(ServerPlayer& player, const AbilityList&)
{
    // Sends the launch of whatever m_missiles holds now, so with no missile left the player gets
    // nothing.
    for (const auto& [id, missile] : m_missiles)
        sendMissileLaunchedTo(player, missile);
}

} // namespace qv
