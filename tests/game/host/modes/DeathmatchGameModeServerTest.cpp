#include "ModesTestSupport.h"

#include "engine/core/ConfigFile.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/host/match/DPCMission.h"
#include "game/shared/DPChallengeStartedPayload.h"
#include "game/shared/DeathmatchGameModeStats.h"
#include "game/host/modes/DeathmatchGameModeServer.h"
#include "game/board/BoardSettings.h"
#include "game/puzzle/BoardActionQueue.h"
#include "game/puzzle/BoardFillAction.h"
#include "game/board/Board.h"
#include "game/board/BoardScoreSettings.h"
#include "game/shared/ChallengeEntry.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

using namespace modestest;
using qv::DeathmatchGameModeServer;
using qv::MatchPhase;
using qv::ServerPlayer;
using tamsic::network::NetworkMessage;

namespace {

constexpr std::int32_t INVINCIBLE = qv::PLAYER_STATE_INVINCIBLE;
constexpr std::int32_t PROTECTED = qv::PLAYER_STATE_LATE_JOINER;

bool hasFlags(const ServerPlayer* player, std::int32_t flags)
{
    return (player->getStateFlags() & flags) == flags;
}

qv::BoardCombo combo(qv::BlockKind kind, std::uint32_t size, std::int32_t lines = 0)
{
    qv::BoardCombo out;
    out.kind = kind;
    out.size = size;
    for (std::int32_t i = 0; i < lines; ++i)
        out.lines.push_back(qv::ComboLine{true, i});
    return out;
}

// The shipped rules, with the changes a test asks for.
struct LoadedRules {
    explicit LoadedRules(const std::function<void(tamsic::util::ConfigFile&)>& change)
    {
        copyModeDataFiles();
        EXPECT_TRUE(config.load("data/gameRules.cfg"));
        if (change)
            change(config);
        qv::loadBoardScoreSettings(config);
    }
    tamsic::util::ConfigFile config;
};

// A deathmatch between the host's own client and one other, in its live round.
struct Deathmatch {
    explicit Deathmatch(float matchTime = 60.0f, const std::function<void(tamsic::util::ConfigFile&)>& change = {},
        std::int32_t easyBots = 0)
        : loaded(change), match(loaded.config, 4, DeathmatchGameModeServer::MatchSetup{.matchTime = matchTime})
    {
        match.mode->setMatchSettings(easyBots, 0, 0);
    }

    // With a third client, he plays as "Third" too.
    bool start(Client* third = nullptr)
    {
        if (!match.join(own, L"Own", true) || !match.join(other, L"Other")
            || (third != nullptr && !match.join(*third, L"Third")) || !match.startGame(own))
            return false;
        a = match.player(L"Own");
        b = match.player(L"Other");
        c = third != nullptr ? match.player(L"Third") : nullptr;
        // Past every player's round countdown.
        return match.advanceUntil(10.0f, [this] {
            return hasFlags(a, qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS) && hasFlags(b, qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS)
                && (c == nullptr || hasFlags(c, qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS));
        });
    }

    ServerPlayer* bot() const
    {
        for (std::size_t i = 0; i < match.server.getNumPlayers(); ++i)
            if (match.server.getPlayerAt(i)->isBot())
                return match.server.getPlayerAt(i);
        return nullptr;
    }

    // The attacker's missile destroys the target's city.
    void kill(ServerPlayer* target, const ServerPlayer* attacker) { target->applyDamage(attacker->getId(), 1000); }

    // The killed player's client answers the challenge's start.
    bool enterDPC(Client& client, ServerPlayer* player)
    {
        client.send(qv::msg::Game_DPChallengeStartedClient, [](NetworkMessage&) {});
        return match.pumpUntil([player] { return player->isInDPC(); });
    }

    LoadedRules loaded;
    ModeMatch<DeathmatchGameModeServer> match;
    Client own;
    Client other;
    ServerPlayer* a = nullptr;
    ServerPlayer* b = nullptr;
    ServerPlayer* c = nullptr;
};

std::size_t respawnsOf(const Client& client, std::uint8_t id)
{
    std::size_t n = 0;
    for (const NetworkMessage* message : all(client, "Game_DeathmatchPlayerRespawned"))
        if (static_cast<std::uint8_t>(message->readInt8()) == id)
            ++n;
    return n;
}

} // namespace

TEST(DeathmatchGameModeServerTest, ATimedMatchFromLobbyToGameEndAndARestart)
{
    testsupport::LogCapture log;
    Deathmatch dm(40.0f, {}, 1);
    ASSERT_TRUE(dm.start());
    DeathmatchGameModeServer& mode = *dm.match.mode;
    ServerPlayer* const a = dm.a;
    ServerPlayer* const b = dm.b;
    ServerPlayer* const bot = dm.bot();
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(dm.match.server.getNumPlayers(), 3u);
    EXPECT_TRUE(mode.getMatchTimer().isRunning());
    EXPECT_EQ(a->getShield(), 0); // no start shield in a deathmatch
    ASSERT_NE(dm.own.last("Game_DeathmatchTimerStarted"), nullptr);

    // Every kind of explosion earns on the shipped rules: each kind, a line combo, a chain.
    for (const auto& [block, kind] : {std::pair{qv::BlockKind::Attack, qv::ResourceKind::Attack},
             std::pair{qv::BlockKind::Defense, qv::ResourceKind::Defense},
             std::pair{qv::BlockKind::Boost, qv::ResourceKind::Boost},
             std::pair{qv::BlockKind::Disrupt, qv::ResourceKind::Disrupt}}) {
        const std::int32_t before = a->getResource(kind);
        a->onBoardCombo({combo(block, 6)}, 0);
        EXPECT_GT(a->getResource(kind), before) << "kind " << qv::toWire(kind);
    }
    for (const auto& [explosion, chain] : {std::pair{combo(qv::BlockKind::Attack, 6, 1), 0},
             std::pair{combo(qv::BlockKind::Attack, 6), 1}, std::pair{combo(qv::BlockKind::Attack, 7), 2}}) {
        b->setResource(qv::ResourceKind::Attack, 0);
        b->onBoardCombo({explosion}, chain);
        EXPECT_GT(b->getResource(qv::ResourceKind::Attack), 900) << "chain " << chain;
    }

    // A kill counts for the attacker; the dead player is offered the challenge and enters it.
    dm.kill(b, a);
    EXPECT_TRUE(b->isDead());
    EXPECT_EQ(mode.getKills(a->getId()), 1);
    ASSERT_NE(mode.getAutoRespawnTimer(b->getId()), nullptr);
    ASSERT_TRUE(dm.match.pumpUntil([&] { return dm.other.last("Game_DPChallengeStarted") != nullptr; }));
    EXPECT_NE(dm.other.last("Game_RoundProfileStats"), nullptr);
    // His part of the statistics comes with his deathmatch figures, and is read to its end.
    const NetworkMessage& invitation = *dm.other.last("Game_DPChallengeStarted");
    qv::DeathmatchDPChallengeStartedPayload invited;
    EXPECT_TRUE(qv::readMessage(invitation, invited).isValid());
    EXPECT_EQ(invitation.getReadPosition() / 8, invitation.getDataSize() - 1);
    EXPECT_EQ(invited.stats.player.id, b->getId());
    EXPECT_EQ(invited.scores.size(), 3u);
    ASSERT_TRUE(dm.enterDPC(dm.other, b));
    EXPECT_FALSE(b->isBoardLocked());
    ASSERT_TRUE(dm.match.pumpUntil([&] { return dm.own.last("Game_DPChallengeStartedClient") != nullptr; }));
    EXPECT_EQ(static_cast<std::uint8_t>(dm.own.last("Game_DPChallengeStartedClient")->readInt8()), b->getId());

    // A mission completed at once: the full award (capped) and a respawn, invincible at first.
    qv::DPCMission* const mission = mode.getCurrentMission();
    ASSERT_NE(mission, nullptr);
    EXPECT_TRUE(mission->isParticipant(b->getId()));
    mission->onMissionComplete(b->getId());
    dm.match.advance(STEP);
    EXPECT_FALSE(b->isDead());
    EXPECT_FALSE(b->isInDPC());
    EXPECT_TRUE(hasFlags(b, INVINCIBLE));
    for (const qv::ResourceKind kind : qv::RESOURCE_KINDS)
        EXPECT_EQ(b->getResource(kind), qv::PLAYER_MAX_RESOURCE);

    // Protected after 2 s, playing again at 6 s, targetable 2 s + the invincibility time after.
    dm.match.advance(2.1f);
    EXPECT_TRUE(hasFlags(b, PROTECTED | INVINCIBLE));
    dm.match.advance(4.0f);
    EXPECT_FALSE(hasFlags(b, INVINCIBLE));
    EXPECT_TRUE(hasFlags(b, qv::PLAYER_STATE_MAY_USE_ABILITIES | qv::PLAYER_STATE_BOARD_ACTIVE));
    EXPECT_FALSE(b->isBoardLocked());
    dm.match.advance(1.2f);
    EXPECT_FALSE(hasFlags(b, PROTECTED));
    EXPECT_TRUE(hasFlags(b, qv::PLAYER_STATE_TARGETABLE));

    // Without a mission the dead come back by themselves after the auto-respawn time.
    dm.kill(a, b);
    ASSERT_TRUE(dm.match.advanceUntil(10.5f, [&] { return !a->isDead(); }));
    dm.match.pumpFor(5);
    EXPECT_GE(count(dm.own, "Game_DeathmatchAutorespawnTimerUpdate"), 9u);
    EXPECT_EQ(respawnsOf(dm.other, a->getId()), 1u);

    // Time is up with a tie: sudden death between the tied, the others are out.
    ASSERT_TRUE(dm.match.advanceUntil(40.0f, [&] { return mode.isMatchEnded(); }));
    EXPECT_TRUE(a->isInSuddenDeath());
    EXPECT_TRUE(b->isInSuddenDeath());
    EXPECT_FALSE(bot->isInSuddenDeath());
    ASSERT_TRUE(dm.match.advanceUntil(6.5f, [&] { return mode.isSuddenDeath(); }));
    EXPECT_TRUE(bot->isDead());
    EXPECT_EQ(a->getHealth(), 100);
    dm.match.pumpUntil([&] { return dm.own.last("Game_SuddenDeathStarted") != nullptr; });
    dm.own.send(qv::msg::Game_SuddenDeathStartedClient, [](NetworkMessage&) {});
    dm.other.send(qv::msg::Game_SuddenDeathStartedClient, [](NetworkMessage&) {});
    ASSERT_TRUE(dm.match.pumpUntil([&] { return hasFlags(a, 7) && hasFlags(b, 7); }));
    EXPECT_TRUE(a->isFoe(b->getId()));

    // The drain takes a share at each interval; a kill in sudden death ends the round.
    dm.match.advance(10.1f);
    EXPECT_EQ(a->getHealth(), 90);
    EXPECT_EQ(b->getHealth(), 90);
    dm.kill(b, a);
    EXPECT_EQ(mode.getKills(a->getId()), 1); // sudden death kills are the statistics' own
    ASSERT_TRUE(dm.match.pumpUntil([&] { return dm.own.last("Game_GameRoundEnded") != nullptr; }));
    qv::DeathmatchGameModeStats results;
    ASSERT_TRUE(results.readRoundEnded(*dm.own.last("Game_GameRoundEnded"), dm.match.server).isValid());
    EXPECT_TRUE(results.wasSuddenDeath());
    qv::PlayerRecord winner;
    ASSERT_TRUE(results.getPlayerRecord(a->getId(), winner));
    EXPECT_EQ(winner.place, 1);

    // Round record, post game, the game's end and the lobby again.
    ASSERT_TRUE(dm.match.advanceUntil(40.0f, [&] { return mode.getPhase() == MatchPhase::Lobby; }));
    dm.match.pumpFor(10);
    EXPECT_EQ(count(dm.own, "Game_GameEnded"), 1u);
    EXPECT_NE(dm.own.last("Game_GameRestarted"), nullptr);
    EXPECT_FALSE(mode.isMatchEnded());

    // A new game starts fresh.
    ASSERT_TRUE(dm.match.startGame(dm.own));
    EXPECT_TRUE(mode.getMatchTimer().isRunning());
    EXPECT_TRUE(mode.isDPCOpen());
    EXPECT_EQ(mode.getKills(a->getId()), 0);
    EXPECT_FALSE(a->isInSuddenDeath());

    // The shipped rules hold every key the host read on the way.
    for (const std::wstring& line : log.at(tamsic::util::LogLevel::Warning))
        EXPECT_EQ(line.find(L"gameRules.cfg"), std::wstring::npos) << line;
}

TEST(DeathmatchGameModeServerTest, OnlyTheInvitedDeadEnterTheChallengeAndOnlyOnce)
{
    Deathmatch dm;
    ASSERT_TRUE(dm.start());
    testsupport::LogCapture log;

    // A living player's request changes nothing.
    dm.own.send(qv::msg::Game_DPChallengeStartedClient, [](NetworkMessage&) {});
    dm.match.pumpFor(20);
    EXPECT_FALSE(dm.a->isInDPC());
    qv::DPCMission* const mission = dm.match.mode->getCurrentMission();
    ASSERT_NE(mission, nullptr);
    EXPECT_FALSE(mission->isParticipant(dm.a->getId()));

    // The dead player who was told enters once; repeating the answer adds nothing.
    dm.kill(dm.b, dm.a);
    EXPECT_TRUE(dm.match.mode->isInvitedToDPC(dm.b->getId()));
    ASSERT_TRUE(dm.enterDPC(dm.other, dm.b));
    dm.other.send(qv::msg::Game_DPChallengeStartedClient, [](NetworkMessage&) {});
    dm.other.send(qv::msg::Game_DPChallengeStartedClient, [](NetworkMessage&) {});
    dm.match.pumpFor(30);
    EXPECT_EQ(count(dm.own, "Game_DPChallengeStartedClient"), 1u);
    // Each is answered once: the living player's refusal, the dead one's entry; the repeats get nothing.
    EXPECT_EQ(count(dm.own, "Game_DPChallengeEntryRefused"), 1u);
    EXPECT_EQ(count(dm.other, "Game_DPChallengeStartedClient"), 1u);
    EXPECT_EQ(count(dm.other, "Game_DPChallengeEntryRefused"), 0u);
    EXPECT_EQ(mission->getNumParticipants(), 1);
    // The living player's refusal and the first of the repeated answer; the second is counted against
    // the same connection within its second.
    EXPECT_EQ(log.count(tamsic::util::LogLevel::Warning, L"DefaultGameModeServer::enterDPC() - entry refused"), 1u);
    EXPECT_EQ(log.count(tamsic::util::LogLevel::Warning, L"DefaultGameModeServer::enterDPC() - already in the challenge"), 1u);

    // A respawned player may not enter again without a new death.
    mission->onMissionComplete(dm.b->getId());
    dm.match.advance(STEP);
    ASSERT_FALSE(dm.b->isInDPC());
    dm.match.mode->enterDPC(*dm.b);
    EXPECT_FALSE(dm.b->isInDPC());
}

// What a client's entries make the host send is bounded: a living player who floods the host with
// entries hears one refusal, and one still in the challenge when the match timer has closed it hears
// nothing for his repeated entry.
TEST(DeathmatchGameModeServerTest, EntriesGetOneRefusalUntilTheNextInvitationAndNoneInTheChallenge)
{
    Deathmatch dm(20.0f);
    ASSERT_TRUE(dm.start());
    // The chat line comes after the entries on the same ordered channel.
    const auto sendEntriesAndWait = [&dm](Client& client, int entries) {
        for (int i = 0; i < entries; ++i)
            client.send(qv::msg::Game_DPChallengeStartedClient, [](NetworkMessage&) {});
        const std::size_t lines = count(dm.own, "Game_ChatMessage");
        client.send(qv::msg::Game_ChatMessage, [](NetworkMessage& m) { m.writeWString(L"done"); });
        return dm.match.pumpUntil([&] { return count(dm.own, "Game_ChatMessage") > lines; });
    };

    ASSERT_TRUE(sendEntriesAndWait(dm.own, 20));
    EXPECT_FALSE(dm.a->isInDPC());
    EXPECT_EQ(count(dm.own, "Game_DPChallengeEntryRefused"), 1u);

    // Killed and invited late in the match, he enters; the match timer runs out with him inside.
    const tamsic::util::Timer& matchTimer = dm.match.mode->getMatchTimer();
    ASSERT_TRUE(dm.match.advanceUntil(20.0f, [&] { return matchTimer.getRemaining() < 2.0f; }));
    dm.kill(dm.b, dm.a);
    ASSERT_TRUE(dm.enterDPC(dm.other, dm.b));
    ASSERT_TRUE(dm.match.advanceUntil(3.0f, [&] { return dm.match.mode->isMatchEnded(); }));
    ASSERT_TRUE(dm.b->isInDPC());
    ASSERT_FALSE(dm.match.mode->isDPCOpen());
    ASSERT_TRUE(sendEntriesAndWait(dm.other, 3));
    EXPECT_EQ(count(dm.other, "Game_DPChallengeEntryRefused"), 0u);
    EXPECT_EQ(count(dm.own, "Game_DPChallengeEntryRefused"), 1u);
}

// The challenge is entered only while it can still be played before the respawn. Both cities fall at
// once; the one whose entry comes with more than the least wait left enters, with his wait lengthened
// for a mission on the challenge's board; the one whose entry comes with less is refused without a
// fault being logged, and is not entered, held nor awarded: both come back by themselves with what a
// kill leaves them, no resources.
TEST(DeathmatchGameModeServerTest, AnEntryTooLateForTheChallengeBeforeTheRespawnIsRefused)
{
    Deathmatch dm;
    ASSERT_TRUE(dm.start());
    for (ServerPlayer* const player : {dm.a, dm.b})
        for (const qv::ResourceKind kind : qv::RESOURCE_KINDS)
            player->setResource(kind, 3000);
    dm.kill(dm.a, dm.b);
    dm.kill(dm.b, dm.a);
    testsupport::LogCapture log;
    const tamsic::util::Timer* const ownTimer = dm.match.mode->getAutoRespawnTimer(dm.a->getId());
    const tamsic::util::Timer* const otherTimer = dm.match.mode->getAutoRespawnTimer(dm.b->getId());
    ASSERT_TRUE(ownTimer && otherTimer);

    ASSERT_TRUE(dm.match.advanceUntil(10.0f, [&] { return otherTimer->getRemaining() <= qv::DPC_ENTRY_LEAST_WAIT + 0.4f; }));
    ASSERT_TRUE(dm.enterDPC(dm.other, dm.b));
    ASSERT_TRUE(dm.match.advanceUntil(10.0f, [&] { return ownTimer->getRemaining() <= qv::DPC_ENTRY_LEAST_WAIT - 0.3f; }));
    ASSERT_GT(ownTimer->getRemaining(), 0.0f);
    dm.own.send(qv::msg::Game_DPChallengeStartedClient, [](NetworkMessage&) {});
    ASSERT_TRUE(dm.match.pumpUntil(
        [&] { return dm.a->isInDPC() || log.contains(tamsic::util::LogLevel::Debug, L"too late before the respawn"); }));
    EXPECT_FALSE(dm.a->isInDPC());
    EXPECT_FALSE(dm.match.mode->isInvitedToDPC(dm.a->getId()));
    EXPECT_FALSE(dm.match.mode->getCurrentMission()->isParticipant(dm.a->getId()));
    EXPECT_TRUE(dm.match.mode->getCurrentMission()->isParticipant(dm.b->getId()));
    EXPECT_EQ(log.count(tamsic::util::LogLevel::Warning, L"entry refused"), 0u);

    ASSERT_TRUE(dm.match.advanceUntil(1.0f, [&] { return !dm.a->isDead(); }));
    ASSERT_TRUE(dm.match.advanceUntil(13.0f, [&] { return !dm.b->isDead(); }));
    dm.match.pumpFor(10);
    for (const ServerPlayer* const player : {dm.a, dm.b}) {
        EXPECT_FALSE(player->isInDPC());
        for (const qv::ResourceKind kind : qv::RESOURCE_KINDS)
            EXPECT_EQ(player->getResource(kind), 0) << qv::toWire(kind);
        EXPECT_EQ(respawnsOf(dm.other, player->getId()), 1u);
    }
    // Only the entry that counted was told, to everybody; the one refused was told so, alone.
    EXPECT_EQ(count(dm.own, "Game_DPChallengeStartedClient"), 1u);
    EXPECT_EQ(count(dm.other, "Game_DPChallengeStartedClient"), 1u);
    EXPECT_EQ(count(dm.own, "Game_DPChallengeEntryRefused"), 1u);
    EXPECT_EQ(count(dm.other, "Game_DPChallengeEntryRefused"), 0u);
}

// A human enters the challenge late in his wait: whatever is left, he gets a mission's countdown and a
// second on its board after his way there, and is told so; the award still goes by the share of the
// wait he waited. One with more left keeps it; a bot enters at a time of its own and keeps its timing.
TEST(DeathmatchGameModeServerTest, AHumanEnteringTheChallengeKeepsAMissionsCountdownAndASecondToWait)
{
    // The way onto the board, then the shipped mission countdown and a second.
    constexpr float LEAST = qv::DPC_WAY_ONTO_BOARD + 10.0f + qv::DPC_MISSION_SPARE;
    const struct {
        const char* who;
        float respawnTime;
        bool bot;
        float waitedBeforeEntry;
        float leftAfterEntry;
    } cases[] = {
        {"a human late in his wait", 10.0f, false, 7.0f, LEAST},
        {"a human early in a long wait", 30.0f, false, 2.0f, 28.0f},
        {"a bot late in its wait", 10.0f, true, 7.0f, 3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        Deathmatch dm(60.0f, [&c](tamsic::util::ConfigFile& rules) { rules.setValue("DeathmatchAutoRespawnTime", c.respawnTime); }, 1);
        ASSERT_TRUE(dm.start());
        ServerPlayer* const fallen = c.bot ? dm.bot() : dm.b;
        ASSERT_NE(fallen, nullptr);
        dm.kill(fallen, dm.a);
        dm.match.advance(c.waitedBeforeEntry);
        if (c.bot)
            dm.match.mode->enterDPC(*fallen);
        else
            ASSERT_TRUE(dm.enterDPC(dm.other, fallen));
        ASSERT_TRUE(fallen->isInDPC());
        const tamsic::util::Timer& timer = *dm.match.mode->getAutoRespawnTimer(fallen->getId());
        EXPECT_NEAR(timer.getRemaining(), c.leftAfterEntry, 0.1f);
        if (!c.bot) {
            dm.match.pumpFor(10);
            const auto counts = all(dm.other, "Game_DeathmatchAutorespawnTimerUpdate");
            ASSERT_FALSE(counts.empty());
            EXPECT_EQ(counts.back()->readInt32(), static_cast<std::int32_t>(std::ceil(c.leftAfterEntry)));
        }
        // Completed at once: paid by the share of the whole wait already waited.
        const float share = timer.getElapsed() / timer.getDuration();
        const float most = dm.loaded.config.getValue("DeathmatchDPCMaxResources", 0.0f);
        const float least = dm.loaded.config.getValue("DeathmatchDPCMinResources", 0.0f);
        dm.match.mode->getCurrentMission()->onMissionComplete(fallen->getId());
        dm.match.advance(STEP);
        EXPECT_FALSE(fallen->isDead());
        EXPECT_NEAR(static_cast<float>(fallen->getResource(qv::ResourceKind::Attack)),
            std::min(most * (1.0f - share) + least * share, static_cast<float>(qv::PLAYER_MAX_RESOURCE)), 50.0f);
    }
}

TEST(DeathmatchGameModeServerTest, AnAwardInTheStepOfTheAutoRespawnPaysNothingAndRespawnsOnce)
{
    Deathmatch dm;
    ASSERT_TRUE(dm.start());
    dm.kill(dm.b, dm.a);
    ASSERT_TRUE(dm.enterDPC(dm.other, dm.b));
    const tamsic::util::Timer* const timer = dm.match.mode->getAutoRespawnTimer(dm.b->getId());
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(dm.match.advanceUntil(14.0f, [&] { return timer->getRemaining() <= STEP; }));
    ASSERT_TRUE(dm.b->isInDPC());

    // Completed in the step in which the timer ends: the timer respawns him, the award sees him out.
    dm.match.mode->getCurrentMission()->onMissionComplete(dm.b->getId());
    dm.match.advance(STEP);
    EXPECT_FALSE(dm.b->isDead());
    EXPECT_EQ(dm.b->getResource(qv::ResourceKind::Attack), 0);
    dm.match.pumpFor(20);
    EXPECT_EQ(respawnsOf(dm.own, dm.b->getId()), 1u);
    EXPECT_TRUE(dm.match.mode->hasRespawnCountdown(dm.b->getId()));
}

// "Back in N" counts the whole seconds the dead player still waits, a started one counted: it starts
// as he falls and ends at 1, and the respawn comes where a 0 would.
TEST(DeathmatchGameModeServerTest, TheRespawnCountdownRunsFromTheWholeWaitDownToOneAndNeverSaysZero)
{
    const struct {
        float respawnTime;
        std::vector<std::int32_t> counts;
    } cases[] = {{10.0f, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}}, {3.5f, {4, 3, 2, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.respawnTime);
        Deathmatch dm(60.0f, [&c](tamsic::util::ConfigFile& rules) { rules.setValue("DeathmatchAutoRespawnTime", c.respawnTime); });
        ASSERT_TRUE(dm.start());
        dm.kill(dm.a, dm.b);
        ASSERT_TRUE(dm.match.advanceUntil(c.respawnTime + 1.0f, [&] { return !dm.a->isDead(); }));
        dm.match.pumpFor(5);
        ASSERT_EQ(respawnsOf(dm.own, dm.a->getId()), 1u);
        std::vector<std::int32_t> counts;
        for (const NetworkMessage* message : all(dm.own, "Game_DeathmatchAutorespawnTimerUpdate"))
            counts.push_back(message->readInt32());
        EXPECT_EQ(counts, c.counts);
    }
}

TEST(DeathmatchGameModeServerTest, ARestartLeavesNoAutoRespawnTimerForTheNextGame)
{
    Deathmatch dm;
    ASSERT_TRUE(dm.start());
    dm.kill(dm.b, dm.a);
    ASSERT_NE(dm.match.mode->getAutoRespawnTimer(dm.b->getId()), nullptr);

    dm.own.send(qv::msg::Game_GameRestartRequest, [](NetworkMessage&) {});
    ASSERT_TRUE(dm.match.advanceUntil(60.0f, [&] { return dm.match.mode->getPhase() == MatchPhase::Lobby; }));
    EXPECT_EQ(dm.match.mode->getAutoRespawnTimer(dm.b->getId()), nullptr);

    // The next game runs past the old timer's end without respawning anybody.
    dm.match.pumpFor(10);
    const std::size_t before = respawnsOf(dm.own, dm.b->getId());
    ASSERT_TRUE(dm.match.startGame(dm.own));
    dm.match.advance(12.0f);
    dm.match.pumpFor(10);
    EXPECT_EQ(respawnsOf(dm.own, dm.b->getId()), before);
}

TEST(DeathmatchGameModeServerTest, TimersHeldForAMissionThatCannotBeMadeRunAgain)
{
    // Long enough an auto-respawn that a completion holds the others' timers.
    Deathmatch dm(60.0f, [](tamsic::util::ConfigFile& rules) { rules.setValue("DeathmatchAutoRespawnTime", 30.0f); }, 1);
    ASSERT_TRUE(dm.start());
    ServerPlayer* const bot = dm.bot();
    ASSERT_NE(bot, nullptr);
    dm.kill(bot, dm.a);
    dm.match.mode->enterDPC(*bot);
    ASSERT_TRUE(bot->isInDPC());
    dm.kill(dm.b, dm.a);
    ASSERT_TRUE(dm.enterDPC(dm.other, dm.b));

    // The next mission cannot be made.
    dm.match.mode->setMissionGroup({});
    testsupport::LogCapture log;
    const tamsic::util::Timer* const botTimer = dm.match.mode->getAutoRespawnTimer(bot->getId());
    ASSERT_NE(botTimer, nullptr);
    const float before = botTimer->getRemaining();
    dm.match.mode->getCurrentMission()->onMissionComplete(dm.b->getId());
    dm.match.advance(STEP);
    EXPECT_TRUE(botTimer->isPaused());
    // The time left shrinks by the mission countdown and a second.
    EXPECT_NEAR(botTimer->getRemaining(), before - 11.0f, 0.05f);

    // The mission ends with its countdown, then the next one fails: the held timer runs again.
    ASSERT_TRUE(dm.match.advanceUntil(20.0f,
        [&] { return log.contains(tamsic::util::LogLevel::Error, L"createDPCMission() - unable to create mission"); }));
    EXPECT_FALSE(botTimer->isPaused());
    ASSERT_TRUE(dm.match.advanceUntil(20.0f, [&] { return !bot->isDead(); }));
}

// Three in the challenge, two complete the same mission in turn: the one still in it is held once, at
// the first completion, and the second completion credits him nothing more.
TEST(DeathmatchGameModeServerTest, ASecondCompletionOfAMissionCreditsAHeldTimerNothingMore)
{
    Deathmatch dm(60.0f, [](tamsic::util::ConfigFile& rules) { rules.setValue("DeathmatchAutoRespawnTime", 30.0f); }, 1);
    ASSERT_TRUE(dm.start());
    ServerPlayer* const bot = dm.bot();
    ASSERT_NE(bot, nullptr);
    dm.kill(bot, dm.a);
    dm.match.mode->enterDPC(*bot);
    dm.kill(dm.b, dm.a);
    ASSERT_TRUE(dm.enterDPC(dm.other, dm.b));
    dm.kill(dm.a, dm.b);
    ASSERT_TRUE(dm.enterDPC(dm.own, dm.a));
    const tamsic::util::Timer* const botTimer = dm.match.mode->getAutoRespawnTimer(bot->getId());
    ASSERT_NE(botTimer, nullptr);
    const float before = botTimer->getRemaining();

    dm.match.mode->getCurrentMission()->onMissionComplete(dm.b->getId());
    dm.match.advance(STEP);
    ASSERT_TRUE(botTimer->isPaused());
    EXPECT_NEAR(botTimer->getRemaining(), before - 11.0f, 0.05f);
    const float held = botTimer->getRemaining();

    dm.match.mode->getCurrentMission()->onMissionComplete(dm.a->getId());
    dm.match.advance(STEP);
    EXPECT_FALSE(dm.a->isDead());
    EXPECT_TRUE(botTimer->isPaused());
    EXPECT_FLOAT_EQ(botTimer->getRemaining(), held);
}

// Other's city falls and he leaves the challenge's invitation unanswered; then the bot, dead too and
// in the challenge, completes a mission. Long enough an auto-respawn that the completion holds timers.
struct CompletionWhileOtherIsDead {
    CompletionWhileOtherIsDead()
        : dm(60.0f, [](tamsic::util::ConfigFile& rules) { rules.setValue("DeathmatchAutoRespawnTime", 30.0f); }, 1)
    {
    }

    bool happen()
    {
        if (!dm.start() || dm.bot() == nullptr)
            return false;
        ServerPlayer* const bot = dm.bot();
        dm.kill(dm.b, dm.a);
        dm.kill(bot, dm.a);
        dm.match.mode->enterDPC(*bot);
        timer = dm.match.mode->getAutoRespawnTimer(dm.b->getId());
        if (!bot->isInDPC() || timer == nullptr)
            return false;
        dm.match.advance(2.0f);
        dm.match.mode->getCurrentMission()->onMissionComplete(bot->getId());
        dm.match.advance(STEP);
        return !bot->isDead() && dm.b->isDead() && !dm.b->isInDPC();
    }

    // The "Back in" counts Other's client was sent.
    std::multiset<std::int32_t> countsSent() const
    {
        std::multiset<std::int32_t> counts;
        for (const NetworkMessage* message : all(dm.other, "Game_DeathmatchAutorespawnTimerUpdate"))
            counts.insert(message->readInt32());
        return counts;
    }

    Deathmatch dm;
    const tamsic::util::Timer* timer = nullptr;
};

TEST(DeathmatchGameModeServerTest, APlayerOutsideTheChallengeKeepsHisCountdownThroughAnothersCompletion)
{
    CompletionWhileOtherIsDead scene;
    ASSERT_TRUE(scene.happen());
    EXPECT_FALSE(scene.timer->isPaused());
    const float left = scene.timer->getRemaining();
    EXPECT_NEAR(left, 28.0f, 0.1f);

    // Back at the end of his own countdown, told every second of its last ten, down to 1.
    scene.dm.match.advance(left - 0.5f);
    EXPECT_TRUE(scene.dm.b->isDead());
    ASSERT_TRUE(scene.dm.match.advanceUntil(1.0f, [&] { return !scene.dm.b->isDead(); }));
    scene.dm.match.pumpFor(20);
    EXPECT_EQ(respawnsOf(scene.dm.own, scene.dm.b->getId()), 1u);
    const std::multiset<std::int32_t> counts = scene.countsSent();
    for (std::int32_t seconds = 1; seconds <= 10; ++seconds)
        EXPECT_EQ(counts.count(seconds), 1u) << seconds;
    EXPECT_EQ(counts.count(0), 0u);
}

TEST(DeathmatchGameModeServerTest, APlayerEnteringTheChallengeAfterACompletionWaitsForTheNextMissionWithTheOthers)
{
    CompletionWhileOtherIsDead scene;
    ASSERT_TRUE(scene.happen());
    const float before = scene.timer->getRemaining();
    ASSERT_TRUE(scene.dm.enterDPC(scene.dm.other, scene.dm.b));
    // Held as those in the challenge at the completion are: shortened by the countdown and a second.
    EXPECT_TRUE(scene.timer->isPaused());
    EXPECT_NEAR(scene.timer->getRemaining(), before - 10.0f - qv::DPC_MISSION_SPARE, 0.5f);
    const float held = scene.timer->getRemaining();

    // The completed mission's countdown runs out and the next one comes: he takes part, his timer runs.
    ASSERT_TRUE(scene.dm.match.advanceUntil(20.0f, [&] { return !scene.timer->isPaused(); }));
    const qv::DPCMission* const next = scene.dm.match.mode->getCurrentMission();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->isParticipant(scene.dm.b->getId()));
    EXPECT_EQ(next->getRemaining(), -1.0f);
    EXPECT_NEAR(scene.timer->getRemaining(), held, 0.1f);
    ASSERT_TRUE(scene.dm.match.advanceUntil(held + 1.0f, [&] { return !scene.dm.b->isDead(); }));
}

TEST(DeathmatchGameModeServerTest, SuddenDeathEndsWithOneOrNoPlayerLeft)
{
    Deathmatch dm(20.0f);
    ASSERT_TRUE(dm.start());
    // One kill each: a tie at time-up.
    dm.kill(dm.b, dm.a);
    dm.kill(dm.a, dm.b);
    ASSERT_TRUE(dm.match.advanceUntil(40.0f, [&] { return dm.match.mode->isSuddenDeath(); }));
    DeathmatchGameModeServer& mode = *dm.match.mode;
    EXPECT_FALSE(mode.isRoundOver());

    // Both out in the same step: the round is over all the same.
    dm.a->setHealth(0);
    dm.b->setHealth(0);
    EXPECT_TRUE(mode.isRoundOver());
    ASSERT_TRUE(dm.match.advanceUntil(1.0f, [&] { return mode.getPhase() == MatchPhase::RoundRecord; }));
}

// Three tied at time-up play sudden death through the host's own steps, to the round end a joiner
// receives: the survivor first, then the last to fall; those who fell in one of the host's steps share a
// place, and a city drained to nothing without a killing blow is placed by when it fell.
TEST(DeathmatchGameModeServerTest, SuddenDeathPlacesEveryFallByTheHostsStepItCameIn)
{
    struct Case {
        const char* name;
        std::function<void(Deathmatch&)> play;
        // Of Own, Other and Third.
        std::array<std::int32_t, 3> places;
    };
    // The drain's next share takes a city of 10 health to nothing.
    const auto drainNext = [](Deathmatch& dm, std::vector<ServerPlayer*> drained) {
        for (ServerPlayer* const player : drained)
            player->setHealth(10);
        ASSERT_TRUE(dm.match.advanceUntil(11.0f, [&] { return drained.front()->isDead(); }));
    };
    const Case cases[] = {
        {"killing blows ten seconds apart, the last to fall first",
            [](Deathmatch& dm) {
                dm.kill(dm.b, dm.a);
                dm.match.advance(10.0f);
                dm.kill(dm.c, dm.a);
            },
            {1, 3, 2}},
        {"two killing blows in one step share a place",
            [](Deathmatch& dm) {
                dm.kill(dm.b, dm.a);
                dm.kill(dm.c, dm.a);
            },
            {1, 2, 2}},
        {"a city drained after a killing blow",
            [&](Deathmatch& dm) {
                dm.kill(dm.c, dm.a);
                dm.match.advance(1.0f);
                drainNext(dm, {dm.b});
            },
            {1, 2, 3}},
        {"a city drained before a killing blow",
            [&](Deathmatch& dm) {
                drainNext(dm, {dm.b});
                dm.match.advance(1.0f);
                dm.kill(dm.c, dm.a);
            },
            {1, 3, 2}},
        {"two cities drained in one step share the first place",
            [&](Deathmatch& dm) {
                dm.kill(dm.c, dm.a);
                dm.match.advance(1.0f);
                drainNext(dm, {dm.a, dm.b});
            },
            {1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deathmatch dm(20.0f, [](tamsic::util::ConfigFile& rules) { rules.setValue("SuddenDeathMinHealth", 0); });
        Client third;
        ASSERT_TRUE(dm.start(&third));
        // No kills: all three are tied at time-up.
        ASSERT_TRUE(dm.match.advanceUntil(40.0f, [&] { return dm.match.mode->isSuddenDeath(); }));
        for (Client* const client : {&dm.own, &dm.other, &third})
            client->send(qv::msg::Game_SuddenDeathStartedClient, [](NetworkMessage&) {});
        ASSERT_TRUE(dm.match.pumpUntil([&] { return hasFlags(dm.a, 7) && hasFlags(dm.b, 7) && hasFlags(dm.c, 7); }));

        c.play(dm);
        // The host's own score board and a joiner's read the same round end.
        for (Client* const viewer : {&dm.own, &dm.other}) {
            ASSERT_TRUE(dm.match.advanceUntil(1.0f, [&] { return viewer->last("Game_GameRoundEnded") != nullptr; }));
            qv::DeathmatchGameModeStats board;
            ASSERT_TRUE(board.readRoundEnded(*viewer->last("Game_GameRoundEnded"), dm.match.server).isValid());
            std::array<std::int32_t, 3> places{};
            for (std::size_t i = 0; i < places.size(); ++i) {
                qv::PlayerRecord record;
                ASSERT_TRUE(board.getPlayerRecord(std::array{dm.a, dm.b, dm.c}[i]->getId(), record));
                places[i] = record.place;
            }
            EXPECT_EQ(places, c.places);
        }
    }
}

// A client reports sudden death once, as its screen's passage into it ends. A report at any other time
// frees no board the host locked: not a respawn's countdown, not the match's end, not the wait before
// sudden death.
TEST(DeathmatchGameModeServerTest, AReportOfSuddenDeathOutsideItFreesNoLockedBoard)
{
    const struct {
        const char* moment;
        std::function<void(Deathmatch&)> lock;
    } moments[] = {
        {"a respawn's countdown",
            [](Deathmatch& dm) {
                dm.kill(dm.b, dm.a);
                dm.match.mode->respawnPlayer(dm.b->getId());
            }},
        {"the match's end",
            [](Deathmatch& dm) {
                dm.kill(dm.b, dm.a);
                ASSERT_TRUE(dm.match.advanceUntil(25.0f, [&] { return dm.match.mode->isMatchEnded(); }));
            }},
        {"the wait before sudden death",
            [](Deathmatch& dm) {
                dm.kill(dm.b, dm.a);
                dm.kill(dm.a, dm.b);
                ASSERT_TRUE(dm.match.advanceUntil(25.0f, [&] { return dm.match.mode->isMatchEnded(); }));
            }},
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.moment);
        Deathmatch dm(20.0f);
        ASSERT_TRUE(dm.start());
        moment.lock(dm);
        ASSERT_TRUE(dm.b->isBoardLocked());
        ASSERT_TRUE(dm.match.mode->isRoundRunning());
        ASSERT_FALSE(dm.match.mode->isSuddenDeath());
        testsupport::LogCapture log;
        dm.other.send(qv::msg::Game_SuddenDeathStartedClient, [](NetworkMessage&) {});
        ASSERT_TRUE(dm.match.pumpUntil([&] {
            return !dm.b->isBoardLocked()
                || log.contains(tamsic::util::LogLevel::Warning, L"onSuddenDeathStartedClient() - dropped");
        }));
        EXPECT_TRUE(dm.b->isBoardLocked());
    }
}

// Sudden death between Own and Other, with Third out of it. Each client of the round reports it once:
// the tied are set against each other and every board is freed. A report repeated in the same sudden
// death sends nothing again.
TEST(DeathmatchGameModeServerTest, EachClientReportsSuddenDeathOnceAndARepeatedReportSendsNothing)
{
    Deathmatch dm(20.0f);
    Client third;
    ASSERT_TRUE(dm.start(&third));
    dm.kill(dm.b, dm.a);
    dm.kill(dm.a, dm.b);
    ASSERT_TRUE(dm.match.advanceUntil(40.0f, [&] { return dm.match.mode->isSuddenDeath(); }));
    ASSERT_FALSE(dm.c->isInSuddenDeath());
    for (Client* const client : {&dm.own, &dm.other, &third})
        client->send(qv::msg::Game_SuddenDeathStartedClient, [](NetworkMessage&) {});
    ASSERT_TRUE(dm.match.pumpUntil(
        [&] { return hasFlags(dm.a, 7) && hasFlags(dm.b, 7) && !dm.c->isBoardLocked() && !dm.b->isBoardLocked(); }));
    EXPECT_TRUE(dm.a->isFoe(dm.b->getId()));
    EXPECT_TRUE(dm.b->isFoe(dm.a->getId()));
    EXPECT_FALSE(dm.c->isFoe(dm.a->getId()));
    dm.match.pumpFor(10);
    const std::size_t foeUpdates = count(dm.other, "Game_PlayerFoeUpdate");
    ASSERT_GT(foeUpdates, 0u);

    // Repeated by a tied player and by the one out, each followed by a request the host answers with
    // a line of its own, so that the repeats have all been handled once those lines are there.
    testsupport::LogCapture log;
    for (Client* const client : {&dm.other, &third}) {
        for (int i = 0; i < 20; ++i)
            client->send(qv::msg::Game_SuddenDeathStartedClient, [](NetworkMessage&) {});
        client->send(qv::msg::Game_PlayerKickRequest, [](NetworkMessage&) {});
    }
    ASSERT_TRUE(dm.match.pumpUntil([&] { return log.count(L"Invalid kick request") == 2; }));
    dm.match.pumpFor(10);
    EXPECT_EQ(count(dm.other, "Game_PlayerFoeUpdate"), foeUpdates);
    EXPECT_TRUE(dm.b->isFoe(dm.a->getId()));
    EXPECT_GE(log.count(tamsic::util::LogLevel::Warning, L"onSuddenDeathStartedClient() - dropped"), 1u);
    EXPECT_LT(log.count(tamsic::util::LogLevel::Warning, L"onSuddenDeathStartedClient() - dropped"), 40u);
}

TEST(DeathmatchGameModeServerTest, TheHostTakesTheBoardFillsItsClientsMakeForTheChallengeTheRespawnAndSuddenDeath)
{
    Deathmatch dm(20.0f);
    ASSERT_TRUE(dm.start());
    // A fill of the client's board reaches the player's queue, or is dropped.
    const auto fillTaken = [](ServerPlayer* player) {
        const std::size_t queued = player->getActionQueue()->size();
        qv::BoardChecksum sum{};
        player->getBoard()->computeChecksum(sum);
        auto fill = std::make_shared<qv::BoardFillAction>(player->getBoard()->getSeed(), 2.5f);
        fill->setChecksum(sum);
        player->receiveBoardAction(std::move(fill));
        return player->getActionQueue()->size() == queued + 1;
    };
    // The round's own fill, then nothing more until the host asks for one.
    for (ServerPlayer* const player : {dm.a, dm.b}) {
        EXPECT_TRUE(fillTaken(player));
        EXPECT_FALSE(fillTaken(player));
    }
    const struct {
        const char* moment;
        std::function<void()> happen;
        std::vector<ServerPlayer*> filling;
    } moments[] = {
        {"invited to the challenge", [&] { dm.kill(dm.a, dm.b); }, {dm.a}},
        {"respawned", [&] { dm.match.mode->respawnPlayer(dm.a->getId()); }, {dm.a}},
        {"sudden death", [&] {
             dm.kill(dm.b, dm.a);
             ASSERT_TRUE(dm.match.advanceUntil(40.0f, [&] { return dm.match.mode->isSuddenDeath(); }));
         }, {dm.a, dm.b}},
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.moment);
        moment.happen();
        for (ServerPlayer* const player : moment.filling) {
            EXPECT_TRUE(fillTaken(player));
            EXPECT_FALSE(fillTaken(player));
        }
        dm.match.advance(STEP);
    }
}

// A star time the rules refuse is read once, with one line, and its one default holds for the boards
// and the bots alike.
TEST(DeathmatchGameModeServerTest, ARefusedStarTimeGivesBoardsAndBotsTheOneDefault)
{
    testsupport::LogCapture log;
    Deathmatch dm(60.0f, [](tamsic::util::ConfigFile& rules) { rules.setValue("BoardStarElementDuration", 1e7f); }, 2);
    ASSERT_TRUE(dm.start());
    EXPECT_EQ(log.count(tamsic::util::LogLevel::Warning, L"Config value out of range: \"BoardStarElementDuration\""), 1u);
    EXPECT_EQ(dm.a->getBoard()->getStarDuration(), qv::BoardSettings{}.starElementDuration);
    auto* const bot = dynamic_cast<qv::BotServerPlayer*>(dm.bot());
    ASSERT_NE(bot, nullptr);
    // A star a generator gives him now lives what a board's does, and no longer.
    bot->addStarTimers(1);
    bot->updateStarTimers(qv::BoardSettings{}.starElementDuration - 0.1f);
    EXPECT_GE(bot->getNumPendingStars(), 1u);
    bot->updateStarTimers(0.2f);
    EXPECT_EQ(bot->getNumPendingStars(), 0u);
}

TEST(DeathmatchGameModeServerTest, SessionValuesAndTheBotsSettings)
{
    Deathmatch dm(300.0f);
    std::map<std::string, std::string> values;
    dm.match.mode->writeSessionValues(values);
    EXPECT_EQ(values["currentGameModeValue"], "0");
    EXPECT_EQ(values["maxGameModeValue"], "300");
    EXPECT_EQ(values["gameMode"], "0");
    ASSERT_TRUE(dm.start());
    dm.match.advance(1.0f);
    dm.match.mode->writeSessionValues(values);
    EXPECT_GT(std::stof(values["currentGameModeValue"]), 0.9f);
    EXPECT_EQ(&dm.match.mode->getBotConfig(7), &dm.match.mode->getBotConfig(0));
    EXPECT_NE(&dm.match.mode->getBotConfig(1), &dm.match.mode->getBotConfig(2));
}

// Every bot the game was set up with takes part, whether a single player's game gets them when he
// joins or a hosted game fills up with them at its start, and whatever the human players number.
TEST(DeathmatchGameModeServerTest, TheGameStartsWithExactlyTheBotsItWasSetUpWith)
{
    struct Case {
        bool singlePlayer;
        std::int32_t maxPlayers;
        std::array<std::int32_t, 3> bots;
        std::int32_t humans;
        std::array<std::int32_t, 3> expected;
    };
    for (const Case& c : {Case{true, 2, {1, 0, 0}, 1, {1, 0, 0}}, Case{true, 4, {3, 0, 0}, 1, {3, 0, 0}},
             Case{true, 6, {5, 0, 0}, 1, {5, 0, 0}}, Case{true, 6, {1, 2, 2}, 1, {1, 2, 2}},
             Case{true, 4, {0, 0, 3}, 1, {0, 0, 3}}, Case{false, 6, {5, 0, 0}, 1, {5, 0, 0}},
             Case{false, 6, {0, 5, 0}, 2, {0, 4, 0}}, Case{false, 4, {0, 0, 5}, 3, {0, 0, 1}}}) {
        SCOPED_TRACE(testing::Message() << "single " << c.singlePlayer << ", max " << c.maxPlayers << ", humans "
                                        << c.humans << ", bots " << c.bots[0] << c.bots[1] << c.bots[2]);
        LoadedRules loaded({});
        ModeMatch<DeathmatchGameModeServer> match(loaded.config, c.maxPlayers,
            DeathmatchGameModeServer::MatchSetup{.matchTime = 60.0f, .singlePlayerGame = c.singlePlayer});
        match.mode->setMatchSettings(c.bots[0], c.bots[1], c.bots[2]);
        std::vector<std::unique_ptr<Client>> clients;
        for (std::int32_t i = 0; i < c.humans; ++i) {
            clients.push_back(std::make_unique<Client>());
            ASSERT_TRUE(match.join(*clients.back(), L"Human" + std::to_wstring(i), i == 0));
        }
        if (!c.singlePlayer) {
            ASSERT_TRUE(match.startGame(*clients.front()));
        }
        std::array<std::int32_t, 3> bots{};
        for (std::size_t i = 0; i < match.server.getNumPlayers(); ++i)
            if (const auto* bot = dynamic_cast<const qv::BotServerPlayer*>(match.server.getPlayerAt(i)))
                ++bots[static_cast<std::size_t>(bot->getDifficulty())];
        EXPECT_EQ(bots, c.expected);
    }
}

namespace {

// The lines of the log that start with the reason.
std::vector<std::wstring> linesOf(const testsupport::LogCapture& log, const std::wstring& reason)
{
    std::vector<std::wstring> found;
    for (const auto& line : log.lines())
        if (line.message.starts_with(reason))
            found.push_back(line.message);
    return found;
}

// How many lines of the reason were logged or counted by the log limiter: each line that went through,
// with the count of those held back before it, and the count told once the sender is gone.
std::size_t countedLines(const testsupport::LogCapture& log, const std::wstring& reason)
{
    std::size_t total = 0;
    for (const std::wstring& line : linesOf(log, reason)) {
        if (line.ends_with(L" dropped before)"))
            total += 1 + std::stoul(line.substr(line.rfind(L" (") + 2));
        else if (line.compare(reason.size(), 3, L" - ") == 0)
            total += std::stoul(line.substr(reason.size() + 3));
        else
            ++total;
    }
    return total;
}

// While the other client flooded the host for the seconds given: at least one line of each reason and
// at most one a second. Once he is gone, what was held back is told: the lines written and the counts
// add up to the flood.
void expectOneLineASecondAndEveryOneCounted(Deathmatch& dm, const testsupport::LogCapture& log,
    const std::vector<std::wstring>& reasons, double seconds, int flood)
{
    for (const std::wstring& reason : reasons) {
        SCOPED_TRACE(tamsic::util::wideToUtf8(reason));
        EXPECT_GE(linesOf(log, reason).size(), 1u);
        EXPECT_LE(static_cast<double>(linesOf(log, reason).size()), 1.0 + std::ceil(seconds));
    }
    dm.other.session.leave();
    ASSERT_TRUE(dm.match.pumpUntil([&] { return dm.match.player(L"Other") == nullptr; }));
    for (const std::wstring& reason : reasons) {
        SCOPED_TRACE(tamsic::util::wideToUtf8(reason));
        EXPECT_EQ(countedLines(log, reason), static_cast<std::size_t>(flood));
    }
}

} // namespace

// A joined client that floods the host with requests it may not make (a restart, a round start and a
// kick from a player who is not the host, board actions outside a round) gets at most one line a second
// for each, and every one of them is still counted: on the lines that go through and once he is gone.
TEST(DeathmatchGameModeServerTest, AFloodOfBadRequestsFromOneClientIsLoggedOnceASecondWithItsCount)
{
    Deathmatch dm;
    ASSERT_TRUE(dm.match.join(dm.own, L"Own", true));
    ASSERT_TRUE(dm.match.join(dm.other, L"Other"));
    testsupport::LogCapture log;
    constexpr int FLOOD = 150;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < FLOOD; ++i) {
        dm.other.send(qv::msg::Game_GameRestartRequest, [](NetworkMessage&) {});
        dm.other.send(qv::msg::Game_GameRoundStartRequest, [](NetworkMessage&) {});
        dm.other.send(qv::msg::Game_PlayerBoardAction, [](NetworkMessage& m) { m.writeInt32(7); });
        dm.other.send(qv::msg::Game_PlayerKickRequest, [](NetworkMessage& m) { m.writeInt8(0); });
    }
    // The ready request comes after the flood on the same ordered channel.
    dm.match.ready(dm.other);
    ASSERT_TRUE(dm.match.pumpUntil([&] { return dm.match.player(L"Other")->isReady(); }));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const std::vector<std::wstring> reasons = {
        L"BaseGameModeServer::onGameRestartRequest() - invalid request, player is not host.",
        L"BaseGameModeServer::onGameRoundStartRequest() - invalid request, player is not host.",
        L"GameServer::onPlayerBoardAction() - board action outside a running round dropped",
        L"GameServer::onPlayerKickRequest() -  Invalid kick request, request from non host player.",
    };
    expectOneLineASecondAndEveryOneCounted(dm, log, reasons, seconds, FLOOD);
}

// Requests a player may make, each refused for a value in it that differs from the last (a board
// action with a number no action has, an ability paid with a kind no resource has): the refusals of
// one handler are one kind of line for the log limiter whatever the values, so the flood gets at most
// one line a second for each handler, and every refusal is still counted.
TEST(DeathmatchGameModeServerTest, RefusedRequestsOfOneHandlerAreOneKindOfLineWhateverTheirValues)
{
    Deathmatch dm;
    ASSERT_TRUE(dm.start());
    const std::uint8_t ownId = dm.a->getId();
    testsupport::LogCapture log;
    constexpr int FLOOD = 150;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < FLOOD; ++i) {
        dm.other.send(qv::msg::Game_PlayerBoardAction, [i](NetworkMessage& m) {
            m.writeInt8(8 + i);
            for (int byte = 0; byte < 12; ++byte)
                m.writeInt8(0);
        });
        dm.other.send(qv::msg::Game_PlayerResourceAbilityRequest, [i, ownId](NetworkMessage& m) {
            m.writeInt8(ownId);
            m.writeInt8(4 + i);
        });
    }
    // The chat line comes after the flood on the same ordered channel.
    dm.other.send(qv::msg::Game_ChatMessage, [](NetworkMessage& m) { m.writeWString(L"done"); });
    ASSERT_TRUE(dm.match.pumpUntil([&] { return dm.own.last("Game_ChatMessage") != nullptr; }));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const std::vector<std::wstring> reasons = {
        L"BoardActionMessage::read() - request dropped",
        L"ResourceAbilitySystemServer::onResourceAbilityRequest() - request dropped",
    };
    expectOneLineASecondAndEveryOneCounted(dm, log, reasons, seconds, FLOOD);
}
