/*
 * Turns ability messages into effects on the client: city reactions, game-pad rumble, a music cue
 * and the jam flag. Start and end messages only switch m_jammed for the local player, and update
 * messages matter only when they report a removal, which onMissileRemoved() spreads over the
 * effects. Rumble curves queued there wait in m_rumbles until updateRumble() advances them, adds
 * them up and drives the pad. The cue begins at most once until clear() is called.
 */
#include "game/abilityvisuals/MissileVisualizerManager.h"

#include "engine/InputSystem.h"
#include "engine/MusicSystem.h"
#include "engine/core/MathUtil.h"
#include "game/abilityvisuals/AbilityClientContext.h"
#include "game/match/common/Player.h"
#include "game/match/common/ResourceAbilityType.h"

#include <cmath>
#include <numbers>

namespace qv {
namespace {

constexpr std::int32_t PAD = 0;

} // namespace

// The two outputs are written only while the curve runs. After its end they keep what the caller
// put in them, so the result has to be tested before they are used.
bool rumbleAt(RumbleCurve curve, float t, float& firstMotor, float& secondMotor)
{
    switch (curve) {
    case RumbleCurve::Swell: {
        if (t >= 2.0f)
            return false;
        // The first half climbs and the second mirrors it: t = 0.5 gives a = 0.25 and
        // smoothStep(0.5), and t = 1.5 gives a = 0.75 and 1 - smoothStep(0.5).
        const float a = t / 2.0f;
        const float v = a <= 0.5f ? tamsic::util::smoothStep(2.0f * a) : 1.0f - tamsic::util::smoothStep(2.0f * (a - 0.5f));
        firstMotor = secondMotor = v;
        return true;
    }
    case RumbleCurve::Fade:
        if (t >= 1.0f)
            return false;
        // The root makes the drop steep at first: t = 0.25 already gives 0.5, while t = 0.81 still
        // gives 0.1.
        firstMotor = secondMotor = 1.0f - std::sqrt(t);
        return true;
    case RumbleCurve::Bump: {
        if (t >= 0.5f)
            return false;
        const float v = std::sin(std::numbers::pi_v<float> * t) * 0.5f;
        firstMotor = 0.7f * v;
        secondMotor = v;
        return true;
    }
    }
    return false;
}

MissileVisualizerManager::MissileVisualizerManager(AbilityClientContext& context) : m_context(context) {}

MissileVisualizerManager::~MissileVisualizerManager() { clear(); }

// Looks the cue up anew on each call; without a music system the caller gets a default cue.
tamsic::MusicCue MissileVisualizerManager::killCue() const
{
    tamsic::MusicCue cue;
    if (tamsic::MusicSystem* const music = m_context.getMusicSystem())
        music->getCue(KILL_CUE, cue);
    return cue;
}

void MissileVisualizerManager::onAbilityStarted(AbilityMessageReader& reader)
{
    reader.rewind();
    if (reader.getType() != ABILITY_RADAR_JAM)
        return;
    // The sender is read only to get past it: a start message carries the target second, an end
    // message carries it first.
    std::uint8_t sender = 0;
    std::uint8_t target = 0;
    if (!reader.readUInt8(sender) || !reader.readUInt8(target))
        return;
    const Player* const local = m_context.getLocalPlayer();
    if (local != nullptr && local->getId() == target)
        m_jammed = true;
}

void MissileVisualizerManager::onAbilityEnded(AbilityMessageReader& reader)
{
    reader.rewind();
    if (reader.getType() != ABILITY_RADAR_JAM)
        return;
    std::uint8_t target = 0;
    if (!reader.readUInt8(target))
        return;
    const Player* const local = m_context.getLocalPlayer();
    if (local != nullptr && local->getId() == target)
        m_jammed = false;
}

void MissileVisualizerManager::onAbilityUpdate(AbilityMessageReader& reader)
{
    MissileUpdate update;
    if (!readMissileUpdate(reader, update))
        return;
    if (update.kind == MissileUpdateKind::Removed)
        onMissileRemoved(update);
}

void MissileVisualizerManager::update(float) {}

void MissileVisualizerManager::preUpdate() {}

void MissileVisualizerManager::render(float, float) {}

// City effects and rumble need a hit and a local player. The swallowed signal at the end is tested
// on its own and can fire without either.
void MissileVisualizerManager::onMissileRemoved(const MissileUpdate& update)
{
    const Player* const local = m_context.getLocalPlayer();
    const MissileImpactRecord& impact = update.impact;
    const bool targetCity = m_context.getCityNode(update.targetId) != nullptr;
    const bool senderCity = m_context.getCityNode(update.senderId) != nullptr;
    const Player* const target = m_context.getPlayerById(update.targetId);
    const Player* const sender = m_context.getPlayerById(update.senderId);
    if (impact.hit != 0 && local != nullptr) {
        // m_cueBegun stays set here, so a cue that was ended does not begin again with the next
        // kill.
        if (local->getId() == update.targetId && !m_cueDisabled)
            killCue().end();
        if (impact.killed != 0 && local->getId() == update.senderId)
            onLocalKill();
        if (targetCity) {
            // A killing hit is let through whatever isDead() says by now; a plain hit on a dead
            // target is not shown.
            if (impact.killed != 0 || (target != nullptr && !target->isDead()))
                m_context.onCityMissileHit(update.targetId, impact.damage);
            if (impact.killed != 0 && impact.foeKilled == 0 && senderCity && sender != nullptr && !sender->isDead())
                m_context.playCityKillEffect(update.senderId);
        }
        // local is not null here, so equal pointers also prove that target exists.
        if (senderCity && targetCity && target == local) {
            if (impact.killed != 0) {
                addRumble(RumbleCurve::Swell);
                addRumble(RumbleCurve::Bump);
            } else if (!local->isDead()) {
                addRumble(impact.shieldBroken != 0 ? RumbleCurve::Fade : RumbleCurve::Bump);
            }
        }
    }
    if (update.swallowed && senderCity && sender != nullptr)
        missileSwallowed.emit(sender->getGlobeSlot());
}

bool MissileVisualizerManager::rumbleAllowed() const
{
    return m_context.isMouseControllerDisabled() && m_context.isGamePadRumbleEnabled();
}

// A curve asked for while rumble is off is dropped, not kept for later.
void MissileVisualizerManager::addRumble(RumbleCurve curve)
{
    if (rumbleAllowed())
        m_rumbles.push_back({curve, 0.0f});
}

void MissileVisualizerManager::setMotors(float first, float second)
{
    tamsic::InputSystem* const input = m_context.getInputSystem();
    if (input != nullptr && input->isPadConnected(PAD))
        input->setPadVibration(PAD, first, second);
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
    // Time advances before the curve is sampled, so a curve that ends in this frame is erased
    // without adding to the sums.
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
    // Called even when no curve is left, which is what stills the motors after the last one ends.
    setMotors(first, second);
    m_motorsRunning = first > 0.0f || second > 0.0f;
}

void MissileVisualizerManager::onLocalKill()
{
    const Player* const local = m_context.getLocalPlayer();
    if (local == nullptr || local->isInSuddenDeath() || local->isDead() || m_cueBegun || m_cueDisabled)
        return;
    m_cueBegun = true;
    killCue().begin();
}

// m_cueDisabled is left alone, so a disabled cue stays disabled.
void MissileVisualizerManager::clear()
{
    m_jammed = false;
    m_cueBegun = false;
}

} // namespace qv
