#pragma once

#include "engine/core/Connection.h"
#include "game/host/abilities/ResourceAbility.h"

#include <set>

namespace qv {

// Boosts its owner's next missiles (and those in the air): a boosted missile flies slower and takes
// one more defence hit. It runs until no boost is left and none of its boosted missiles still flies.
class MissileBoostAbility : public ResourceAbility {
public:
    MissileBoostAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId, std::uint8_t senderId,
        std::uint8_t targetId, std::int32_t cost, std::int32_t numBoosts);

    bool start(AbilityList& abilities) override;
    bool update(float seconds, AbilityList& abilities) override;
    void stop(AbilityList& abilities) override;

    void onAbilityStarted(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type);
    void onAbilityEnded(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type);

    std::int32_t getBoostsRemaining() const { return m_boostsRemaining; }
    std::int32_t getSavedCount() const { return m_boostedMissileCount; }

protected:
    void fillReport(AbilityReport& report) const override;

private:
    void boostMissilesInFlight(const AbilityList& abilities);
    void boost(ResourceAbility& ability);

    tamsic::util::ConnectionList m_systemConnections;
    std::int32_t m_numBoosts;
    std::int32_t m_boostsRemaining;
    bool m_changed = false;
    std::int32_t m_boostedMissileCount = 0;
    std::set<std::int32_t> m_boostedAbilities;
};

} // namespace qv
