/*
 * Adds a one-time break-up to the shared missile visuals: a break-up state starts one clip, and
 * the frame update moves on to a looping idle when that clip ends.
 */
#include "game/client/abilityvisuals/TripleMissileVisualizer.h"

#include "engine/scene/AnimationState.h"
#include "game/shared/ResourceAbilityType.h"

namespace qv {

using tamsic::scene::Playback;

TripleMissileVisualizer::TripleMissileVisualizer(AbilityClientContext& context, MissilePools& pools,
                                                 std::uint8_t senderId, std::uint8_t targetId, std::uint16_t missileId,
                                                 LocalPlayer localPlayer, std::int32_t partIndex)
    : MissileVisualizer(context, pools, ResourceAbilityType::TripleMissile, partIndex, senderId, targetId, missileId,
                        localPlayer),
      m_partIndex(partIndex)
{
}

void TripleMissileVisualizer::applyState(const MissileStateBlock& state, Parts parts)
{
    MissileVisualizer::applyState(state);
    // The flag is set only once the clip really starts, so a break-up state that comes before the
    // model is left for a later one to play.
    if (parts == Parts::Together || m_brokenUp || !getModelSet())
        return;
    m_brokenUp = true;
    playMainClip("breakup", Playback::Once);
}

void TripleMissileVisualizer::update(float dt)
{
    MissileVisualizer::update(dt);
    const auto& clip = getMainAnimation();
    // Any main clip that ends leads here, not the break-up alone.
    if (clip && clip->hasEnded())
        playMainClip("idle2", Playback::Loop);
}

} // namespace qv
