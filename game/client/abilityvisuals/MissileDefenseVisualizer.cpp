/*
 * Flies an interceptor along its curve at an even pace, scaled so that it ends where the chased
 * missile will be. The scale is worked out once in launch(), and updatePosition() applies it to
 * the elapsed share of the travel time.
 */
#include "game/client/abilityvisuals/MissileDefenseVisualizer.h"

#include "game/shared/ResourceAbilityType.h"

#include <algorithm>

namespace qv {

MissileDefenseVisualizer::MissileDefenseVisualizer(AbilityClientContext& context, MissilePools& pools,
                                                   std::uint8_t senderId, std::uint8_t targetId,
                                                   std::uint16_t missileId, LocalPlayer localPlayer)
    : MissileVisualizer(context, pools, ResourceAbilityType::MissileDefense, senderId, targetId, missileId, localPlayer)
{
}

void MissileDefenseVisualizer::launch(const MissileStateBlock& state, std::int32_t launcherIsland,
                                      std::int32_t targetIsland, Course course, const Player* launchingPlayer,
                                      const Player* targetPlayer, std::int32_t presetVariant)
{
    MissileVisualizer::launch(state, launcherIsland, targetIsland, course, launchingPlayer, targetPlayer,
                              presetVariant);
    // This full-length scale stays in force when no target was set or the chased missile no longer
    // exists.
    m_progressScale = 1.0f;
    if (const auto chased = m_chased.lock()) {
        const float x = chased->progressAt(getShownState().travelTime);
        // A reversed flight starts at progress 1, so it covers the rest: if the chased missile
        // will be at 0.7, the scale is 0.3 and the flight ends at 1 - 0.3 = 0.7.
        m_progressScale = getShownState().reversed != 0 ? 1.0f - x : x;
    }
    // The target serves one launch; another launch needs setTarget() again to chase something.
    m_chased.reset();
    updatePosition(0.0f);
}

void MissileDefenseVisualizer::updatePosition(float dt)
{
    m_flight.advance(dt, MissileFlight::WhilePaused::Run);
    if (isImpacted())
        return;
    const MissileStateBlock& shown = getShownState();
    // Halfway through the travel time with a scale of 0.7, f is 0.35. The cap keeps a late
    // interceptor at its meeting point instead of flying past it.
    const float f = m_progressScale * std::min(m_flight.getElapsed() / shown.travelTime, 1.0f);
    placeAt(m_flight.curveFractionAt(shown.reversed != 0 ? 1.0f - f : f));
}

} // namespace qv
