/*
 * Flies one missile from launch to impact with a model set leased from a pool. launch takes the
 * set, picks the curve, hooks the callbacks and starts sound and particles; applyState then reacts
 * to what differs between the incoming state and m_shown, while update moves the model along the
 * spline and steps the clips. impact ends the flight and starts a countdown that leads to m_done.
 * The lease in m_set marks a live missile: applyState, impact, update and render return at once
 * without it. returnToPool undoes what launch attached, and the destructor calls it.
 */
#include "game/client/abilityvisuals/MissileVisualizer.h"

#include "engine/media/SoundSystem.h"
#include "engine/core/MathUtil.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Shader.h"
#include "engine/particles/Effect.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/particles/ParticleSystemEntity.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/Material.h"
#include "engine/scene/ModelEntity.h"
#include "engine/scene/ModelMesh.h"
#include "game/client/abilityvisuals/AbilityClientContext.h"
#include "game/client/abilityvisuals/AttackCurves.h"
#include "game/client/abilityvisuals/MissilePools.h"
#include "game/shared/CityId.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"

#include <cmath>
#include <stdexcept>

namespace qv {
namespace {

using tamsic::particles::ParticleSystemEntity;
using tamsic::scene::Playback;

constexpr float NEAR_VOLUME = 1.0f;
constexpr float FAR_VOLUME = 0.5f;

// The baseline that launch compares its first state with, until the real state is copied over it.
MissileStateBlock shownAtStart()
{
    MissileStateBlock state;
    state.travelTime = 1.0f;
    state.curveScale = 1.0f;
    state.curveExponent = 1.0f;
    return state;
}

// Switches a model to one clip from its first frame. All other clips are disabled first so that
// two never blend; a missing model or an unknown clip name gives null, which callers keep as
// "nothing to advance".
std::shared_ptr<tamsic::scene::AnimationState> playClip(tamsic::scene::ModelEntity* model, const char* name,
                                                        Playback playback)
{
    if (model == nullptr)
        return nullptr;
    model->disableAllAnimations();
    std::shared_ptr<tamsic::scene::AnimationState> clip = model->getAnimationState(name);
    if (clip) {
        clip->setTime(0.0f);
        clip->setLoop(playback == Playback::Loop);
        clip->setEnabled(true);
    }
    return clip;
}

// The engine is asked first so that a system already registered is not added twice; the emitters
// start even without an engine.
void addAndStart(tamsic::particles::ParticleSystemEngine* engine, const std::shared_ptr<ParticleSystemEntity>& entity)
{
    if (!entity)
        return;
    const std::shared_ptr<tamsic::particles::ParticleSystem>& system = entity->getParticleSystem();
    if (engine != nullptr && !engine->hasParticleSystem(system))
        engine->addParticleSystem(system);
    system->startEmitters();
}

// Counterpart of addAndStart. Removing the system takes it out of the engine at once, unlike
// stopEmitters below, which leaves it registered and only ends the emission.
void stopAndRemove(tamsic::particles::ParticleSystemEngine* engine, const std::shared_ptr<ParticleSystemEntity>& entity)
{
    if (!entity)
        return;
    const std::shared_ptr<tamsic::particles::ParticleSystem>& system = entity->getParticleSystem();
    system->stopEmitters();
    if (engine != nullptr && engine->hasParticleSystem(system))
        engine->removeParticleSystem(system);
}

void stopEmitters(const std::shared_ptr<ParticleSystemEntity>& entity)
{
    if (entity)
        entity->getParticleSystem()->stopEmitters();
}

// Where a point lies across the screen, -1 at the left edge to 1 at the right; 0 off screen.
float screenPanning(const AbilityClientContext& context, const tamsic::util::Vector3& point)
{
    const tamsic::graphics::RenderSystem* const render = context.getRenderSystem();
    if (render == nullptr)
        return 0.0f;
    const tamsic::graphics::RenderMode& mode = render->getRenderMode();
    tamsic::util::Vector2 screen;
    if (!tamsic::util::worldToScreen(static_cast<float>(mode.width), static_cast<float>(mode.height), point,
                                     context.getViewMatrix(), context.getProjectionMatrix(), screen))
        return 0.0f;
    // Maps the 0 to 1 screen fraction to -1 to 1: x = 0.75 gives 0.5, halfway to the right edge.
    return 2.0f * screen.x - 1.0f;
}

// Without a sound system the event comes back as constructed; callers set parameters on it and
// start it without checking.
tamsic::media::SoundEvent fetchSound(const AbilityClientContext& context, const std::string& path)
{
    tamsic::media::SoundEvent event;
    if (tamsic::media::SoundSystem* const sound = context.getSoundSystem())
        sound->getEvent(path, event);
    return event;
}

} // namespace

MissileVisualizer::MissileVisualizer(AbilityClientContext& context, MissilePools& pools, ResourceAbilityType type,
                                     std::uint8_t senderId, std::uint8_t targetId, std::uint16_t missileId,
                                     LocalPlayer localPlayer)
    : MissileVisualizer(context, pools, type, 0, senderId, targetId, missileId, localPlayer)
{
}

// The root sits at the globe's position, so the curve positions later set on the main model, its
// child, count from there.
MissileVisualizer::MissileVisualizer(AbilityClientContext& context, MissilePools& pools, ResourceAbilityType type,
                                     std::int32_t part, std::uint8_t senderId, std::uint8_t targetId,
                                     std::uint16_t missileId, LocalPlayer localPlayer)
    : m_context(context),
      m_pools(pools),
      m_type(type),
      m_part(part),
      m_senderId(senderId),
      m_targetId(targetId),
      m_missileId(missileId),
      m_involvesLocalPlayer(localPlayer == LocalPlayer::Involved),
      m_shown(shownAtStart()),
      m_root(std::make_shared<tamsic::scene::Entity>())
{
    m_root->setPosition(context.getGlobePosition());
}

MissileVisualizer::~MissileVisualizer()
{
    returnToPool();
}

// Must run before states or impacts have any effect, since it is what acquires the set. Throws
// std::runtime_error when the pool is empty or no curve is found; both happen before callbacks,
// parents or particles are touched.
void MissileVisualizer::launch(const MissileStateBlock& state, std::int32_t launcherIsland, std::int32_t targetIsland,
                               Course course, const Player* launchingPlayer, const Player* targetPlayer,
                               std::int32_t presetVariant)
{
    m_set = m_pools.acquire(m_type, m_part);
    if (!m_set)
        throw std::runtime_error("Could get a valid missile from missile pool!");
    // Both are read by chooseFlightCurve, and m_swallowed also by startFlightSound, so they are
    // set before either call.
    m_curveVariant = presetVariant;
    m_swallowed = course == Course::IntoBlackHole;
    try {
        chooseFlightCurve(state, launcherIsland, targetIsland, launchingPlayer, targetPlayer);
    } catch (...) {
        // The set goes back, or every failed launch would leave its pool one set short for good.
        m_set.giveBack();
        throw;
    }
    tamsic::scene::ModelEntity& main = *m_set->mainModel;
    // The callback holds a raw this, which is why returnToPool clears it on every model before the
    // set goes back.
    const auto onMesh = [this](const std::shared_ptr<tamsic::scene::Entity>& entity,
                               const std::shared_ptr<tamsic::scene::ModelMesh>& mesh) { onMeshRender(entity, mesh); };
    main.setMeshCallback(onMesh);
    if (m_set->shieldModel)
        m_set->shieldModel->setMeshCallback(onMesh);
    if (m_set->zapperModel) {
        // The clip is rewound and enabled here, but its time advances only once a zap has been
        // counted, so it waits on its first frame until then.
        m_flashes = m_set->zapperModel->getAnimationState("flashes");
        if (m_flashes) {
            m_flashes->setEnabled(true);
            m_flashes->setTime(0.0f);
            m_flashes->setLoop(false);
        }
    }
    main.setParent(m_root);
    // Turns the whole curve about the z axis to the launching island's slot; the model itself is
    // placed in the root's space and needs no knowledge of the slot.
    m_root->rotate({0.0f, 0.0f, -1.0f}, tamsic::util::slotAngle(launcherIsland), tamsic::scene::TransformSpace::Parent);

    // Has to be known before startsUpgraded is asked below. Without a launching player it is -1.
    m_launcherCity = launchingPlayer != nullptr ? launchingPlayer->getCity() : -1;
    // Set ahead of showChanges so that a missile launched as a perfect hit starts directly on the
    // right exhaust instead of starting one and switching. If the set lacks those particles the
    // flag stays 0 here and the normal exhaust is used.
    m_shown.perfectHit = state.perfectHit != 0 && m_set->perfectHitParticles ? 1 : 0;
    m_exhaust = m_shown.perfectHit != 0 ? m_set->perfectHitParticles : m_set->exhaust;
    addAndStart(m_context.getParticleEngine(), m_exhaust);
    if (startsUpgraded() && m_set->upgraded)
        m_set->upgraded->start();
    startFlightSound();

    switch (m_type) {
    case ResourceAbilityType::TripleMissile:
        playMainClip("idle", Playback::Loop);
        break;
    // An interceptor with a target plays its lock-on once and update then moves it to idle; one
    // without a target loops its own idle clip from the start.
    case ResourceAbilityType::MissileDefense:
        if (state.interceptorWithoutTarget != 0)
            playMainClip("offidle", Playback::Loop);
        else
            playMainClip("lockon", Playback::Once);
        break;
    default:
        playMainClip("create", Playback::Once);
        break;
    }

    // A missile launched reversed was never seen flying the other way: nothing is reflected.
    m_shown.reversed = state.reversed;
    m_flight.launch(state, m_curveStart, m_curveEnd);
    // Compares with the baseline, so a missile that is already boosted or zapped at launch gets
    // its shield or flash now. m_shown may be overwritten only afterwards.
    showChanges(state);
    m_shown = state;
    // A step of zero time puts the model at the start of its curve and brings the transforms up to
    // date before the first render. It follows the copy into m_shown because placeAt reads the
    // reversed flag there.
    update(0.0f);
    preUpdate();
}

// Picks the spline and the stretch of it that is flown, as fractions of its length. A black hole
// course wins over a missing interceptor target, and only the ordinary case uses the islands and
// the preset variant. Throws when the chosen source has no curve.
void MissileVisualizer::chooseFlightCurve(const MissileStateBlock& state, std::int32_t launcherIsland,
                                          std::int32_t targetIsland, const Player* launchingPlayer,
                                          const Player* targetPlayer)
{
    const AttackCurves& curves = AttackCurves::shared();
    const bool ordinary = !m_swallowed && state.interceptorWithoutTarget == 0;
    if (m_swallowed) {
        m_spline = curves.getBlackHoleCurve();
        if (!m_spline)
            throw std::runtime_error("Could not find a valid missile curve!");
    } else if (state.interceptorWithoutTarget != 0) {
        m_spline = curves.pickJammedCurve();
        if (!m_spline)
            throw std::runtime_error("Could not find a anti missile crazy curve!");
    } else {
        m_spline = curves.buildFlightCurve(launcherIsland, targetIsland, m_curveVariant);
        if (!m_spline)
            throw std::runtime_error("Could not find a valid missile curve!");
    }
    // The whole curve is the default, kept when a player or a city's distances are unknown. A
    // spline without length returns early because the fractions below divide by it.
    m_curveStart = 0.0f;
    m_curveEnd = 1.0f;
    const float length = static_cast<float>(m_spline->getLength());
    if (length <= 0.0f)
        return;
    if (launchingPlayer != nullptr) {
        // With a length of 10 and a launch distance of 1, the flight starts at 0.1.
        if (const CityCurveDistances* const launcher = curves.getCityCurveDistances(launchingPlayer->getCity()))
            m_curveStart = launcher->launchDistance / length;
    }
    // Swallowed missiles and interceptors without a target do not end at a city, so they fly to
    // the end of the curve.
    if (ordinary && targetPlayer != nullptr) {
        if (const CityCurveDistances* const target = curves.getCityCurveDistances(targetPlayer->getCity())) {
            // A raised shield has its own hit distance. With a length of 10 and a hit distance of
            // 2 the end is (10 - 2) / 10 = 0.8.
            const float hit = targetPlayer->getShield() > 0 ? target->hitDistanceShield : target->hitDistance;
            m_curveEnd = (length - hit) / length;
        }
    }
}

// Goes by the city recorded at launch rather than by m_senderId, which a reflection swaps.
bool MissileVisualizer::startsUpgraded() const
{
    return m_type == ResourceAbilityType::MonsterMissile && m_launcherCity == toWire(CityId::MonsterMansion);
}

void MissileVisualizer::startFlightSound()
{
    const char* path = "global/sfx/rsa/Missile";
    // The black hole sound takes precedence over the type's own, and it gets no TripleMissile
    // parameter.
    if (m_swallowed)
        path = "global/sfx/rsa/BlackHoleSucksMissile";
    else if (m_type == ResourceAbilityType::MissileDefense)
        path = "global/sfx/rsa/MissileDefense";
    m_flightSound = fetchSound(m_context, path);
    if (!m_swallowed)
        m_flightSound.setParameter("TripleMissile", m_type == ResourceAbilityType::TripleMissile ? 1.0f : 0.0f);
    m_flightSound.setVolume(m_involvesLocalPlayer ? NEAR_VOLUME : FAR_VOLUME);
    m_flightSound.start();
}

void MissileVisualizer::playMainClip(const char* name, Playback playback)
{
    m_mainAnimation = playClip(m_set ? m_set->mainModel.get() : nullptr, name, playback);
}

void MissileVisualizer::applyState(const MissileStateBlock& state)
{
    if (!m_set)
        return;
    // The order matters: the comparison needs the previous state, which the last line replaces.
    showChanges(state);
    m_flight.applyState(state);
    m_shown = state;
}

// Turns differences between two states into one-off reactions. Counters react to a rise, not to
// its size: zapCount going from 1 to 3 gives a single flash.
void MissileVisualizer::showChanges(const MissileStateBlock& state)
{
    if (state.boosted != 0 && m_shown.boosted == 0)
        onShieldSpawn();
    if (state.boosted == 0 && m_shown.boosted != 0)
        onShieldDestroyed();
    if (state.zapCount > m_shown.zapCount)
        onZapped();
    if (state.defenseHits > m_shown.defenseHits && m_type == ResourceAbilityType::MonsterMissile)
        onDefenseHit();
    // A change either way counts, so a second reflection swaps sender and target back.
    if (state.reversed != m_shown.reversed)
        onReflected();
    // Switches only when the set has the perfect hit particles; otherwise the current exhaust
    // keeps running.
    if (state.perfectHit != 0 && m_shown.perfectHit == 0 && m_set->perfectHitParticles)
        useExhaust(m_set->perfectHitParticles);
    else if (state.perfectHit == 0 && m_shown.perfectHit != 0)
        useExhaust(m_set->exhaust);
}

void MissileVisualizer::onShieldSpawn()
{
    // A new shield cancels a break still playing, or update would take the end of the spawn clip
    // for the end of the break.
    m_shieldBreaking = false;
    if (m_set->shieldModel) {
        const float scale = m_type == ResourceAbilityType::MonsterMissile ? 1.2f : 1.0f;
        m_set->shieldModel->setScale({scale, scale, scale});
        m_shieldAnimation = playClip(m_set->shieldModel.get(), "spawn", Playback::Once);
    }
    addAndStart(m_context.getParticleEngine(), m_set->shieldFlashes);
    if (m_involvesLocalPlayer)
        fetchSound(m_context, "global/sfx/rsa/MissileShieldSpawn").start();
}

void MissileVisualizer::onShieldDestroyed()
{
    // Keeps the shield drawn and animated while its "die" clip runs, although boosted is already
    // 0; update clears the flag when the clip ends.
    m_shieldBreaking = true;
    m_shieldAnimation = playClip(m_set->shieldModel.get(), "die", Playback::Once);
    stopAndRemove(m_context.getParticleEngine(), m_set->shieldFlashes);
    if (m_involvesLocalPlayer)
        fetchSound(m_context, "global/sfx/rsa/MissileShieldDestroyed").start();
}

void MissileVisualizer::onZapped()
{
    const float scale = m_type == ResourceAbilityType::MonsterMissile ? 1.5f : 1.0f;
    if (m_set->zapperModel)
        m_set->zapperModel->setScale({scale, scale, scale});
    if (m_flashes) {
        m_flashes->setEnabled(true);
        // Rewinding makes a further zap flash again even if the previous flash has finished.
        m_flashes->setTime(0.0f);
    }
    if (m_set->zapperHit) {
        m_set->zapperHit->getRootEntity()->setScale({scale, scale, scale});
        m_set->zapperHit->start();
    }
    // A zapped missile loses its upgraded effect for good: launch is the only place that starts
    // it.
    if (startsUpgraded() && m_set->upgraded)
        m_set->upgraded->stop(tamsic::particles::EffectStop::Silence);
}

void MissileVisualizer::onDefenseHit()
{
    // Remembered so that update follows the hit clip with "idle2" instead of "idle" from now on.
    m_hasDefenseHit = true;
    playMainClip("hit", Playback::Once);
    addAndStart(m_context.getParticleEngine(), m_set->damageParticles);
}

void MissileVisualizer::onReflected()
{
    // getDarkenAmount looks up the sender, so after a reflection the darkening depends on the
    // player who sent the missile back.
    std::swap(m_senderId, m_targetId);
    m_flightSound.setParameter("Countered", 1.0f);
}

void MissileVisualizer::useExhaust(const std::shared_ptr<ParticleSystemEntity>& exhaust)
{
    tamsic::particles::ParticleSystemEngine* const engine = m_context.getParticleEngine();
    if (m_exhaust) {
        // The old exhaust is reset and taken out of the engine before the new one starts, so that
        // one exhaust runs at a time.
        m_exhaust->getParticleSystem()->resetEmitters();
        stopAndRemove(engine, m_exhaust);
    }
    m_exhaust = exhaust;
    addAndStart(engine, m_exhaust);
}

// Takes effect once; a repeated impact or one without a set is ignored. The set stays leased
// afterwards, so that the explosion can go on being updated until the countdown is over.
void MissileVisualizer::impact(const MissileImpactRecord& impact)
{
    if (!m_set || m_impacted)
        return;
    // Zero or more is what makes update count; it sets m_done when the count reaches
    // DONE_AFTER_IMPACT.
    m_impactCountdown = 0.0f;
    m_impacted = true;
    m_flight.impact();
    m_flightSound.stop();
    stopEmitters(m_exhaust);
    if (m_set->upgraded)
        m_set->upgraded->stop(tamsic::particles::EffectStop::Silence);
    // A killed or swallowed missile ends without explosion or impact sound. A destroyed one keeps
    // the sound but not the explosion.
    if (!m_swallowed && impact.killed == 0) {
        if (impact.destroyed == 0)
            m_set->explosion->start();
        playAtMissile(m_type == ResourceAbilityType::MissileDefense ? "global/sfx/rsa/MissileDefenseImpact"
                                                        : "global/sfx/rsa/MissileImpact");
    }
    if (m_shown.perfectHit != 0 && m_involvesLocalPlayer && impact.destroyed == 0 && !m_swallowed)
        playAtMissile("global/sfx/strategy/PerfectHit");
    // Only the emission is stopped here; the systems leave the engine in returnToPool.
    if (m_shown.boosted != 0)
        stopEmitters(m_set->shieldFlashes);
    if (m_type == ResourceAbilityType::MonsterMissile)
        stopEmitters(m_set->damageParticles);
}

void MissileVisualizer::playAtMissile(const char* path) const
{
    const tamsic::media::SoundEvent event = fetchSound(m_context, path);
    // Panning and distance are set before the start so that the sound begins at the right place.
    updateSoundPlace(event);
    event.setVolume(m_involvesLocalPlayer ? NEAR_VOLUME : FAR_VOLUME);
    event.start();
}

void MissileVisualizer::updateSoundPlace(const tamsic::media::SoundEvent& event) const
{
    // The listener is the local player's city; without a player or a city node the distance is
    // measured from the vector's initial value.
    tamsic::util::Vector3 listener;
    if (const Player* const local = m_context.getLocalPlayer()) {
        if (const auto city = m_context.getCityNode(local->getId()))
            listener = city->getWorldPosition();
    }
    const tamsic::util::Vector3 position = getWorldPosition();
    event.setParameter("Panning", screenPanning(m_context, position));
    event.setParameter("Distance", (listener - position).length());
}

tamsic::util::Vector3 MissileVisualizer::getWorldPosition() const
{
    // The root stands in when the model has gone back to its pool.
    return m_set ? m_set->mainModel->getWorldPosition() : m_root->getWorldPosition();
}

float MissileVisualizer::progressAt(float t) const
{
    return m_flight.progressAt(t);
}

void MissileVisualizer::updatePosition(float dt)
{
    // The flight's clock runs on after the impact, but the model is no longer moved.
    m_flight.advance(dt);
    if (m_impacted)
        return;
    placeAt(m_flight.getCurveFraction());
}

void MissileVisualizer::placeAt(float curveFraction)
{
    if (!m_set || !m_spline)
        return;
    // The fraction is turned into a distance along the spline: 0.25 on a length of 8 asks for the
    // point at 2.
    const SplineCursor cursor = m_spline->getPositionAtDistance(static_cast<double>(curveFraction) * m_spline->getLength());
    const tamsic::util::Vector3d direction = cursor.getDirection();
    const double length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    tamsic::scene::ModelEntity& main = *m_set->mainModel;
    main.setPosition({static_cast<float>(cursor.position.x), static_cast<float>(cursor.position.y),
                      static_cast<float>(cursor.position.z)});
    // A direction without length cannot be normalized; the model has its new position by now and
    // keeps its last heading.
    if (length <= 0.0)
        return;
    // A reversed missile flies against the curve's direction, so its nose is turned round.
    const float sign = m_shown.reversed != 0 ? -1.0f : 1.0f;
    const tamsic::util::Vector3 forward{static_cast<float>(direction.x / length) * sign,
                                  static_cast<float>(direction.y / length) * sign,
                                  static_cast<float>(direction.z / length) * sign};
    main.setDirection(forward, tamsic::scene::TransformSpace::Parent, {0.0f, 0.0f, -1.0f});
}

// Advances flight, countdown, clips, sound place and effects by dt. launch also calls it with 0 to
// place the model.
void MissileVisualizer::update(float dt)
{
    if (!m_set)
        return;
    updatePosition(dt);
    if (m_impactCountdown >= 0.0f) {
        m_impactCountdown += dt;
        if (m_impacted && m_impactCountdown >= DONE_AFTER_IMPACT)
            m_done = true;
    }
    if (m_mainAnimation) {
        m_mainAnimation->addTime(dt);
        // One-time clips such as "create", "lockon" and "hit" lead into a looping idle here.
        // Triple missiles are absent because launch already loops theirs.
        if (m_mainAnimation->hasEnded()) {
            if (m_type == ResourceAbilityType::Missile || m_type == ResourceAbilityType::MissileDefense)
                playMainClip("idle", Playback::Loop);
            else if (m_type == ResourceAbilityType::MonsterMissile)
                playMainClip(m_hasDefenseHit ? "idle2" : "idle", Playback::Loop);
        }
    }
    if ((m_shown.boosted != 0 || m_shieldBreaking) && m_shieldAnimation) {
        m_shieldAnimation->addTime(dt);
        if (m_shieldAnimation->hasEnded()) {
            // The end of a break clears the flag, and with boosted at 0 render then stops drawing
            // the shield. The end of a spawn leads into the idle loop.
            if (m_shieldBreaking)
                m_shieldBreaking = false;
            else
                m_shieldAnimation = playClip(m_set->shieldModel.get(), "idle", Playback::Loop);
        }
    }
    if (m_shown.zapCount > 0 && m_flashes)
        m_flashes->addTime(dt);
    const Player* const local = m_context.getLocalPlayer();
    // The place is renewed every step because the missile moves; after the impact the flight sound
    // has been stopped and is left alone.
    if (local != nullptr && m_context.getCityNode(local->getId()) != nullptr && !m_impacted)
        updateSoundPlace(m_flightSound);
    for (const auto& effect : {m_set->explosion, m_set->zapperHit, m_set->upgraded})
        if (effect)
            effect->update(dt);
}

void MissileVisualizer::render(float elapsed, float alpha, const tamsic::util::Matrix4& view,
                               const tamsic::util::Matrix4& projection)
{
    if (!m_set || m_impacted)
        return;
    m_set->mainModel->render(elapsed, alpha, view, projection);
    if (m_set->shieldModel && (m_shown.boosted != 0 || m_shieldBreaking))
        m_set->shieldModel->render(elapsed, alpha, view, projection);
    // The zapper is drawn only while a flash is running, not before the first zap and not after
    // the clip has ended.
    if (m_set->zapperModel && m_shown.zapCount > 0 && m_flashes && !m_flashes->hasEnded())
        m_set->zapperModel->render(elapsed, alpha, view, projection);
    for (const auto& effect : {m_set->zapperHit, m_set->upgraded, m_set->explosion})
        if (effect)
            effect->render(elapsed, alpha, view, projection);
}

void MissileVisualizer::preUpdate()
{
    // The root goes first because the main model hangs from it and its transform builds on the
    // root's.
    m_root->update();
    if (!m_set)
        return;
    for (const auto& model : {m_set->mainModel, m_set->shieldModel, m_set->zapperModel})
        if (model)
            model->update();
    for (const auto& particles : {m_exhaust, m_set->shieldFlashes})
        if (particles)
            particles->update();
    for (const auto& effect : {m_set->explosion, m_set->zapperHit, m_set->upgraded})
        if (effect)
            effect->preUpdate();
}

// Undoes launch and gives the set back. A second call finds no lease and does nothing, so it may
// run before the destructor does.
void MissileVisualizer::returnToPool()
{
    if (!m_set)
        return;
    m_flightSound.stop();
    for (const auto& model : {m_set->mainModel, m_set->shieldModel, m_set->zapperModel}) {
        if (!model)
            continue;
        model->disableAllAnimations();
        // The models live on in the pool, and a callback left on them would call into this object
        // after its end.
        model->clearMeshCallback();
    }
    tamsic::particles::ParticleSystemEngine* const engine = m_context.getParticleEngine();
    if (m_exhaust)
        m_exhaust->getParticleSystem()->resetEmitters();
    // Both exhausts are removed, whichever was in use, so that the next missile receives a set
    // with nothing registered in the engine.
    for (const auto& particles : {m_set->exhaust, m_set->perfectHitParticles, m_set->shieldFlashes, m_set->damageParticles})
        stopAndRemove(engine, particles);
    for (const auto& effect : {m_set->explosion, m_set->zapperHit, m_set->upgraded})
        if (effect)
            effect->stop(tamsic::particles::EffectStop::Remove);
    // Must come before giveBack, after which the set can no longer be reached; the pooled model
    // would otherwise stay attached to this missile's root.
    m_set->mainModel->setParent(nullptr);
    m_set.giveBack();
    // Drops the remaining references into the set, so that nothing here can advance clips or
    // particles that another missile has taken over.
    m_spline.reset();
    m_exhaust.reset();
    m_mainAnimation.reset();
    m_shieldAnimation.reset();
    m_flashes.reset();
    m_done = true;
}

// Returns 1 for a missile that does not involve the local player or while the display is jammed,
// and 0 for a normal one. A missile from another player's Sly Sub gets slySubDarken until
// slySubDelay has passed: with the defaults, 0.5 at 2.4 seconds and 0 from 2.5 on.
float MissileVisualizer::getDarkenAmount() const
{
    if (!m_involvesLocalPlayer || m_jammedDisplay)
        return 1.0f;
    const Player* const local = m_context.getLocalPlayer();
    const Player* const sender = m_context.getPlayerById(m_senderId);
    const MissileVisualSettings& settings = m_pools.getSettings();
    if (sender != nullptr && sender != local && sender->isCity(CityId::SlySub) &&
        settings.slySubDelay > m_flight.getElapsed())
        return settings.slySubDarken;
    return 0.0f;
}

// Runs for each mesh of the main and shield models as it is drawn, so the shader gets the value of
// that moment. A mesh whose shader no longer exists is skipped.
void MissileVisualizer::onMeshRender(const std::shared_ptr<tamsic::scene::Entity>&,
                                     const std::shared_ptr<tamsic::scene::ModelMesh>& mesh) const
{
    if (!mesh)
        return;
    if (const std::shared_ptr<tamsic::graphics::Shader> shader = mesh->getMaterial().getEffect().lock())
        shader->setFloat("darkenAmount", getDarkenAmount());
}

} // namespace qv
