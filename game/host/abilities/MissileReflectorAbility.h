#pragma once

#include "game/host/abilities/ResourceAbility.h"

namespace qv {

// Sends back every missile aimed at its user that is inside its reflect window, at once; it ends
// silently at the next tick.
class MissileReflectorAbility : public ResourceAbility {
public:
    MissileReflectorAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId, std::uint8_t senderId,
        std::uint8_t targetId, std::int32_t cost);

    bool start(AbilityList& abilities) override;
    bool update(float seconds, AbilityList& abilities) override;
    void stop(AbilityList& abilities) override;

    std::int32_t getReflectedCount() const { return m_reflectedCount; }

protected:
    void fillReport(AbilityReport& report) const override;

private:
    std::int32_t m_reflectedCount = 0;
};

} // namespace qv
