/*
 * Picks a player to attack and then a way to do it, and runs that as a single child state. enter
 * loads the strategies and settings, and the first onResume chooses the target through a cascade
 * of chances, then draws a strategy weighted by its heuristic against that target. When the child
 * ends, its result becomes this state's own. NO_TARGET is the shared sign for "nobody found":
 * inside the cascade it leads on to the next choice, at the end it fails the state.
 */
#include "game/host/ai/AttackSomeone.h"

#include "engine/core/Random.h"
#include "game/host/ai/AILog.h"
#include "game/host/ai/AISettings.h"
#include "game/host/match/BaseGameModeServer.h"
#include "game/shared/BaseGameModeStats.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/host/match/GameServer.h"
#include "game/shared/Player.h"

#include <functional>

namespace qv {

namespace {

constexpr float IDLE_TIME = 5.0f;

float draw()
{
    return tamsic::util::randomFloat(0.0f, 1.0f);
}

std::uint8_t pickFrom(const std::vector<std::uint8_t>& ids)
{
    // Without this check an empty list would still be indexed.
    if (ids.empty())
        return AIState::NO_TARGET;
    // The size is passed as the upper bound, so this relies on randomInt leaving that bound out:
    // three ids must give 0 to 2.
    return ids[static_cast<std::size_t>(tamsic::util::randomInt(0, static_cast<std::int32_t>(ids.size())))];
}

// Every other living player of the match that passes the test, in list order.
std::vector<std::uint8_t> candidates(const BotServerPlayer& bot, const std::function<bool(const Player&)>& test)
{
    const GameServer& server = bot.getGameServer();
    std::vector<std::uint8_t> ids;
    for (std::size_t i = 0; i < server.getNumPlayers(); ++i) {
        const Player& player = *server.getPlayerAt(i);
        // The test comes last, so it sees only living players other than the bot.
        if (player.getId() != bot.getId() && !player.isDead() && test(player))
            ids.push_back(player.getId());
    }
    return ids;
}

} // namespace

AIStateResult AttackSomeone::enter()
{
    m_strategies = {"FireMissile", "FireTrippleMissile", "FireMonsterMissile", "DisruptPuzzleLock", "DisruptRadar",
        "DisruptWormhole", "BoostPuzzle", "BoostMissile", "BoostPower", "Quickdraw", "Hoard"};
    // Settings are read again on each entry, so the chances hold for one run of the state.
    readSettings();
    return AIStateResult::Running;
}

void AttackSomeone::readSettings()
{
    const tamsic::util::ConfigFile& ai = getAISettings();
    m_foeAttackChance = aisettings::readNonNegative(ai, "FoeAttackChance", 0.5f);
    m_contenderAttackChance = aisettings::readNonNegative(ai, "ContenderAttackChance", 0.5f);
    m_humanAttackChance = aisettings::readNonNegative(ai, "HumanAttackChance", 0.5f);
    m_highestScoreAttackChance = aisettings::readNonNegative(ai, "HighestScoreAttackChance", 0.5f);
    // Used as the power in chooseWeighted: 1 keeps the heuristics' proportions, 0 makes the
    // strategies equally likely, and larger values favour the best. Negative values are let
    // through.
    m_smartness = aisettings::readFloat(ai, "Smartness", 1.0f);
    m_newFoeMinHP = aisettings::readInt(ai, "NewFoeMinHP", 50);
    m_maxFoes = aisettings::readCount(ai, "MaxFoes", 3);
    m_pokeIdleChance = aisettings::readNonNegative(ai, "PokeIdleChance", 0.1f);
    m_battleRoyale = aisettings::readBool(ai, "BattleRoyale", false);
}

AIStateResult AttackSomeone::onResume(AIStateResult childResult)
{
    // Any result other than None comes from the ended strategy. Returning it ends this state too,
    // so one entry tries one strategy.
    if (childResult != AIStateResult::None)
        return childResult;
    const std::uint8_t target = chooseTarget();
    if (target == NO_TARGET)
        return AIStateResult::Failed;
    // Must precede chooseWeighted, because heuristicOf copies this state's target into the
    // instances it asks.
    setTarget(target);
    const std::string key = chooseWeighted(m_strategies, m_smartness);
    if (key.empty()) {
        aiLog("AttackSomeone: No attack strategy found");
        return AIStateResult::Failed;
    }
    aiLog("AttackSomeone: selected strategy ", key);
    // A new state starts with NO_TARGET, so the target is passed on by hand; the owner follows
    // when the tree enters it.
    if (const auto strategy = pushState(key))
        strategy->setTarget(target);
    return AIStateResult::Running;
}

std::uint8_t AttackSomeone::chooseTarget()
{
    const BotServerPlayer& bot = getBot();
    // The order sets the priorities, and each chance applies only to what earlier steps left over.
    // With the default settings, nobody idle, one foe, a contender, a living human and health
    // above 50, a foe is chosen with 0.5, a contender with 0.25, a human with 0.125 and a random
    // player with 0.125.
    if (draw() < m_pokeIdleChance) {
        const std::uint8_t idle = findIdlePlayer();
        if (idle != NO_TARGET) {
            aiLog("Poking idle player");
            return idle;
        }
    }
    const auto& foes = bot.getFoes();
    // Low health or a full list of foes settles the matter without a draw. With MaxFoes 3, a bot
    // that has three foes stays with them; with MaxFoes 0, one foe is enough.
    if (!foes.empty()
        && (bot.getHealth() <= m_newFoeMinHP || static_cast<std::int32_t>(foes.size()) >= m_maxFoes
            || draw() < m_foeAttackChance)) {
        aiLog("attacking foe");
        return pickFrom(foes);
    }
    const auto& contenders = bot.getContenders();
    if (!contenders.empty() && draw() < m_contenderAttackChance) {
        aiLog("attacking contender");
        return pickFrom(contenders);
    }
    if (m_battleRoyale && draw() < m_highestScoreAttackChance) {
        const std::uint8_t leader = findHighestScorePlayer();
        if (leader != NO_TARGET) {
            aiLog("Attacking highest score player");
            return leader;
        }
    }
    if (draw() < m_humanAttackChance) {
        const std::uint8_t human = findHumanPlayer();
        if (human != NO_TARGET) {
            aiLog("Attacking a human player, will you be my human friend?");
            return human;
        }
    }
    aiLog("attacking random player ");
    // Gives NO_TARGET when no other player is alive.
    return findRandomPlayer();
}

std::uint8_t AttackSomeone::findIdlePlayer() const
{
    return pickFrom(candidates(getBot(), [](const Player& player) {
        // Idle times exist only on ServerPlayer, so other kinds of player do not count as idle.
        // Both times must exceed the limit: a player who recently used either resource is left
        // out.
        const auto* const server = dynamic_cast<const ServerPlayer*>(&player);
        return server != nullptr && server->getIdleTime(ResourceKind::Attack) > IDLE_TIME
            && server->getIdleTime(ResourceKind::Disrupt) > IDLE_TIME;
    }));
}

std::uint8_t AttackSomeone::findHumanPlayer() const
{
    return pickFrom(candidates(getBot(), [](const Player& player) { return !player.isBot(); }));
}

std::uint8_t AttackSomeone::findRandomPlayer() const
{
    return pickFrom(candidates(getBot(), [](const Player&) { return true; }));
}

std::uint8_t AttackSomeone::findHighestScorePlayer() const
{
    const GameServer& server = getBot().getGameServer();
    const auto& mode = server.getGameMode();
    // Without a mode or its statistics there is no leader, and the cascade moves on.
    if (!mode || !mode->getStats())
        return NO_TARGET;
    std::uint8_t best = NO_TARGET;
    // Starting at 0 with a strict comparison means that a leader needs a score above zero, and
    // that on a tie the earlier player in the list stays.
    std::int32_t bestScore = 0;
    for (std::size_t i = 0; i < server.getNumPlayers(); ++i) {
        const std::uint8_t id = server.getPlayerAt(i)->getId();
        ScorePair score;
        if (mode->getStats()->getPlayerScore(id, score) && score.first > bestScore) {
            best = id;
            bestScore = score.first;
        }
    }
    if (best != NO_TARGET)
        aiLog("Found player with max score ------------------------------", bestScore);
    return best;
}

} // namespace qv
