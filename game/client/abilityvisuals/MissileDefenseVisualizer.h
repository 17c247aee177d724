#pragma once

#include "game/client/abilityvisuals/MissileVisualizer.h"

#include <memory>

namespace qv {

// An interceptor on screen. With a missile to chase it flies that missile's curve (backwards when it
// comes from the defender) and arrives, at the end of its travel time, where the chased missile will
// be then; without one it flies one of the interceptors' own curves. Its clock runs on while paused.
class MissileDefenseVisualizer : public MissileVisualizer {
public:
    MissileDefenseVisualizer(AbilityClientContext& context, MissilePools& pools, std::uint8_t senderId,
                             std::uint8_t targetId, std::uint16_t missileId, LocalPlayer localPlayer);

    void launch(const MissileStateBlock& state, std::int32_t launcherIsland, std::int32_t targetIsland, Course course,
                const Player* launchingPlayer, const Player* targetPlayer, std::int32_t presetVariant) override;

    // The missile it chases, read only while it launches.
    void setTarget(std::weak_ptr<const MissileVisualizer> chased) { m_chased = std::move(chased); }
    float getProgressScale() const { return m_progressScale; }

protected:
    void updatePosition(float dt) override;

private:
    std::weak_ptr<const MissileVisualizer> m_chased;
    float m_progressScale = 1.0f;
};

} // namespace qv
