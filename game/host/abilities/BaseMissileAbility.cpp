/*
 * Runs an attack from payment to impact and keeps the state of each missile it has in flight.
 * startAttack() charges the sender and settles what holds for the whole ability: black hole, gang
 * factor and perfect hit, so it has to come before launchMissile(), which reads them. update()
 * then moves the missiles, lets arrivals do their damage through killMissile() and broadcasts
 * changes and removals. Boosts, reflections, zaps and defence hits alter the missile state in
 * between, mostly by way of setMissileSpeed(), and go out with the next update. Damage can end the
 * round and call stop() in the middle of an update, which empties the missile map.
 */
#include "game/host/abilities/BaseMissileAbility.h"

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Random.h"
#include "engine/network/NetworkMessage.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/abilities/AbilityIds.h"
#include "game/host/abilities/BlackHoleAbility.h"
#include "game/host/abilities/PowerUpAbility.h"
#include "game/host/match/AttackHitReport.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/AbilityPlayersRecord.h"
#include "game/shared/CityId.h"
#include "game/shared/GameMessages.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace qv {

using tamsic::network::NetworkMessage;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// Share of the path covered, from 0 to 1, as opposed to the share of the time. With a travel time
// of 20, 10 elapsed and an exponent of 1.5 it is about 0.35, not 0.5.
float pathFlown(const MissileStateBlock& state)
{
    const float progress = std::min(state.elapsed / state.travelTime, 1.0f);
    return std::pow(progress, state.curveExponent);
}

} // namespace

// The perfect hit is rolled once here and shared by all missiles of the ability. The first sender
// and target are kept apart from the current ones, which a reflection swaps.
BaseMissileAbility::BaseMissileAbility(ResourceAbilitySystemServer& system, ResourceAbilityType type,
    ResourceKind resourceKind, std::int32_t instanceId, std::int32_t level, std::int32_t cost, std::uint8_t senderId,
    std::uint8_t targetId, float travelTime, const MissileParams& params)
    : ResourceAbility(system, type, instanceId, senderId, targetId, travelTime, resourceKind, cost, level),
      m_params(params), m_damage(params.damage), m_firstSender(senderId), m_firstTarget(targetId)
{
    // A chance of 0 never hits, even on a draw of exactly 0: the interceptor's params have no
    // perfect-hit speed-up to divide by.
    const float roll = tamsic::util::randomFloat(0.0f, 1.0f);
    m_perfectHit = m_params.perfectHitChance > 0.0f && roll <= m_params.perfectHitChance;
}

bool BaseMissileAbility::startAttack(AbilityList& abilities)
{
    ServerPlayer* const sender = getSenderPlayer();
    const ServerPlayer* const target = getTargetPlayer();
    // The debit stands last, so nothing is charged when either player is missing or dead.
    if (!isAlive(sender) || !isAlive(target) || !debitResource(*sender))
        return false;
    // Kept before a black hole can turn the target to the sender, so the start message still names
    // the player who was chosen.
    const std::uint8_t chosenTarget = getTarget();
    if (!swallowIntoBlackHole(abilities)) {
        // A set, so a player with several missiles on the same target counts once. Each other
        // attacker halves the damage: two of them give a factor of 0.25.
        std::set<std::uint8_t> others;
        for (const auto& ability : abilities)
            if (isAttackMissileType(ability->getType()) && ability->getTarget() == getTarget()
                && ability->getSender() != getSender())
                others.insert(ability->getSender());
        m_gangFactor = std::pow(0.5f, static_cast<float>(others.size()));
        // Only a charge actually used makes a perfect hit; a spent power-up leaves the roll alone.
        for (const auto& ability : abilities)
            if (ability->getType() == ResourceAbilityType::PowerUp && ability->getSender() == getSender()) {
                if (static_cast<PowerUpAbility&>(*ability).useAttackCharge())
                    m_perfectHit = true;
                // Only the first power-up of the sender is asked, whether or not it had a charge
                // left.
                break;
            }
    }
    broadcast(makeMessage(
        msg::Game_PlayerResourceAbilityStarted, AbilityPlayersRecord{.sender = getSender(), .target = chosenTarget}));
    return true;
}

// Looks for a black hole aimed at this ability's sender and passes over those without room. The
// first that has room takes the attack, which from then on targets its own sender and can be
// neither reflected nor slowed by a zap.
bool BaseMissileAbility::swallowIntoBlackHole(const AbilityList& abilities)
{
    for (const auto& ability : abilities) {
        if (ability->getType() != ResourceAbilityType::BlackHole || ability->getTarget() != getSender())
            continue;
        auto& hole = static_cast<BlackHoleAbility&>(*ability);
        if (!hole.hasRoom())
            continue;
        setTarget(getSender());
        m_swallowed = true;
        hole.swallowMissile(getType());
        return true;
    }
    return false;
}

// Being swallowed goes before a perfect hit: the black hole's travel time then replaces the
// ability's own. Otherwise a perfect hit divides the duration, so 25 seconds with a modifier of
// 1.25 become 20.
std::uint16_t BaseMissileAbility::launchMissile(
    std::uint8_t reversed, std::uint8_t interceptorWithoutTarget, float curveScale)
{
    MissileState missile;
    missile.id = AbilityIds::nextMissileId();
    float travelTime = getDuration();
    if (m_swallowed)
        travelTime = m_params.blackHoleTravelTime;
    else if (m_perfectHit)
        travelTime = getDuration() / m_params.perfectHitTravelTimeModifier;
    // Strength decides whether the missile does damage on arrival. It is separate from the count
    // of defence hits, which destroys the missile in flight.
    missile.strength = m_params.hitsAllowed;
    missile.state.reversed = reversed;
    missile.state.interceptorWithoutTarget = interceptorWithoutTarget;
    missile.state.curveScale = curveScale;
    missile.state.perfectHit = m_perfectHit ? 1 : 0;
    missile.state.travelTime = travelTime;
    missile.state.curveExponent = m_params.curveExponent;
    // The state that sendMissileChanged() compares the live one with.
    missile.sent.travelTime = travelTime;
    missile.sent.curveScale = curveScale;
    missile.sent.curveExponent = 1.0f;
    // Missile ids start again at 0 after 65535; should an id still be present here, the new
    // missile takes its place.
    const auto inserted = m_missiles.insert_or_assign(missile.id, missile);
    broadcast(makeMissileUpdate(MissileUpdateKind::Launched, inserted.first->second));
    return missile.id;
}

// Travel time multiplied by the share of the path still ahead, so on a curved flight it differs
// from travelTime minus elapsed: with 20, 10 elapsed and an exponent of 1.5 it gives about 12.9.
// An unknown id gives 0, the same as a missile that has arrived.
float BaseMissileAbility::getRemainingTime(std::uint16_t id) const
{
    const auto it = m_missiles.find(id);
    if (it == m_missiles.end())
        return 0.0f;
    const MissileStateBlock& state = it->second.state;
    return state.travelTime * (1.0f - pathFlown(state));
}

float BaseMissileAbility::getPathFlown(std::uint16_t id) const
{
    const auto it = m_missiles.find(id);
    return it == m_missiles.end() ? 0.0f : pathFlown(it->second.state);
}

// The factor multiplies the travel time, so above 1 slows the missile and below 1 speeds it up.
// The share of time flown is kept so that the missile does not jump: 25 seconds with 10 elapsed
// and a factor of 2 become 50 with 20 elapsed. The result is held between the two travel time
// limits.
void BaseMissileAbility::setMissileSpeed(std::uint16_t id, float factor)
{
    const auto it = m_missiles.find(id);
    if (it == m_missiles.end())
        return;
    MissileStateBlock& state = it->second.state;
    // Taken before the travel time changes, as it is a share of the old one.
    const float progress = std::min(state.elapsed / state.travelTime, 1.0f);
    const float travelTime = std::clamp(state.travelTime * factor, m_params.minTravelTime, m_params.maxTravelTime);
    // A factor that is no number leaves the flight as it was.
    if (!std::isfinite(travelTime) || travelTime <= 0.0f)
        return;
    state.travelTime = travelTime;
    state.elapsed = travelTime * progress;
}

// Returns whether missiles are still in flight; false also when a player is gone or an impact
// ended the round. A missile is first checked for destruction, then moved, then checked for
// arrival, and only one that survives all this has its changes sent.
bool BaseMissileAbility::update(float seconds, AbilityList& abilities)
{
    if (getSenderPlayer() == nullptr || getTargetPlayer() == nullptr)
        return false;
    for (auto it = m_missiles.begin(); it != m_missiles.end();) {
        MissileState& missile = it->second;
        // Shot down since the last update: it goes without an impact and so without damage.
        if (missile.impact.destroyed != 0) {
            sendMissileRemoved(missile);
            it = m_missiles.erase(it);
            continue;
        }
        // A paused missile gains no time but is still checked and sent.
        if (missile.state.paused == 0)
            missile.state.elapsed += seconds;
        if (missile.state.elapsed >= missile.state.travelTime) {
            onMissileImpact(missile, abilities);
            // The impact ended the round: the stop has already removed every missile.
            if (isFinished())
                return false;
            sendMissileRemoved(missile);
            it = m_missiles.erase(it);
            continue;
        }
        // Measured along the path, not by time alone. The mark is not taken back here when the
        // missile is slowed later, so reflectMissile() checks the time once more.
        if (missile.state.reflectable == 0 && getRemainingTime(missile.id) < m_params.reflectorReactionTime)
            missile.state.reflectable = 1;
        // Sent after the steps above, so that one message carries everything this update changed.
        sendMissileChanged(missile, Resend::IfChanged);
        ++it;
    }
    return !m_missiles.empty();
}

void BaseMissileAbility::stop(AbilityList&)
{
    // Set first, since update() and killMissile() test it after dealing damage to learn that their
    // missile references no longer hold.
    markFinished();
    for (const auto& [id, missile] : m_missiles)
        sendMissileRemoved(missile);
    m_missiles.clear();
}

void BaseMissileAbility::addMissileProgress(std::vector<MissileProgressRecord>& out) const
{
    // The progress is the share of time flown, without the curve.
    for (const auto& [id, missile] : m_missiles)
        out.push_back({.id = id, .progress = missile.state.elapsed / missile.state.travelTime});
}

void BaseMissileAbility::onMissileImpact(MissileState& missile, AbilityList& abilities)
{
    // A swallowed missile damages no one; black holes aimed at the sender are told of its arrival
    // instead.
    if (m_swallowed) {
        for (const auto& ability : abilities)
            if (ability->getType() == ResourceAbilityType::BlackHole && ability->getTarget() == getSender())
                static_cast<BlackHoleAbility&>(*ability).onMissileArrived(getType());
        return;
    }
    // A missile weakened to 0 still flies to its end, but does nothing there.
    if (missile.strength > 0)
        killMissile(missile, abilities);
}

// Works from the first sender and target, which stay put when the ability's players are swapped,
// so the direction of each missile alone decides where it lands.
std::uint8_t BaseMissileAbility::getMissileDestination(const MissileState& missile) const
{
    return missile.state.reversed != 0 ? m_firstSender : m_firstTarget;
}

void BaseMissileAbility::killMissile(MissileState& missile, AbilityList& abilities)
{
    // Each missile hits the city it flies to, even when only some of an ability's missiles were
    // sent back; the attacker is the city at the other end.
    const std::uint8_t targetId = getMissileDestination(missile);
    const std::uint8_t attackerId = targetId == m_firstTarget ? m_firstSender : m_firstTarget;
    ServerPlayer* const target = getServer().getPlayer(targetId);
    if (target == nullptr) {
        log(LogLevel::Trace, "BaseMissileAbility::killMissile() - removing missile damage, no target player");
        return;
    }
    // A player in either state takes no damage. Returning here also spares the power-up charge and
    // leaves the attacker without a hit report.
    const std::int32_t flags = target->getStateFlags();
    if ((flags & (PLAYER_STATE_INVINCIBLE | PLAYER_STATE_LATE_JOINER)) != 0) {
        log(LogLevel::Trace, "BaseMissileAbility::killMissile() - removing missile damage, state flags: ", flags);
        return;
    }
    // The first power-up found on the city being hit supplies the factor; without one the damage
    // stays whole.
    float defenseFactor = 1.0f;
    for (const auto& ability : abilities)
        if (ability->getType() == ResourceAbilityType::PowerUp && ability->getTarget() == targetId) {
            defenseFactor = static_cast<PowerUpAbility&>(*ability).useDefenseCharge();
            break;
        }
    float damage = static_cast<float>(m_damage);
    if (m_perfectHit)
        damage *= m_params.perfectHitDamageFactor;
    ServerPlayer* sender = getServer().getPlayer(attackerId);
    // An attacking Hot Lava city does more damage the weaker it is. With 0.1 health left the
    // divisor is 190, so 95 health and shield give m = 0.5, and a bonus of 1.1 makes the factor
    // 0.5 + 1.1 * 0.5 = 1.05. At 190 or more it is 1, at 0 the full 1.1.
    if (sender != nullptr && sender->isCity(CityId::HotLava)) {
        const float strength = static_cast<float>(sender->getHealth() + sender->getShield());
        const float m = std::min(strength / (200.0f - 100.0f * m_params.hotLavaHealthLeft), 1.0f);
        damage *= m + m_params.hotLavaMaxDamageBonus * (1.0f - m);
    }
    // The added 0.5 makes the later truncation round to the nearest whole number: 15 damage halved
    // by one other attacker is 7.5 and lands as 8.
    const float scaled =
        m_gangFactor * damage * defenseFactor * m_params.damageMultiplier * target->getDamageFactor() + 0.5f;
    // Nothing below 0 (a heal) and nothing beyond what an int holds reaches the target.
    const std::int32_t amount = std::isfinite(scaled) ? std::max(0, tamsic::util::truncateToInt32(scaled)) : 0;
    // Kept to work out below what the damage really did, as applyDamage() gets only the amount
    // asked for.
    const std::int32_t healthBefore = target->getHealth();
    const std::int32_t shieldBefore = target->getShield();
    // The damage may end the round, which stops this ability and drops its missiles: from here on
    // only locals are safe until the stop is ruled out.
    target->applyDamage(attackerId, amount);
    MissileImpactRecord record;
    // Looked up again rather than using the pointer from before the damage.
    sender = getServer().getPlayer(attackerId);
    record.hit = 1;
    // Counts only the blow that takes the health from above 0 to 0, so hitting a city already at 0
    // is no second kill.
    record.killed = healthBefore > 0 && target->getHealth() == 0 ? 1 : 0;
    if (record.killed != 0 && sender != nullptr && sender->isFoe(target->getId()))
        record.foeKilled = 1;
    record.shieldBroken = shieldBefore > 0 && target->getShield() == 0 ? 1 : 0;
    // With a shield up at impact, the damage counted is what the shield lost; health counts only
    // when there was no shield.
    if (shieldBefore > 0)
        record.damage = shieldBefore - target->getShield();
    else if (healthBefore > 0)
        record.damage = healthBefore - target->getHealth();
    record.perfectHit = m_perfectHit ? 1 : 0;
    // Stored in the missile so that the removal message update() sends next carries it. After a
    // stop the missile is gone and must not be written to.
    if (!isFinished())
        missile.impact = record;
    m_damageDealt += record.damage;
    if (sender != nullptr) {
        AttackHitReport report;
        report.hit = true;
        report.killed = record.killed != 0;
        report.shieldBroken = record.shieldBroken != 0;
        report.damage = record.damage;
        report.foeKilled = record.foeKilled != 0;
        report.perfectHit = record.perfectHit != 0;
        sender->onAttackHitDealt(report);
    }
}

// A missile holds one boost at a time, and a second call changes nothing. The extra strength can
// arm a missile again that had been weakened to 0.
void BaseMissileAbility::boostMissile(std::uint16_t id)
{
    const auto it = m_missiles.find(id);
    if (it == m_missiles.end() || it->second.state.boosted != 0)
        return;
    it->second.state.boosted = 1;
    setMissileSpeed(id, m_params.boostTravelTimeModifier);
    ++it->second.strength;
}

// An id of -1 means every missile, which is why the parameter is wider than a missile id. Only the
// flag and the travel time go back; strength is left to the caller, and zap() lowers it itself.
void BaseMissileAbility::unboostMissile(std::int32_t id)
{
    for (auto& [missileId, missile] : m_missiles) {
        if ((id != -1 && missileId != id) || missile.state.boosted == 0)
            continue;
        missile.state.boosted = 0;
        setMissileSpeed(missileId, 1.0f / m_params.boostTravelTimeModifier);
    }
}

// Boosts up to count missiles that have no boost yet. The first number is how many were boosted,
// the second how many of them came back to exactly their starting strength: with one hit allowed,
// a missile going from 0 to 1 counts there, one going from 1 to 2 does not.
std::pair<std::int32_t, std::int32_t> BaseMissileAbility::boostMissiles(std::int32_t count)
{
    std::pair<std::int32_t, std::int32_t> result{0, 0};
    for (auto& [id, missile] : m_missiles) {
        if (result.first >= count)
            break;
        if (missile.state.boosted != 0)
            continue;
        boostMissile(id);
        ++result.first;
        if (missile.strength == m_params.hitsAllowed)
            ++result.second;
    }
    return result;
}

// Turns one missile round in flight. Forced skips the reflectable mark and the reaction time, but
// not the other refusals: an unknown id, a swallowed attack, or a missile with neither strength
// nor boost.
bool BaseMissileAbility::reflectMissile(std::uint16_t id, Reflection reflection)
{
    const auto it = m_missiles.find(id);
    if (it == m_missiles.end() || m_swallowed)
        return false;
    MissileState& missile = it->second;
    MissileStateBlock& state = missile.state;
    const bool forced = reflection == Reflection::Forced;
    if (state.reflectable == 0 && !forced)
        return false;
    // The mark may date from before a slowdown: a missile with 1 second left has 2 after a zap
    // with factor 2, more than a reaction time of 1.5.
    if (state.travelTime - state.elapsed > m_params.reflectorReactionTime && !forced)
        return false;
    if (missile.strength <= 0 && state.boosted == 0)
        return false;
    // Without strength, the boost is what allows the reflection, and it is used up by it.
    if (missile.strength <= 0)
        unboostMissile(id);
    state.reversed = state.reversed != 0 ? 0 : 1;
    state.reflectable = 0;
    // The way back takes as long as the way already flown: 19 of 20 seconds elapsed become 1 of
    // 20. A modifier of 0.75 then makes that 0.75 of 15.
    state.elapsed = state.travelTime - state.elapsed;
    setMissileSpeed(id, m_params.reflectorTravelTimeModifier);
    state.curveExponent = 1.0f;
    state.reflected = 1;
    return true;
}

// A reflection by the Reflector city makes the whole ability a perfect hit, not just the missile
// sent back, and gives its missiles the matching change of travel time.
void BaseMissileAbility::applyReflectorCityRule(std::uint8_t reflectorId)
{
    const ServerPlayer* const reflector = getServer().getPlayer(reflectorId);
    if (reflector == nullptr || !reflector->isCity(CityId::Reflector))
        return;
    m_perfectHit = true;
    for (auto& [id, missile] : m_missiles) {
        missile.state.perfectHit = 1;
        setMissileSpeed(id, 1.0f / m_params.perfectHitTravelTimeModifier);
    }
}

void BaseMissileAbility::swapSenderAndTarget()
{
    const std::uint8_t sender = getSender();
    setSender(getTarget());
    setTarget(sender);
}

bool BaseMissileAbility::reflect()
{
    if (getSenderPlayer() == nullptr || getTargetPlayer() == nullptr || m_missiles.empty())
        return false;
    if (!reflectMissile(m_missiles.begin()->first, Reflection::IfReflectable))
        return false;
    // Comes before the swap, because until then the reflecting player is still the target.
    applyReflectorCityRule(getTarget());
    swapSenderAndTarget();
    return true;
}

// Takes away the perfect hit and all boosts, then applies the zap's travel time modifier. A
// swallowed attack loses the first two but keeps its travel time.
void BaseMissileAbility::zap()
{
    m_perfectHit = false;
    for (auto& [id, missile] : m_missiles) {
        if (missile.state.boosted != 0) {
            unboostMissile(id);
            // Takes back the strength that the boost had added, as unboosting leaves it alone.
            --missile.strength;
        }
        if (m_swallowed)
            continue;
        setMissileSpeed(id, m_params.zapTravelTimeModifier);
        // Brings back the curve of the launch, which a reflection had replaced with an even
        // flight.
        missile.state.curveExponent = m_params.curveExponent;
        ++missile.state.zapCount;
        if (missile.state.perfectHit != 0) {
            missile.state.perfectHit = 0;
            // Multiplies by what the perfect hit had divided the travel time by.
            setMissileSpeed(id, m_params.perfectHitTravelTimeModifier);
        }
    }
}

// A boost absorbs the hit and is lost in its place. Otherwise the hit counts, and with two allowed
// the second one destroys the missile; update() removes it on its next pass.
void BaseMissileAbility::defenseHit(MissileState& missile)
{
    if (missile.state.boosted != 0)
        unboostMissile(missile.id);
    else
        ++missile.state.defenseHits;
    if (missile.state.defenseHits >= m_params.hitsAllowed)
        missile.impact.destroyed = 1;
}

void BaseMissileAbility::onMissileDefenseHit()
{
    for (auto& [id, missile] : m_missiles)
        defenseHit(missile);
}

// Looks at the first missile alone and gives its id while it still has strength, or -1, which no
// missile id can be.
std::int32_t BaseMissileAbility::getReflectableMissile() const
{
    if (m_missiles.empty() || m_swallowed)
        return -1;
    const MissileState& first = m_missiles.begin()->second;
    return first.strength > 0 ? first.id : -1;
}

NetworkMessage BaseMissileAbility::makeMissileUpdate(MissileUpdateKind kind, const MissileState& missile) const
{
    MissileUpdate update;
    update.type = getType();
    update.instanceId = m_instanceId;
    update.kind = kind;
    update.senderId = getSender();
    update.targetId = getTarget();
    update.missileId = missile.id;
    update.state = missile.state;
    update.impact = missile.impact;
    update.swallowed = m_swallowed;
    fillMissileUpdate(update);
    return makeMessage(msg::Game_PlayerResourceAbilityUpdate, update);
}

// Adds nothing here; makeMissileUpdate() calls it last, when the common fields are already set.
void BaseMissileAbility::fillMissileUpdate(MissileUpdate&) const {}

// Goes to one player with the missile's present state and leaves the sent state alone, since the
// others receive nothing.
void BaseMissileAbility::sendMissileLaunchedTo(const ServerPlayer& player, const MissileState& missile) const
{
    sendTo(player, makeMissileUpdate(MissileUpdateKind::Launched, missile));
}

void BaseMissileAbility::sendMissileChanged(MissileState& missile, Resend resend)
{
    if (resend == Resend::IfChanged && !missile.state.differsForSend(missile.sent))
        return;
    broadcast(makeMissileUpdate(MissileUpdateKind::Changed, missile));
    // Later comparisons must run against what was last broadcast, or the same change would go out
    // with each update.
    missile.sent = missile.state;
}

void BaseMissileAbility::sendMissileRemoved(const MissileState& missile)
{
    broadcast(makeMissileUpdate(MissileUpdateKind::Removed, missile));
}

// Only sets the flag, which update() reads before adding time; nothing is sent from here.
void BaseMissileAbility::setMissilesPaused(bool paused)
{
    for (auto& [id, missile] : m_missiles)
        missile.state.paused = paused ? 1 : 0;
}

void BaseMissileAbility::resendMissiles()
{
    for (auto& [id, missile] : m_missiles)
        sendMissileChanged(missile, Resend::Always);
}

// 0 also when no missile is in flight, so the caller cannot tell that from an impact due now.
float BaseMissileAbility::getTimeToImpact() const
{
    return m_missiles.empty() ? 0.0f : getRemainingTime(m_missiles.begin()->first);
}

bool BaseMissileAbility::hasBoostedMissile() const
{
    return std::any_of(m_missiles.begin(), m_missiles.end(), [](const auto& m) { return m.second.state.boosted != 0; });
}

// Zaps on a swallowed attack do not show here, as zap() skips the count for them.
bool BaseMissileAbility::hasBeenZapped() const
{
    return std::any_of(m_missiles.begin(), m_missiles.end(), [](const auto& m) { return m.second.state.zapCount > 0; });
}

bool BaseMissileAbility::isMissileBoosted(std::uint16_t id) const
{
    const auto it = m_missiles.find(id);
    return it != m_missiles.end() && it->second.state.boosted != 0;
}

bool BaseMissileAbility::isMissileArmed(std::uint16_t id) const
{
    const auto it = m_missiles.find(id);
    return it != m_missiles.end() && it->second.strength > 0;
}

bool BaseMissileAbility::isMissileReversed(std::uint16_t id) const
{
    const auto it = m_missiles.find(id);
    return it != m_missiles.end() && it->second.state.reversed != 0;
}

// Has no lower limit, so strength can fall below 0; the other methods therefore test for above 0
// rather than for exactly 0.
void BaseMissileAbility::weakenMissile(std::uint16_t id)
{
    const auto it = m_missiles.find(id);
    if (it != m_missiles.end())
        --it->second.strength;
}

void BaseMissileAbility::fillReport(AbilityReport& report) const
{
    // The sum over all impacts so far, counted as what targets really lost and not as the damage
    // asked for.
    report.damageDealt = m_damageDealt;
    report.perfectHit = m_perfectHit;
}

} // namespace qv
