#pragma once

#include "game/host/abilities/ResourceAbility.h"

namespace qv {

// Charges for its user: each missile he launches uses one to become a perfect hit, each missile that
// hits him uses one to soften the damage. It runs for its duration or until the charges are gone.
class PowerUpAbility : public ResourceAbility {
public:
    PowerUpAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId, std::uint8_t senderId,
        std::uint8_t targetId, float duration, std::int32_t cost, std::int32_t numUses, float defenseFactor);

    bool start(AbilityList& abilities) override;
    bool update(float seconds, AbilityList& abilities) override;
    void stop(AbilityList& abilities) override;
    void sendStartedTo(ServerPlayer& player, const AbilityList& abilities) override;

    // True when a charge was left and is now used.
    bool useAttackCharge();
    // The defence factor when a charge was left and is now used, else 1.
    float useDefenseCharge();
    std::int32_t getChargesLeft() const { return m_chargesLeft; }
    std::int32_t getUsedCharges() const { return m_usedCharges; }
    std::int32_t getRefreshCount() const { return m_refreshCount; }

protected:
    void fillReport(AbilityReport& report) const override;

private:
    tamsic::network::NetworkMessage makeStarted() const;

    std::int32_t m_numUses;
    std::int32_t m_chargesLeft;
    std::int32_t m_usedCharges = 0;
    float m_defenseFactor;
    std::int32_t m_refreshCount = 0;
};

} // namespace qv
