#pragma once

#include "engine/media/SoundEvent.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Playback.h"
#include "game/shared/MissileState.h"
#include "game/client/abilityvisuals/MissileFlight.h"
#include "game/client/abilityvisuals/MissileModelSet.h"
#include "game/client/abilityvisuals/MissilePools.h"

#include <cstdint>
#include <memory>

namespace tamsic::scene {
class AnimationState;
class Entity;
class ModelMesh;
} // namespace tamsic::scene

namespace qv {

class AbilityClientContext;
class Player;
class Spline;

// One missile on screen: a pooled model set flying along its attack curve from the launching city to
// the target city, showing the states the host sends (shield, zaps, defence hits, reflection, perfect
// hit), exploding at impact and done 2.5 seconds later, when its set can go back to the pool.
class MissileVisualizer {
public:
    static constexpr float DONE_AFTER_IMPACT = 2.5f;

    // Whether the local player launched the missile or is its target: such a missile sounds near.
    enum class LocalPlayer : std::uint8_t { Uninvolved, Involved };
    // Where the missile flies: to its target's city, or into a black hole that swallowed it.
    enum class Course : std::uint8_t { ToTarget, IntoBlackHole };

    // The visual takes its set from the pools, which outlive it.
    MissileVisualizer(AbilityClientContext& context, MissilePools& pools, ResourceAbilityType type, std::uint8_t senderId,
                      std::uint8_t targetId, std::uint16_t missileId, LocalPlayer localPlayer);
    virtual ~MissileVisualizer();

    MissileVisualizer(const MissileVisualizer&) = delete;
    MissileVisualizer& operator=(const MissileVisualizer&) = delete;

    // Takes a model set and a flight curve and starts the flight; std::runtime_error when there is no
    // set or no curve, with the set back in its pool. A variant of -1 picks a curve at random.
    virtual void launch(const MissileStateBlock& state, std::int32_t launcherIsland, std::int32_t targetIsland,
                        Course course, const Player* launchingPlayer, const Player* targetPlayer,
                        std::int32_t presetVariant);
    virtual void applyState(const MissileStateBlock& state);
    void impact(const MissileImpactRecord& impact);

    virtual void update(float dt);
    virtual void render(float elapsed, float alpha, const tamsic::util::Matrix4& view, const tamsic::util::Matrix4& projection);
    // Once per fixed step before update, so that frames can blend between steps.
    void preUpdate();
    // Silences everything and gives the set back; the visual shows nothing after.
    void returnToPool();

    // The progress 0..1 along the flight after t more seconds.
    virtual float progressAt(float t) const;

    ResourceAbilityType getType() const { return m_type; }
    std::uint16_t getMissileId() const { return m_missileId; }
    std::uint8_t getSenderId() const { return m_senderId; }
    std::uint8_t getTargetId() const { return m_targetId; }
    std::int32_t getCurveVariant() const { return m_curveVariant; }
    bool isDone() const { return m_done; }
    bool isImpacted() const { return m_impacted; }
    void setJammedDisplay(bool jammed) { m_jammedDisplay = jammed; }
    bool isJammedDisplay() const { return m_jammedDisplay; }
    const MissileStateBlock& getShownState() const { return m_shown; }
    const std::shared_ptr<MissileModelSet>& getModelSet() const { return m_set.item(); }
    const MissileFlight& getFlight() const { return m_flight; }
    const std::shared_ptr<Spline>& getSpline() const { return m_spline; }
    const std::shared_ptr<tamsic::scene::AnimationState>& getMainAnimation() const { return m_mainAnimation; }
    // Where the missile stands now, in the world.
    tamsic::util::Vector3 getWorldPosition() const;
    // The darkening its meshes are drawn with now.
    float getDarkenAmount() const;

protected:
    // A part of a missile that has one model set per part.
    MissileVisualizer(AbilityClientContext& context, MissilePools& pools, ResourceAbilityType type, std::int32_t part,
                      std::uint8_t senderId, std::uint8_t targetId, std::uint16_t missileId, LocalPlayer localPlayer);

    virtual void updatePosition(float dt);
    // Places and turns the main model at that fraction of the flight curve's length.
    void placeAt(float curveFraction);
    // Plays the clip on the main model alone, from its start.
    void playMainClip(const char* name, tamsic::scene::Playback playback);

    AbilityClientContext& m_context;
    MissilePools& m_pools;
    MissileFlight m_flight;
    MissilePools::Lease m_set;

private:
    void chooseFlightCurve(const MissileStateBlock& state, std::int32_t launcherIsland, std::int32_t targetIsland,
                           const Player* launchingPlayer, const Player* targetPlayer);
    void startFlightSound();
    void showChanges(const MissileStateBlock& state);
    void onMeshRender(const std::shared_ptr<tamsic::scene::Entity>& entity,
                      const std::shared_ptr<tamsic::scene::ModelMesh>& mesh) const;
    void onShieldSpawn();
    void onShieldDestroyed();
    void onZapped();
    void onDefenseHit();
    void onReflected();
    void useExhaust(const std::shared_ptr<tamsic::particles::ParticleSystemEntity>& exhaust);
    void playAtMissile(const char* path) const;
    void updateSoundPlace(const tamsic::media::SoundEvent& event) const;
    bool startsUpgraded() const;

    ResourceAbilityType m_type;
    std::int32_t m_part;
    std::uint8_t m_senderId;
    std::uint8_t m_targetId;
    std::uint16_t m_missileId;
    bool m_involvesLocalPlayer;
    MissileStateBlock m_shown;
    std::shared_ptr<tamsic::scene::Entity> m_root;
    std::shared_ptr<tamsic::particles::ParticleSystemEntity> m_exhaust;
    std::shared_ptr<tamsic::scene::AnimationState> m_mainAnimation;
    std::shared_ptr<tamsic::scene::AnimationState> m_shieldAnimation;
    std::shared_ptr<tamsic::scene::AnimationState> m_flashes;
    tamsic::media::SoundEvent m_flightSound;
    std::shared_ptr<Spline> m_spline;
    std::int32_t m_curveVariant = -1;
    float m_curveStart = 0.0f;
    float m_curveEnd = 1.0f;
    std::int32_t m_launcherCity = -1;
    float m_impactCountdown = -1.0f;
    bool m_swallowed = false;
    bool m_jammedDisplay = false;
    bool m_impacted = false;
    bool m_shieldBreaking = false;
    bool m_done = false;
    bool m_hasDefenseHit = false;
};

} // namespace qv
