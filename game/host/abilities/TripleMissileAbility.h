#pragma once

#include "game/host/abilities/BaseMissileAbility.h"

namespace qv {

// Three missiles that fly together and split up on the way. Before the split they are hit, boosted
// and reflected as one; after it a defence takes only the lowest-id one.
class TripleMissileAbility : public BaseMissileAbility {
public:
    static constexpr std::int32_t NUM_MISSILES = 3;

    TripleMissileAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId, std::int32_t cost,
        std::uint8_t senderId, std::uint8_t targetId, float travelTime, const MissileParams& params,
        float splitUpDistance);

    bool start(AbilityList& abilities) override;
    bool update(float seconds, AbilityList& abilities) override;
    void sendStartedTo(ServerPlayer& player, const AbilityList& abilities) override;
    std::pair<std::int32_t, std::int32_t> boostMissiles(std::int32_t count) override;
    bool reflect() override;
    void onMissileDefenseHit() override;
    std::int32_t getReflectableMissile() const override;

    bool hasSplit() const { return m_split; }
    // Missiles neither destroyed nor landed.
    std::int32_t countLiveMissiles() const;

protected:
    void fillMissileUpdate(MissileUpdate& update) const override;

private:
    float m_splitUpDistance;
    bool m_split = false;
};

} // namespace qv
