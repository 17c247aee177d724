/*
 * Turns ability requests into running abilities on the host and drives them until they end.
 * Requests and direct calls come with player ids, are resolved to server players and meet in
 * use(), which reads the level from the sender's amount, has createAbility() build the object and
 * starts it. A started ability joins m_abilities, the list that update() ticks, the queries read
 * and stopAllAbilities() empties. Ending goes through endAbility(), which stops the ability before
 * it signals and reports. Finished abilities are erased after the walk and before the missiles'
 * progress goes out.
 */
#include "game/host/abilities/ResourceAbilitySystemServer.h"

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/network/NetworkMessage.h"
#include "engine/session/Session.h"
#include "game/host/abilities/AbilityIds.h"
#include "game/shared/AbilityTypes.h"
#include "game/shared/ClientRequest.h"
#include "game/host/abilities/BlackHoleAbility.h"
#include "game/host/abilities/MissileAbility.h"
#include "game/host/abilities/MissileBoostAbility.h"
#include "game/host/abilities/MissileDefenseAbility.h"
#include "game/host/abilities/MissileReflectorAbility.h"
#include "game/host/abilities/MissileZapperAbility.h"
#include "game/host/abilities/MonsterMissileAbility.h"
#include "game/host/abilities/PowerUpAbility.h"
#include "game/host/abilities/PuzzleLockAbility.h"
#include "game/host/abilities/RadarJamAbility.h"
#include "game/host/abilities/StarGeneratorAbility.h"
#include "game/host/abilities/TripleMissileAbility.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/GameMessages.h"
#include "game/shared/PlayerResourceAbilityRequestPayload.h"
#include "game/shared/RecordStream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// What the host makes an ability of: its system, its instance id, its players and the rules it reads.
struct AbilityMaking {
    // The references are borrowed for one make call. The missile is a local of createAbility(), so
    // an ability that keeps it needs its own copy.
    ResourceAbilitySystemServer& system;
    std::int32_t instanceId;
    std::uint8_t sender;
    std::uint8_t target;
    const AbilitySettings& settings;
    // The attack level's missile, with the damage it deals to this target.
    const MissileParams& missile;
};

// How the host makes each ability type: a new ability adds its row here.
struct AbilityMaker {
    ResourceAbilityType type;
    // A plain function pointer, so a maker's lambda can't capture; whatever it needs has to come
    // in through AbilityMaking.
    std::shared_ptr<ResourceAbility> (*make)(const AbilityMaking& m);
};

using Made = std::shared_ptr<ResourceAbility>;

constexpr std::array<AbilityMaker, RESOURCE_ABILITY_TYPE_COUNT> ABILITY_MAKERS = {{
    {ResourceAbilityType::Missile,
        [](const AbilityMaking& m) -> Made {
            // The three missile types take their cost before the players, the other types after
            // them.
            return std::make_shared<MissileAbility>(m.system, m.instanceId, m.settings.missileCost, m.sender, m.target,
                m.settings.missileTravelTime, m.missile);
        }},
    {ResourceAbilityType::TripleMissile,
        [](const AbilityMaking& m) -> Made {
            return std::make_shared<TripleMissileAbility>(m.system, m.instanceId, m.settings.tripleMissileCost,
                m.sender, m.target, m.settings.tripleMissileTravelTime, m.missile,
                m.settings.tripleMissileSplitUpDistance);
        }},
    {ResourceAbilityType::MonsterMissile,
        [](const AbilityMaking& m) -> Made {
            return std::make_shared<MonsterMissileAbility>(m.system, m.instanceId, m.settings.monsterMissileCost,
                m.sender, m.target, m.settings.monsterMissileTravelTime, m.missile,
                m.settings.citySkillMonsterMansionTravelTimeModifier,
                m.settings.citySkillMonsterMansionDamageModifier);
        }},
    {ResourceAbilityType::StarGenerator,
        [](const AbilityMaking& m) -> Made {
            return std::make_shared<StarGeneratorAbility>(m.system, m.instanceId, m.sender, m.target,
                m.settings.starGeneratorCost, m.settings.starGeneratorDuration);
        }},
    {ResourceAbilityType::MissileBoost,
        [](const AbilityMaking& m) -> Made {
            return std::make_shared<MissileBoostAbility>(m.system, m.instanceId, m.sender, m.target,
                m.settings.missileBoostCost, m.settings.missileBoostNumBoosts);
        }},
    {ResourceAbilityType::PowerUp,
        [](const AbilityMaking& m) -> Made {
            // Duration comes before cost here, the reverse of StarGenerator and RadarJam. Numbers
            // convert implicitly, so swapped arguments could still compile.
            return std::make_shared<PowerUpAbility>(m.system, m.instanceId, m.sender, m.target,
                m.settings.powerUpDuration, m.settings.powerUpCost, m.settings.powerUpNumUses,
                m.settings.powerUpDefenseFactor);
        }},
    {ResourceAbilityType::MissileDefense,
        [](const AbilityMaking& m) -> Made {
            return std::make_shared<MissileDefenseAbility>(m.system, m.instanceId, m.sender, m.target,
                m.settings.missileDefenseCost, m.settings.missileDefenseTravelTime,
                m.settings.missileDefenseCrashedTravelTime);
        }},
    {ResourceAbilityType::MissileZapper,
        [](const AbilityMaking& m) -> Made {
            return std::make_shared<MissileZapperAbility>(
                m.system, m.instanceId, m.sender, m.target, m.settings.missileZapperCost);
        }},
    {ResourceAbilityType::MissileReflector,
        [](const AbilityMaking& m) -> Made {
            return std::make_shared<MissileReflectorAbility>(
                m.system, m.instanceId, m.sender, m.target, m.settings.missileReflectorCost);
        }},
    {ResourceAbilityType::RadarJam,
        [](const AbilityMaking& m) -> Made {
            return std::make_shared<RadarJamAbility>(m.system, m.instanceId, m.sender, m.target,
                m.settings.radarJamCost, m.settings.radarJamDuration);
        }},
    {ResourceAbilityType::PuzzleLock,
        [](const AbilityMaking& m) -> Made {
            return std::make_shared<PuzzleLockAbility>(m.system, m.instanceId, m.sender, m.target,
                m.settings.puzzleLockCost, m.settings.puzzleLockAxisChangeTime,
                m.settings.puzzleLockMinComboUnlockSize, m.settings.puzzleLockMaxComboUnlockSize);
        }},
    {ResourceAbilityType::BlackHole,
        [](const AbilityMaking& m) -> Made {
            return std::make_shared<BlackHoleAbility>(m.system, m.instanceId, m.sender, m.target,
                m.settings.blackHoleCost, m.settings.blackHoleDuration, m.settings.blackHoleNumHits);
        }},
}};
// createAbility() picks a row by the type's index and doesn't compare the row's own type, so a
// misplaced row would build the wrong ability.
static_assert(isInTypeOrder(ABILITY_MAKERS), "one maker per ability type, in the order of the types");

bool holds(const Player& player, std::int32_t flag)
{
    return (player.getStateFlags() & flag) != 0;
}

} // namespace

// The base class gets the server first, then the rules are read and the request handler is
// registered, so a request finds the settings filled.
ResourceAbilitySystemServer::ResourceAbilitySystemServer(
    GameServer& server, const tamsic::util::ConfigFile& rules, float damageMultiplier, bool modifierFlag)
    : GameSystemServer(server), m_damageMultiplier(damageMultiplier), m_modifierFlag(modifierFlag),
      m_handlerToken(std::make_shared<ResourceAbilitySystemServer*>(this))
{
    m_settings.read(rules);
    // NaN or infinity would spread into the damage of every missile made from this value, so it is
    // replaced once here.
    if (!std::isfinite(m_damageMultiplier)) {
        log(LogLevel::Warning, "ResourceAbilitySystemServer - damage multiplier is not a finite number, using 1");
        m_damageMultiplier = 1.0f;
    }
    // The handler captures a weak pointer, not this: a strong one would keep the token alive after
    // the system is gone. Once the system is destroyed, lock() yields null and a late request does
    // nothing.
    const std::weak_ptr<ResourceAbilitySystemServer*> token = m_handlerToken;
    server.addRequestHandler<PlayerResourceAbilityRequestPayload>(RequestRight::AbilityUser,
        "ResourceAbilitySystemServer::onResourceAbilityRequest()",
        [token](ServerPlayer& sender, const PlayerResourceAbilityRequestPayload& request) {
            if (const auto system = token.lock())
                (*system)->onResourceAbilityRequest(sender, request);
        });
}

ResourceAbilitySystemServer::~ResourceAbilitySystemServer() = default;

void ResourceAbilitySystemServer::onResourceAbilityRequest(
    ServerPlayer& sender, const PlayerResourceAbilityRequestPayload& request)
{
    // Requests that arrive outside active play are dropped without an answer to the client.
    if (!isRunning() || !isActive())
        return;
    const ServerPlayer* const target = getServer().getPlayer(request.target);
    if (target == nullptr || !mayUse(sender, *target))
        return;
    use(sender, *target, *toResourceKind(request.kind));
}

// Answers for the players' state flags alone. Kind, amount and cost are checked later, in use()
// and the ability's start(), so true doesn't promise that an ability will start.
bool ResourceAbilitySystemServer::canUseAbility(std::uint8_t senderId, std::uint8_t targetId) const
{
    const ServerPlayer* const sender = getServer().getPlayer(senderId);
    const ServerPlayer* const target = getServer().getPlayer(targetId);
    return sender != nullptr && target != nullptr && mayUse(*sender, *target);
}

// Applies the flag rules of mayUse(). The isRunning() and isActive() checks sit in
// onResourceAbilityRequest(), not here.
void ResourceAbilitySystemServer::requestAbility(std::uint8_t senderId, std::uint8_t targetId, ResourceKind kind)
{
    ServerPlayer* const sender = getServer().getPlayer(senderId);
    const ServerPlayer* const target = getServer().getPlayer(targetId);
    if (sender != nullptr && target != nullptr && mayUse(*sender, *target))
        use(*sender, *target, kind);
}

// Skips mayUse(), so the state flags don't matter to this caller. The self-aim rule, the level
// range and the ability's own checks still apply, since they lie behind use().
void ResourceAbilitySystemServer::useAbility(std::uint8_t senderId, std::uint8_t targetId, ResourceKind kind)
{
    ServerPlayer* const sender = getServer().getPlayer(senderId);
    const ServerPlayer* const target = getServer().getPlayer(targetId);
    if (sender != nullptr && target != nullptr)
        use(*sender, *target, kind);
}

bool ResourceAbilitySystemServer::mayUse(const ServerPlayer& sender, const ServerPlayer& target)
{
    if (holds(sender, PLAYER_STATE_MAY_USE_ABILITIES) && holds(target, PLAYER_STATE_TARGETABLE))
        return true;
    // Compares addresses, so both references must be the server's own player objects; a copy of
    // the sender would not count as himself.
    return &sender == &target && holds(sender, PLAYER_STATE_LATE_JOINER);
}

void ResourceAbilitySystemServer::use(ServerPlayer& sender, const ServerPlayer& target, ResourceKind kind)
{
    // Boost and Defense act on their user: the menu and the bots aim them at him.
    if ((kind == ResourceKind::Boost || kind == ResourceKind::Defense) && &sender != &target)
        return;
    // Read before start() debits the amount, so the level reflects what the sender had when he
    // used the ability.
    const std::int32_t level = resourceLevel(sender.getResource(kind));
    if (level < 1 || level > MAX_ABILITY_LEVEL)
        return;
    // The new ability isn't in the list yet while start() scans it, so it finds others of its type
    // but never itself. A false from start() isn't always a refusal: a star generator debits the
    // sender, restarts the one already running and then returns false, which leads to no list
    // entry, signal or report.
    const std::shared_ptr<ResourceAbility> ability = createAbility(sender, target, kind, level);
    if (ability == nullptr || !ability->start(m_abilities))
        return;
    // Added before the signal, so a listener that queries the system already finds the new
    // ability.
    m_abilities.push_back(ability);
    abilityStarted.emit(ability, ability->getType());
    sender.onResourceAbilityUsed(ability->makeReport());
}

std::shared_ptr<ResourceAbility> ResourceAbilitySystemServer::createAbility(
    const ServerPlayer& sender, const ServerPlayer& target, ResourceKind resourceKind, std::int32_t level)
{
    // A kind and level without an ability type gives null, which use() treats like a failed start.
    const std::optional<ResourceAbilityType> type = abilityTypeOf(resourceKind, level);
    if (!type)
        return nullptr;
    const std::uint8_t senderId = sender.getId();
    const std::uint8_t targetId = target.getId();
    const AbilitySettings& s = m_settings;
    // Stays default-constructed for kinds other than Attack; the makers of the missile types are
    // the ones that read it.
    MissileParams params;
    if (resourceKind == ResourceKind::Attack) {
        const float foeFactor = sender.isFoe(targetId) ? s.foeDamageBonusFactor : 1.0f;
        params = s.missileParams(level, m_damageMultiplier);
        // The foe bonus comes on top of the damage for this level, and the fraction is cut off: 25
        // damage with a factor of 1.5 is 37.5 and becomes 37.
        params.damage = tamsic::util::truncateToInt32(static_cast<float>(params.damage) * foeFactor);
    }
    // The instance id is drawn before start() runs, so an ability that fails to start uses one up
    // and ids may have gaps.
    const AbilityMaking making{.system = *this,
        .instanceId = AbilityIds::nextInstanceId(),
        .sender = senderId,
        .target = targetId,
        .settings = s,
        .missile = params};
    return ABILITY_MAKERS[toIndex(*type)].make(making);
}

void ResourceAbilitySystemServer::update(float dt)
{
    GameSystemServer::update(dt);
    if (isActive()) {
        // Indexed, and each ability held through its calls: an impact may end the round and with it
        // empty the list under this walk.
        for (std::size_t i = 0; i < m_abilities.size() && isActive(); ++i) {
            // The size is read again on each pass, so an ability added during the walk is ticked
            // in the same step.
            const std::shared_ptr<ResourceAbility> ability = m_abilities[i];
            if (ability->isFinished() || ability->update(dt, m_abilities))
                continue;
            // A call inside update() may already have ended this ability, for instance through
            // stopAllAbilities(); a second end would signal and report it twice.
            if (!ability->isFinished())
                endAbility(ability);
        }
    }
    // Erasing waits until the walk is over, because removing entries earlier would shift the
    // indices. It also runs while the system is inactive, as does the progress message.
    std::erase_if(m_abilities, [](const auto& ability) { return ability->isFinished(); });
    sendMissileProgress();
}

void ResourceAbilitySystemServer::endAbility(const std::shared_ptr<ResourceAbility>& ability)
{
    // Stopping comes first so that listeners and the report see the ability in its final state.
    ability->stop(m_abilities);
    abilityEnded.emit(ability, ability->getType());
    // The user may have left while his ability ran; then there is no one to keep the report.
    if (ServerPlayer* const user = getServer().getPlayer(ability->getSender()))
        user->onAbilityEvent(ability->makeReport());
}

void ResourceAbilitySystemServer::sendMissileProgress()
{
    std::vector<MissileProgressRecord>& missiles = m_progressUpdate.missiles;
    missiles.clear();
    for (const auto& ability : m_abilities)
        ability->addMissileProgress(missiles);
    // In the order of their ids (each missile's own), as the clients have always had them.
    std::sort(missiles.begin(), missiles.end(),
              [](const MissileProgressRecord& a, const MissileProgressRecord& b) { return a.id < b.id; });
    // Sent even when no missile is flying, so the clients get an empty list then.
    getServer().send(makeMessage(m_progressUpdate), GameServer::SEND_MODE);
}

// The base class stops first; the abilities still running then end the normal way, with their end
// messages, signals and reports.
void ResourceAbilitySystemServer::stop()
{
    GameSystemServer::stop();
    stopAllAbilities();
}

void ResourceAbilitySystemServer::stopAllAbilities()
{
    // Taken out first, so that nothing an ending ability sets off walks or changes this list.
    AbilityList ending;
    // From here on m_abilities is empty, so the list each stop() receives doesn't contain the
    // abilities being ended. The finished check skips those that already ended but were not yet
    // erased.
    ending.swap(m_abilities);
    for (const auto& ability : ending)
        if (!ability->isFinished())
            endAbility(ability);
}

void ResourceAbilitySystemServer::sendActiveAbilitiesTo(ServerPlayer& player)
{
    // The copy shares ownership and keeps the walk steady if sending changes the live list. The
    // abilities themselves are handed the live list.
    const AbilityList snapshot = m_abilities;
    for (const auto& ability : snapshot)
        if (!ability->isFinished())
            ability->sendStartedTo(player, m_abilities);
}

bool ResourceAbilitySystemServer::isAbilityActiveOn(std::uint8_t targetId, ResourceAbilityType type) const
{
    for (const auto& ability : m_abilities)
        if (ability->getTarget() == targetId && ability->getType() == type)
            return true;
    return false;
}

// Appends to the caller's list without clearing it, so results of several calls can be gathered.
// With Exclude, player 3's own boost on himself is left out, while player 5's missile at him stays
// in.
void ResourceAbilitySystemServer::getAbilitiesTargeting(
    std::uint8_t playerId, AbilityList& out, SelfCast selfCast) const
{
    for (const auto& ability : m_abilities)
        if (ability->getTarget() == playerId && !(selfCast == SelfCast::Exclude && ability->getSender() == playerId))
            out.push_back(ability);
}

// The mirror of getAbilitiesTargeting(): it matches the sender, and Exclude drops the entries
// whose target is that same player.
void ResourceAbilitySystemServer::getAbilitiesFrom(
    std::uint8_t playerId, AbilityList& out, SelfCast selfCast) const
{
    for (const auto& ability : m_abilities)
        if (ability->getSender() == playerId && !(selfCast == SelfCast::Exclude && ability->getTarget() == playerId))
            out.push_back(ability);
}

// Appends shared pointers, so the caller keeps the abilities alive even after the system has
// dropped them.
void ResourceAbilitySystemServer::getActiveAbilities(AbilityList& out) const
{
    out.insert(out.end(), m_abilities.begin(), m_abilities.end());
}

} // namespace qv
