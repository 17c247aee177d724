#pragma once

#include "game/host/abilities/ResourceAbility.h"

namespace qv {

// Slows down and unboosts every missile heading for its user, at once; it ends at the next tick.
class MissileZapperAbility : public ResourceAbility {
public:
    MissileZapperAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId, std::uint8_t senderId,
        std::uint8_t targetId, std::int32_t cost);

    bool start(AbilityList& abilities) override;
    bool update(float seconds, AbilityList& abilities) override;
    void stop(AbilityList& abilities) override;

    std::int32_t getZappedCount() const { return m_zappedCount; }

protected:
    void fillReport(AbilityReport& report) const override;

private:
    std::int32_t m_zappedCount = 0;
};

} // namespace qv
