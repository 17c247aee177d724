#pragma once

#include "engine/core/Connection.h"
#include "game/host/abilities/ResourceAbility.h"

namespace qv {

// Jams its target's radar of incoming missiles for a while. It counts a success when the jammed
// player reflects nothing, and when the jammer's own missile lands during the jam.
class RadarJamAbility : public ResourceAbility {
public:
    RadarJamAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId, std::uint8_t senderId,
        std::uint8_t targetId, std::int32_t cost, float duration);

    bool start(AbilityList& abilities) override;
    bool update(float seconds, AbilityList& abilities) override;
    void stop(AbilityList& abilities) override;
    void sendStartedTo(ServerPlayer& player, const AbilityList& abilities) override;

    void onAbilityStarted(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type);
    void onAbilityEnded(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type);
    std::int32_t getSuccessCount() const { return m_successCount; }
    std::int32_t getJamCount() const { return m_successCount; }

protected:
    void fillReport(AbilityReport& report) const override;

private:
    tamsic::network::NetworkMessage makeStarted() const;

    tamsic::util::ConnectionList m_systemConnections;
    std::int32_t m_successCount = 0;
};

} // namespace qv
