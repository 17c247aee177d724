#pragma once

#include "game/host/abilities/BaseMissileAbility.h"

namespace qv {

// One heavy missile that needs more defence hits. From a Monster Mansion it flies faster and hits
// harder; a zap takes that bonus damage away once.
class MonsterMissileAbility : public BaseMissileAbility {
public:
    MonsterMissileAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId, std::int32_t cost,
        std::uint8_t senderId, std::uint8_t targetId, float travelTime, const MissileParams& params,
        float mansionTravelTimeModifier, float mansionDamageModifier);

    bool start(AbilityList& abilities) override;
    void sendStartedTo(ServerPlayer& player, const AbilityList& abilities) override;
    void zap() override;

    std::int32_t getBonusDamage() const { return m_bonusDamage; }

private:
    float m_travelTimeModifier;
    std::int32_t m_bonusDamage = 0;
    bool m_bonusRemoved = false;
};

} // namespace qv
