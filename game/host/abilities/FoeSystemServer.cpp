/*
 * Turns started attacks into a list of ages per victim and aggressor, and derives contenders, foes
 * and repair bonuses from it. The abilityStarted signal adds an age of 0 and may name a contender
 * at once; update ages the lists, drops what has lapsed and then promotes mutual contenders. The
 * damaged signal pays the bonus from the foe marks. Those marks live on the players, so clearing
 * m_aggressions does not remove them.
 */
#include "game/host/abilities/FoeSystemServer.h"
#include "game/shared/PlayerIdPayload.h"

#include "engine/core/ConfigFile.h"
#include "engine/network/NetworkMessage.h"
#include "game/host/abilities/ResourceAbility.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"

#include <algorithm>
#include <limits>

namespace qv {

namespace {

// Adds in 64 bits and clamps, since a signed 32-bit overflow would be undefined: 2147483000 + 1000
// gives 2147483647.
std::int32_t saturatingSum(std::int32_t a, std::int32_t b)
{
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void removeFoeAndContender(ServerPlayer& player, std::uint8_t otherId)
{
    if (player.isFoe(otherId))
        player.removeFoe(otherId);
    if (player.isContender(otherId))
        player.removeContender(otherId);
}

} // namespace

// The lifetime is computed from m_contenderWindow, so that member must stay declared before
// m_aggressionLifetime. It is at least one second longer than the window: a window of 90 with a
// lifetime of 60 gives 91, so no attack is dropped while it still counts as recent.
FoeSystemServer::FoeSystemServer(
    GameServer& server, const tamsic::util::ConfigFile& rules, ResourceAbilitySystemServer& abilities)
    : GameSystemServer(server),
      m_abilities(&abilities),
      m_contenderWindow(rules.getValue("ContenderAggressionDuration", 45.0f)),
      m_aggressionLifetime(std::max(m_contenderWindow + 1.0f, rules.getValue("FoeAggressionDuration", 60.0f))),
      m_contenderThreshold(rules.getValue("ContenderMinNumAggressions", 3))
{
    // Both handlers capture this, so the connections are kept as a member and must not outlive the
    // object.
    m_connections.push_back(server.damaged.connect(
        [this](std::uint8_t attackerId, std::uint8_t targetId, std::int32_t healthDamage, std::int32_t, std::int32_t,
            std::int32_t) { onPlayerDamaged(attackerId, targetId, healthDamage); }));
    m_connections.push_back(m_abilities->abilityStarted.connect(
        [this](const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType) { onResourceAbilityStarted(ability); }));
}

FoeSystemServer::~FoeSystemServer() = default;

void FoeSystemServer::stop()
{
    GameSystemServer::stop();
    m_aggressions.clear();
}

void FoeSystemServer::onResourceAbilityStarted(const std::shared_ptr<ResourceAbility>& ability)
{
    if (!ability || ability->getResourceKind() != ResourceKind::Attack)
        return;
    // Read as the ability starts, so a missile reflected later still counts against its first target.
    const std::uint8_t aggressorId = ability->getSender();
    const std::uint8_t victimId = ability->getTarget();
    ServerPlayer* const aggressor = getServer().getPlayer(aggressorId);
    ServerPlayer* const victim = getServer().getPlayer(victimId);
    if (aggressor == nullptr || victim == nullptr || aggressor == victim)
        return;
    // Indexing creates the victim's and the aggressor's entries on the first attack. Appending age
    // 0 keeps the list oldest first, which the expiry loop in ageVictim relies on.
    std::deque<float>& attacks = m_aggressions[victimId][aggressorId];
    attacks.push_back(0.0f);
    // The new attack counts too. With a window of 45 and a threshold of 3, attacks at 0, 20 and 40
    // seconds have ages 40, 20 and 0, so the third makes the aggressor a contender.
    const auto recent = std::count_if(
        attacks.begin(), attacks.end(), [this](float age) { return age < m_contenderWindow; });
    if (recent >= m_contenderThreshold && !victim->isFoe(aggressorId) && !victim->isContender(aggressorId))
        victim->addContender(aggressorId);
}

void FoeSystemServer::update(float dt)
{
    if (!isActive() || !isRunning())
        return;
    GameSystemServer::update(dt);
    for (auto victim = m_aggressions.begin(); victim != m_aggressions.end();) {
        if (ageVictim(victim->first, victim->second, dt))
            ++victim;
        else
            victim = m_aggressions.erase(victim);
    }
    // Runs after the ageing, so a contender who lapsed in this update is not promoted to foe.
    makeMutualContendersFoes();
}

bool FoeSystemServer::ageVictim(
    std::uint8_t victimId, std::map<std::uint8_t, std::deque<float>>& aggressors, float dt)
{
    ServerPlayer* const victim = getServer().getPlayer(victimId);
    if (victim == nullptr)
        return false;
    // A dead victim loses his marks and his whole record. The marks others hold against him go
    // when their own records are aged and he turns up there as a dead aggressor.
    if (victim->isDead()) {
        victim->clearContenders();
        victim->clearFoes();
        return false;
    }
    for (auto entry = aggressors.begin(); entry != aggressors.end();) {
        const std::uint8_t aggressorId = entry->first;
        ServerPlayer* const aggressor = getServer().getPlayer(aggressorId);
        if (aggressor == nullptr || aggressor->isDead()) {
            removeFoeAndContender(*victim, aggressorId);
            entry = aggressors.erase(entry);
            continue;
        }
        std::deque<float>& attacks = entry->second;
        for (float& age : attacks)
            age += dt;
        // Oldest first: the attacks that have lived their time are at the front.
        while (!attacks.empty() && attacks.front() >= m_aggressionLifetime) {
            attacks.pop_front();
            // A contender lapses when an attack expires, not when it leaves the contender window.
            // With a lifetime of 60 and a threshold of 3, attacks at 0, 20 and 40 keep the mark
            // until second 60, when two remain. A foe keeps his contender mark here.
            if (static_cast<std::int32_t>(attacks.size()) < m_contenderThreshold &&
                victim->isContender(aggressorId) && !victim->isFoe(aggressorId))
                victim->removeContender(aggressorId);
            // The pair is cleared on both sides only once neither list holds an attack. If the
            // other direction still has one, the marks stay until that list empties and this check
            // runs with the roles swapped. The emptied list itself stays in the map, which is why
            // hasAttacksOnRecord also tests for empty.
            if (attacks.empty() && !hasAttacksOnRecord(aggressorId, victimId)) {
                removeFoeAndContender(*victim, aggressorId);
                removeFoeAndContender(*aggressor, victimId);
            }
        }
        ++entry;
    }
    return true;
}

bool FoeSystemServer::hasAttacksOnRecord(std::uint8_t victimId, std::uint8_t aggressorId) const
{
    const auto victim = m_aggressions.find(victimId);
    if (victim == m_aggressions.end())
        return false;
    const auto aggressor = victim->second.find(aggressorId);
    return aggressor != victim->second.end() && !aggressor->second.empty();
}

void FoeSystemServer::makeMutualContendersFoes()
{
    GameServer& server = getServer();
    for (std::size_t i = 0; i < server.getNumPlayers(); ++i) {
        ServerPlayer* const a = server.getPlayerAt(i);
        // Each pair comes up twice, as (a, b) and (b, a); the isFoe checks keep the second visit
        // from adding a foe again.
        for (std::size_t j = 0; j < server.getNumPlayers(); ++j) {
            ServerPlayer* const b = server.getPlayerAt(j);
            if (i == j || a->isDead() || b->isDead() || !a->isContender(b->getId()) || !b->isContender(a->getId()))
                continue;
            if (!a->isFoe(b->getId()))
                a->addFoe(b->getId());
            if (!b->isFoe(a->getId()))
                b->addFoe(a->getId());
        }
    }
}

void FoeSystemServer::onPlayerDamaged(std::uint8_t attackerId, std::uint8_t targetId, std::int32_t healthDamage)
{
    if (!isActive())
        return;
    ServerPlayer* const attacker = getServer().getPlayer(attackerId);
    const Player* const target = getServer().getPlayerById(targetId);
    // The bonus needs a living attacker, a target who is now dead, a hit that took health, and the
    // attacker's own foe mark on the target. That mark is still readable here because this class
    // removes dead foes in update, not when the damage is reported.
    if (attacker == nullptr || target == nullptr || attacker->isDead() || !target->isDead() || healthDamage <= 0 ||
        !attacker->isFoe(targetId))
        return;
    giveRepairBonus(attackerId);
}

void FoeSystemServer::giveRepairBonus(std::uint8_t playerId)
{
    ServerPlayer* const player = getServer().getPlayer(playerId);
    if (player == nullptr || player->isDead())
        return;
    // Only one of the two is raised: at shield 0 the points go to health and the shield stays
    // down. With the initial repair amount of 0 nothing is gained, yet the bonus is still
    // announced.
    if (player->getShield() > 0)
        player->setShield(saturatingSum(player->getShield(), m_repairAmount));
    else
        player->setHealth(saturatingSum(player->getHealth(), m_repairAmount));
    getServer().send(makeMessage(FoeRepairBonusStartedPayload{.id = playerId}), GameServer::SEND_MODE);
}

} // namespace qv
