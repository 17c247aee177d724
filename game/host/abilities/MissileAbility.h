/*
 * Declares the single-missile attack, which adds only its launch and its start message to the
 * flight and damage handling of BaseMissileAbility.
 */
#pragma once

#include "game/host/abilities/BaseMissileAbility.h"

namespace qv {

// One missile at the target's city.
class MissileAbility : public BaseMissileAbility {
public:
    MissileAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId, std::int32_t cost,
        std::uint8_t senderId, std::uint8_t targetId, float travelTime, const MissileParams& params);

    bool start(AbilityList& abilities) override;
    void sendStartedTo(ServerPlayer& player, const AbilityList& abilities) override;
};

} // namespace qv
