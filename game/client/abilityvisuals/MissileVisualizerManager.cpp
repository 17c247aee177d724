/*
 * Turns the host's ability messages into missile visuals and drives each from its launch until its
 * model set goes back to the pool. onAbilityUpdate decodes a message and hands it to the launch,
 * change or removal handler. Launched visuals join m_visuals, which preUpdate, update and render
 * walk, while triple parts wait in m_tripleParts until their instance is complete. A removal
 * starts the impact but leaves the visual listed until update finds it done. Removals also feed
 * the cities, the music cue and m_rumbles, which updateRumble turns into motor speeds. Radar jam
 * messages set m_jammed, which affects missiles already flying and those launched later.
 */
#include "game/client/abilityvisuals/MissileVisualizerManager.h"

#include "engine/media/InputSystem.h"
#include "engine/media/MusicSystem.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "game/client/abilityvisuals/AbilityClientContext.h"
#include "game/client/abilityvisuals/MissileDefenseVisualizer.h"
#include "game/client/abilityvisuals/MissilePools.h"
#include "game/client/abilityvisuals/MissileVisualizer.h"
#include "game/client/abilityvisuals/TripleMissileVisualizer.h"
#include "game/client/puzzleview/GamePadPuzzleController.h"
#include "game/shared/AbilityTargetRecord.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/shared/TimedAbilityStartedRecord.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace qv {
namespace {

using tamsic::util::log;

// Launch messages one instance must collect before any of its parts flies; the parts get the
// indices 0 to 2.
constexpr std::size_t TRIPLE_PARTS = 3;

} // namespace

// Once a curve has ended the two outputs are left untouched, so a caller has to initialise them or
// ignore them on false.
bool rumbleAt(RumbleCurve curve, float t, float& firstMotor, float& secondMotor)
{
    switch (curve) {
    case RumbleCurve::Swell: {
        if (t >= 2.0f)
            return false;
        // Rises through the first second and falls through the second: t = 1 gives a = 0.5 and the
        // peak, t = 1.5 gives a = 0.75 and 1 - smoothStep(0.5).
        const float a = t / 2.0f;
        const float v = a <= 0.5f ? tamsic::util::smoothStep(2.0f * a) : 1.0f - tamsic::util::smoothStep(2.0f * (a - 0.5f));
        firstMotor = secondMotor = v;
        return true;
    }
    case RumbleCurve::Fade:
        if (t >= 1.0f)
            return false;
        // Starts at full strength and drops fastest at the beginning: after a quarter of a second
        // sqrt(0.25) has already halved it to 0.5.
        firstMotor = secondMotor = 1.0f - std::sqrt(t);
        return true;
    case RumbleCurve::Bump: {
        if (t >= 0.5f)
            return false;
        // The curve lasts half a second, which covers only the rising quarter of the sine wave. At
        // t = 0.25 the second motor gets about 0.35 and the first about 0.25.
        const float v = std::sin(std::numbers::pi_v<float> * t) * 0.5f;
        firstMotor = 0.7f * v;
        secondMotor = v;
        return true;
    }
    }
    return false;
}

MissileVisualizerManager::MissileVisualizerManager(AbilityClientContext& context, MissilePools& pools)
    : m_context(context), m_pools(pools)
{
}

MissileVisualizerManager::~MissileVisualizerManager() { clear(); }

// Searches launched visuals only, so a triple part still waiting for its siblings is not found
// here.
std::shared_ptr<MissileVisualizer> MissileVisualizerManager::findVisual(std::uint16_t missileId) const
{
    // A visual still exploding has had its removal; a new missile may fly under the same id.
    for (const auto& visual : m_visuals)
        if (visual->getMissileId() == missileId && !visual->isImpacted())
            return visual;
    return nullptr;
}

std::size_t MissileVisualizerManager::getWaitingTripleParts() const
{
    std::size_t count = 0;
    for (const auto& [instance, parts] : m_tripleParts)
        count += parts.size();
    return count;
}

void MissileVisualizerManager::onAbilityUpdate(AbilityMessageReader& reader)
{
    // Other abilities leave here before anything is read from the message.
    if (!reader.getType() || !isMissileType(*reader.getType()))
        return;
    MissileUpdate update;
    if (!readMissileUpdate(reader, update))
        return;
    switch (update.kind) {
    case MissileUpdateKind::Launched:
        onMissileLaunched(update);
        break;
    case MissileUpdateKind::Changed:
        onMissileChanged(update);
        break;
    case MissileUpdateKind::Removed:
        onMissileRemoved(update);
        break;
    }
}

bool MissileVisualizerManager::targetsLocalPlayer(const MissileVisualizer& visual) const
{
    const Player* const local = m_context.getLocalPlayer();
    return local != nullptr && local->getId() == visual.getTargetId();
}

bool MissileVisualizerManager::launchVisual(const std::shared_ptr<MissileVisualizer>& visual,
                                            const MissileUpdate& update, std::int32_t launcherIsland,
                                            std::int32_t targetIsland, const Player* sender, const Player* target,
                                            std::int32_t variant)
{
    MissileStateBlock state = update.state;
    // A message may report more time than the flight takes; the visual then starts at the end of
    // its flight, so 7 seconds elapsed of a 6 second flight become 6.
    state.elapsed = std::clamp(state.elapsed, 0.0f, state.travelTime);
    const auto course =
        update.swallowed ? MissileVisualizer::Course::IntoBlackHole : MissileVisualizer::Course::ToTarget;
    // The visual is listed only after launch succeeds. One that throws is never updated or
    // rendered, and the caller learns from false that it has no curve to share.
    try {
        visual->launch(state, launcherIsland, targetIsland, course, sender, target, variant);
    } catch (const std::runtime_error& error) {
        log(tamsic::util::LogLevel::Warning, "Missile ", update.missileId, " not shown: ", error.what());
        return false;
    }
    // setJammedDisplays reaches only the visuals listed when the jam starts, so a missile launched
    // during the jam has to be marked here. Interceptors are left out.
    if (m_jammed && visual->getType() != ResourceAbilityType::MissileDefense && targetsLocalPlayer(*visual))
        visual->setJammedDisplay(true);
    m_visuals.push_back(visual);
    return true;
}

void MissileVisualizerManager::onMissileLaunched(const MissileUpdate& update)
{
    const Player* sender = m_context.getPlayerById(update.senderId);
    const Player* target = m_context.getPlayerById(update.targetId);
    // Both players are needed below for their globe slots and for the flight curve, so a launch
    // naming an unknown player is dropped.
    if (sender == nullptr || target == nullptr)
        return;
    const Player* const local = m_context.getLocalPlayer();
    const auto localPlayer = local != nullptr && (local == sender || local == target)
                                 ? MissileVisualizer::LocalPlayer::Involved
                                 : MissileVisualizer::LocalPlayer::Uninvolved;
    // A repeated launch message for a missile still in flight must not create a second visual,
    // which would take another model set.
    if (findVisual(update.missileId))
        return;
    std::int32_t launcherIsland = m_context.getIslandIndex(sender->getGlobeSlot());
    std::int32_t targetIsland = m_context.getIslandIndex(target->getGlobeSlot());
    switch (update.type) {
    case ResourceAbilityType::MissileDefense: {
        auto visual = std::make_shared<MissileDefenseVisualizer>(m_context, m_pools, update.senderId,
                                                                 update.targetId, update.missileId, localPlayer);
        std::int32_t variant = -1;
        // The chased id is meaningless for an interceptor without a target, and 65535 is a real id.
        if (update.state.interceptorWithoutTarget == 0) {
            // The interceptor flies the curve variant of the missile it chases. If that missile is
            // not on screen, the variant stays -1 and launch picks one itself.
            if (const auto chased = findVisual(update.chasedMissileId)) {
                variant = chased->getCurveVariant();
                visual->setTarget(chased);
            }
        }
        // Islands and players are swapped together, so that both ends of the curve still belong to
        // the right player. The visual keeps the sender and target ids of the message.
        if (update.state.reversed != 0) {
            std::swap(launcherIsland, targetIsland);
            std::swap(sender, target);
        }
        launchVisual(visual, update, launcherIsland, targetIsland, sender, target, variant);
        break;
    }
    case ResourceAbilityType::TripleMissile: {
        // Creates an empty entry for an instance not seen before, and the entry already counts in
        // the size test below. The reference dies with the entry, so parts must not be used after
        // either erase.
        auto& parts = m_tripleParts[update.instanceId];
        // findVisual cannot see waiting parts, so a repeated message is caught here; counted
        // twice, it would complete the triple with a part missing.
        const bool known = std::any_of(parts.begin(), parts.end(),
                                       [&](const auto& part) { return part->getMissileId() == update.missileId; });
        if (known)
            return;
        // Parts only wait for the rest; more triples waiting than a pool holds could never be shown.
        if (parts.empty() && m_tripleParts.size() > MissilePools::SETS_PER_POOL) {
            m_tripleParts.erase(update.instanceId);
            log(tamsic::util::LogLevel::Warning, "Triple missile ", update.instanceId, " not shown: too many waiting");
            return;
        }
        parts.push_back(std::make_shared<TripleMissileVisualizer>(m_context, m_pools, update.senderId, update.targetId,
                                                                  update.missileId, localPlayer,
                                                                  static_cast<std::int32_t>(parts.size())));
        // The third announcement launches all the parts, using its own state for each of them. The
        // entry is erased only afterwards, because parts refers into it.
        if (parts.size() == TRIPLE_PARTS) {
            launchTripleParts(parts, update, launcherIsland, targetIsland, sender, target);
            m_tripleParts.erase(update.instanceId);
        }
        break;
    }
    case ResourceAbilityType::Missile:
    case ResourceAbilityType::MonsterMissile:
        launchVisual(std::make_shared<MissileVisualizer>(m_context, m_pools, update.type, update.senderId, update.targetId,
                                                         update.missileId, localPlayer),
                     update, launcherIsland, targetIsland, sender, target, -1);
        break;
    default:
        break;
    }
}

void MissileVisualizerManager::launchTripleParts(std::vector<std::shared_ptr<TripleMissileVisualizer>>& parts,
                                                 const MissileUpdate& update, std::int32_t launcherIsland,
                                                 std::int32_t targetIsland, const Player* sender,
                                                 const Player* target)
{
    // Every part flies the curve the first one chose; a part that fails has given its set back.
    std::int32_t variant = -1;
    for (const auto& part : parts) {
        // Variant stays -1 until a part launches, so if the first fails the second chooses. If the
        // first picks curve 2, the other two are launched with 2.
        if (launchVisual(part, update, launcherIsland, targetIsland, sender, target, variant) && variant < 0)
            variant = part->getCurveVariant();
    }
}

void MissileVisualizerManager::onMissileChanged(const MissileUpdate& update)
{
    const std::shared_ptr<MissileVisualizer> visual = findVisual(update.missileId);
    // Changes for missiles without a live visual are dropped, which includes triple parts still
    // waiting to launch.
    if (!visual)
        return;
    // Only the triple visual has an applyState that takes the breakup flag, so its type has to be
    // found out here.
    if (auto* const triple = dynamic_cast<TripleMissileVisualizer*>(visual.get()))
        triple->applyState(update.state, update.breakup ? TripleMissileVisualizer::Parts::BreakUp
                                                        : TripleMissileVisualizer::Parts::Together);
    else
        visual->applyState(update.state);
}

void MissileVisualizerManager::update(float dt)
{
    for (const auto& visual : m_visuals)
        visual->update(dt);
    // Removal waits until every visual has moved. The predicate runs once for each element, so
    // each finished visual gives its set back exactly once before it leaves the list.
    std::erase_if(m_visuals, [](const std::shared_ptr<MissileVisualizer>& visual) {
        if (!visual->isDone())
            return false;
        visual->returnToPool();
        return true;
    });
    if (!m_jammed)
        return;
    // A missile the jammed local player reflected is his own again.
    const Player* const local = m_context.getLocalPlayer();
    // Checked in every step of a jam, because the sender of a visual can change while it flies.
    for (const auto& visual : m_visuals)
        if (local != nullptr && visual->getSenderId() == local->getId())
            visual->setJammedDisplay(false);
}

void MissileVisualizerManager::preUpdate()
{
    for (const auto& visual : m_visuals)
        visual->preUpdate();
}

void MissileVisualizerManager::render(float elapsed, float alpha)
{
    // The matrices are fetched once per frame, so all missiles are drawn with the same camera.
    const tamsic::util::Matrix4 view = m_context.getViewMatrix();
    const tamsic::util::Matrix4 projection = m_context.getProjectionMatrix();
    for (const auto& visual : m_visuals)
        visual->render(elapsed, alpha, view, projection);
}

void MissileVisualizerManager::setJammedDisplays(bool jammed)
{
    for (const auto& visual : m_visuals)
        if (targetsLocalPlayer(*visual))
            visual->setJammedDisplay(jammed);
}

// Without a music system the result is a default-constructed cue, so callers need no check of
// their own.
tamsic::media::MusicCue MissileVisualizerManager::killCue() const
{
    tamsic::media::MusicCue cue;
    if (tamsic::media::MusicSystem* const music = m_context.getMusicSystem())
        music->getCue(KILL_CUE, cue);
    return cue;
}

void MissileVisualizerManager::onAbilityStarted(AbilityMessageReader& reader)
{
    TimedAbilityStartedRecord jam;
    // The type is tested before the read, so messages of other abilities are left unread.
    if (reader.getType() != ResourceAbilityType::RadarJam || !reader.read(jam))
        return;
    const Player* const local = m_context.getLocalPlayer();
    if (local == nullptr || local->getId() != jam.target)
        return;
    m_jammed = true;
    setJammedDisplays(true);
}

void MissileVisualizerManager::onAbilityEnded(AbilityMessageReader& reader)
{
    AbilityTargetRecord end;
    if (reader.getType() != ResourceAbilityType::RadarJam || !reader.read(end))
        return;
    const Player* const local = m_context.getLocalPlayer();
    if (local == nullptr || local->getId() != end.target)
        return;
    m_jammed = false;
    setJammedDisplays(false);
}

// The visual is optional here: the cities, the rumble, the cue and the signal depend on the
// message and the players, so they still react when the missile was never shown.
void MissileVisualizerManager::onMissileRemoved(const MissileUpdate& update)
{
    if (const std::shared_ptr<MissileVisualizer> visual = findVisual(update.missileId))
        visual->impact(update.impact);
    // A triple that loses a missile before its third part is announced can no longer be completed,
    // so its waiting parts are forgotten.
    if (update.type == ResourceAbilityType::TripleMissile)
        m_tripleParts.erase(update.instanceId);
    const Player* const local = m_context.getLocalPlayer();
    const MissileImpactRecord& impact = update.impact;
    const bool targetCity = m_context.getCityNode(update.targetId) != nullptr;
    const bool senderCity = m_context.getCityNode(update.senderId) != nullptr;
    const Player* const target = m_context.getPlayerById(update.targetId);
    const Player* const sender = m_context.getPlayerById(update.senderId);
    // These reactions need a local player on this client and a missile that hit; one that was
    // stopped causes none of them.
    if (impact.hit != 0 && local != nullptr) {
        if (local->getId() == update.targetId && !m_cueDisabled)
            killCue().end();
        if (impact.killed != 0 && local->getId() == update.senderId)
            onLocalKill();
        if (targetCity) {
            // A killing hit is shown even if the target already counts as dead. Any other hit on a
            // dead player's city is ignored.
            if (impact.killed != 0 || (target != nullptr && !target->isDead()))
                m_context.onCityMissileHit(update.targetId, impact.damage);
            if (impact.killed != 0 && impact.foeKilled == 0 && senderCity && sender != nullptr && !sender->isDead())
                m_context.playCityKillEffect(update.senderId);
        }
        // A fatal hit starts two curves, which add up. A hit the local player survives starts one:
        // Fade if it broke his shield, Bump otherwise.
        if (senderCity && targetCity && target == local) {
            if (impact.killed != 0) {
                addRumble(RumbleCurve::Swell);
                addRumble(RumbleCurve::Bump);
            } else if (!local->isDead()) {
                addRumble(impact.shieldBroken != 0 ? RumbleCurve::Fade : RumbleCurve::Bump);
            }
        }
    }
    // Stands outside the hit block, so a swallowed missile is reported even though it hit nothing
    // and even without a local player.
    if (update.swallowed && senderCity && sender != nullptr)
        missileSwallowed.emit(sender->getGlobeSlot());
}

bool MissileVisualizerManager::rumbleAllowed() const
{
    return m_context.isMouseControllerDisabled() && m_context.isGamePadRumbleEnabled();
}

void MissileVisualizerManager::addRumble(RumbleCurve curve)
{
    if (rumbleAllowed())
        m_rumbles.push_back({curve, 0.0f});
}

void MissileVisualizerManager::setMotors(float first, float second)
{
    tamsic::media::InputSystem* const input = m_context.getInputSystem();
    if (input != nullptr && input->isPadConnected(GamePadPuzzleController::PAD))
        input->setPadVibration(GamePadPuzzleController::PAD, first, second);
}

void MissileVisualizerManager::updateRumble(float dt)
{
    if (!rumbleAllowed()) {
        // Switched off while a curve ran: the motors would keep their last speeds without this.
        if (m_motorsRunning || !m_rumbles.empty())
            setMotors(0.0f, 0.0f);
        m_rumbles.clear();
        m_motorsRunning = false;
        return;
    }
    float first = 0.0f;
    float second = 0.0f;
    // Curves that overlap are summed: a Fade and a Bump both at 0.25 seconds give about 0.75 on
    // the first motor and 0.85 on the second. Time advances before the curve is read, so a new
    // curve starts at dt, not at 0.
    std::erase_if(m_rumbles, [&](Rumble& rumble) {
        rumble.elapsed += dt;
        float a = 0.0f;
        float b = 0.0f;
        if (!rumbleAt(rumble.curve, rumble.elapsed, a, b))
            return true;
        first += a;
        second += b;
        return false;
    });
    // Sent even when no curve is left, which is what stops the motors after the last one ends.
    setMotors(first, second);
    m_motorsRunning = first > 0.0f || second > 0.0f;
}

void MissileVisualizerManager::onLocalKill()
{
    const Player* const local = m_context.getLocalPlayer();
    // m_cueBegun stays set when a hit ends the cue, so later kills do not begin it again until
    // clear resets it.
    if (local == nullptr || local->isInSuddenDeath() || local->isDead() || m_cueBegun || m_cueDisabled)
        return;
    m_cueBegun = true;
    killCue().begin();
}

void MissileVisualizerManager::clear()
{
    // Sets are given back explicitly, because others may still hold a visual obtained from
    // findVisual or getVisuals. Waiting triple parts have not been launched and are simply
    // dropped.
    for (const auto& visual : m_visuals)
        visual->returnToPool();
    m_visuals.clear();
    m_tripleParts.clear();
    m_jammed = false;
    m_cueBegun = false;
}

} // namespace qv
