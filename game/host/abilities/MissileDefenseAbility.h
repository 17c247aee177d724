#pragma once

#include "game/host/abilities/BaseMissileAbility.h"

namespace qv {

// One interceptor launched at the incoming missile closest to impact; with nothing to chase it flies
// a short crashed flight. It never damages anyone.
class MissileDefenseAbility : public BaseMissileAbility {
public:
    MissileDefenseAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId, std::uint8_t senderId,
        std::uint8_t targetId, std::int32_t cost, float travelTime, float crashedTravelTime);

    bool start(AbilityList& abilities) override;
    bool update(float seconds, AbilityList& abilities) override;
    void onMissileImpact(MissileState& missile, AbilityList& abilities) override;

    bool hasShotDownMissile() const { return m_shotDown; }
    std::uint16_t getTargetMissileId() const { return m_targetMissileId; }
    std::int32_t getTargetAbilityId() const { return m_targetAbilityId; }
    bool hasTarget() const { return m_hasTarget; }
    // A reflector sent the chased missile back.
    void cancel() { m_cancelled = true; }

protected:
    void fillMissileUpdate(MissileUpdate& update) const override;
    void fillReport(AbilityReport& report) const override;

private:
    std::shared_ptr<BaseMissileAbility> findTargetAbility(const AbilityList& abilities) const;

    std::int32_t m_targetAbilityId = -1;
    std::uint16_t m_targetMissileId = 0xFFFF;
    float m_crashedTravelTime;
    bool m_cancelled = false;
    bool m_hasTarget = false;
    bool m_shotDown = false;
};

} // namespace qv
