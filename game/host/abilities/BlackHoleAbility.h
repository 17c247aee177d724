#pragma once

#include "game/host/abilities/ResourceAbility.h"

namespace qv {

// Swallows the missiles its target launches while it has room: they fly a short flight and do no
// damage. It waits for swallowed missiles still flying before it ends.
class BlackHoleAbility : public ResourceAbility {
public:
    BlackHoleAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId, std::uint8_t senderId,
        std::uint8_t targetId, std::int32_t cost, float duration, std::int32_t capacity);

    bool start(AbilityList& abilities) override;
    bool update(float seconds, AbilityList& abilities) override;
    void stop(AbilityList& abilities) override;
    void sendStartedTo(ServerPlayer& player, const AbilityList& abilities) override;

    bool hasRoom() const { return m_reserved < m_capacity; }
    void swallowMissile(ResourceAbilityType type);
    void onMissileArrived(ResourceAbilityType type);
    bool isFull() const { return m_full; }
    std::int32_t getInFlight() const { return m_inFlight; }
    std::int32_t getReserved() const { return m_reserved; }
    std::int32_t getArrived() const { return m_arrived; }
    std::int32_t getCapacity() const { return m_capacity; }

protected:
    void fillReport(AbilityReport& report) const override;

private:
    tamsic::network::NetworkMessage makeStarted() const;

    std::int32_t m_inFlight = 0;
    std::int32_t m_reserved = 0;
    std::int32_t m_arrived = 0;
    std::int32_t m_capacity;
    bool m_full = false;
};

} // namespace qv
