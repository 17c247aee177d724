/*
 * Plays prepared boards for a player on a server and checks how the mission kinds judge what
 * explodes, how a completion is scored and what a connected client is told. A test lays out a
 * board of six by six, sets off the player's own explosion with explodeCombos, then lets settle
 * run the falls and chain steps, while the mission he joined through addPlayer follows along. A
 * completion scores at once, but the missionCompleted signal waits for the next updateCountdown.
 * In the layouts 0 is Attack, 1 Defense, 2 Boost, 3 Disrupt and P poison, and the last row is the
 * bottom one.
 */
#include "MatchTestSupport.h"

#include "game/host/match/AllBlockTypesDPCMission.h"
#include "game/host/match/AllBlocksOfOneTypeDPCMission.h"
#include "game/host/match/AllStarsDPCMission.h"
#include "game/host/match/BatsAndCasketsDPCMission.h"
#include "game/host/match/MultipleChainsInARowDPCMission.h"
#include "game/host/match/MultipleCombosInARowDPCMission.h"
#include "game/host/match/OneOfEachDPCMission.h"
#include "game/host/match/RandomBlocksOfOneTypeDPCMission.h"
#include "game/host/match/RandomChainComboDPCMission.h"
#include "game/host/match/RandomComboDPCMission.h"
#include "game/host/match/RandomExactNumBlocksDPCMission.h"
#include "game/host/match/RandomLineComboDPCMission.h"
#include "game/host/match/SizedComboDPCMission.h"
#include "game/host/match/SizedComboOfOneTypeDPCMission.h"
#include "game/host/match/SkullsAndBonesDPCMission.h"
#include "game/board/BoardTestAccess.h"
#include "game/board/Board.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace matchtest;
using qv::BoardTestAccess;
using qv::DPCMission;
using qv::ServerPlayer;

namespace {

using Rows = std::vector<std::string>;

constexpr float COUNTDOWN = 30.0f;

// Four combos of six, one of each resource kind, without full lines; nothing chains.
const Rows ALL_FOUR = {"000111", "000111", "222333", "222333", "010101", "101010"};
// Defense and Boost only.
const Rows DEFENSE_BOOST = {"111222", "111222", "030303", "303030", "030303", "303030"};
// Defense, Boost and Attack.
const Rows DEFENSE_BOOST_ATTACK = {"111222", "111222", "000313", "000131", "313131", "131313"};
// Attack and Disrupt only.
const Rows ATTACK_DISRUPT = {"000333", "000333", "121212", "212121", "121212", "212121"};
// One Attack combo along the whole bottom row: a line combo.
const Rows LINE = {"323232", "232323", "323232", "232323", "323232", "000000"};
// The same with a lone poison block that the combo takes along.
const Rows LINE_POISON = {"323232", "232323", "323232", "232323", "32323P", "000000"};
// ... and with a second poison block that stays.
const Rows LINE_TWO_POISON = {"P23232", "232323", "323232", "232323", "32323P", "000000"};
// An Attack combo of six without lines; what falls into its place makes a Defense row: one chain step.
const Rows CHAIN = {"232323", "323232", "232111", "323000", "111000", "232323"};

// Gives each test a fresh host and one added player without a client behind him. play covers a
// whole turn, while startExplosion stops after his own explosion, so a test can act before the
// chain steps run.
class DPCMissionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        player = host.makePlayer(nullptr, L"P");
        ASSERT_TRUE(host.server.addPlayer(player));
    }

    qv::Board& board() const { return *player->getBoard(); }

    // His own explosion on that arrangement, then the falls and chains until the board rests.
    void play(const Rows& rows)
    {
        startExplosion(rows);
        BoardTestAccess::settle(board());
    }
    void startExplosion(const Rows& rows)
    {
        BoardTestAccess::layout(board(), rows);
        qv::Board::ComboList combos;
        // A layout without a combo would let a case that expects no completion pass for the wrong
        // reason, so the explosion itself is asserted.
        ASSERT_TRUE(board().explodeCombos(combos)) << "the arrangement holds a combo";
    }

    Host host;
    std::shared_ptr<ServerPlayer> player;
};

} // namespace

TEST_F(DPCMissionTest, EveryKindJudgedOnRealBoards)
{
    using Make = std::function<std::unique_ptr<DPCMission>(qv::GameServer&)>;
    // Turns a generic lambda into one common factory type, so that the different mission classes
    // all come back as a unique_ptr to DPCMission and fit into one table.
    const auto make = [](auto factory) -> Make { return factory; };
    struct Case {
        const char* name;
        Make mission;
        std::vector<Rows> plays;
        bool completes;
    };
    // In his own explosion ALL_FOUR gives four combos and 24 blocks, DEFENSE_BOOST two combos,
    // LINE and CHAIN one each. Plain combos add up over turns, so 4 + 2 meets 5; a sized combo
    // needs them in one explosion, so the same turns miss 5. Combos in a row with value 2 wants
    // two explosions of at least two combos back to back, and LINE in between breaks the run.
    // Skulls and bones and the sized Attack combo also fail when other kinds explode along. CHAIN
    // removes 6 + 6 blocks, yet not exactly 12, because each step counts alone.
    const std::vector<Case> cases = {
        {"line combo 1 by a line", make([](auto& s) { return std::make_unique<qv::RandomLineComboDPCMission>(1, s, COUNTDOWN); }), {LINE}, true},
        {"line combo 1 without lines", make([](auto& s) { return std::make_unique<qv::RandomLineComboDPCMission>(1, s, COUNTDOWN); }), {ALL_FOUR}, false},
        {"line combo 2: a chain step's line is not his", make([](auto& s) { return std::make_unique<qv::RandomLineComboDPCMission>(2, s, COUNTDOWN); }), {LINE, CHAIN}, false},
        {"line combo 2 by two lines", make([](auto& s) { return std::make_unique<qv::RandomLineComboDPCMission>(2, s, COUNTDOWN); }), {LINE, LINE}, true},
        {"chain combo 1", make([](auto& s) { return std::make_unique<qv::RandomChainComboDPCMission>(1, s, COUNTDOWN); }), {CHAIN}, true},
        {"chain combo 1 without a chain", make([](auto& s) { return std::make_unique<qv::RandomChainComboDPCMission>(1, s, COUNTDOWN); }), {ALL_FOUR, LINE}, false},
        {"chains in a row 2", make([](auto& s) { return std::make_unique<qv::MultipleChainsInARowDPCMission>(2, s, COUNTDOWN); }), {CHAIN, CHAIN}, true},
        {"chains in a row 2, broken", make([](auto& s) { return std::make_unique<qv::MultipleChainsInARowDPCMission>(2, s, COUNTDOWN); }), {CHAIN, ALL_FOUR, CHAIN}, false},
        {"combos 3 from five at once", make([](auto& s) { return std::make_unique<qv::RandomComboDPCMission>(3, s, COUNTDOWN); }), {ALL_FOUR}, true},
        {"combos 5 from four", make([](auto& s) { return std::make_unique<qv::RandomComboDPCMission>(5, s, COUNTDOWN); }), {ALL_FOUR}, false},
        {"combos 5 from four and two", make([](auto& s) { return std::make_unique<qv::RandomComboDPCMission>(5, s, COUNTDOWN); }), {ALL_FOUR, DEFENSE_BOOST}, true},
        {"sized combo 4", make([](auto& s) { return std::make_unique<qv::SizedComboDPCMission>(4, s, COUNTDOWN); }), {ALL_FOUR}, true},
        {"sized combo 5", make([](auto& s) { return std::make_unique<qv::SizedComboDPCMission>(5, s, COUNTDOWN); }), {ALL_FOUR, DEFENSE_BOOST}, false},
        {"all block types once", make([](auto& s) { return std::make_unique<qv::AllBlockTypesDPCMission>(1, s, COUNTDOWN); }), {ALL_FOUR}, true},
        {"all block types once, three kinds", make([](auto& s) { return std::make_unique<qv::AllBlockTypesDPCMission>(1, s, COUNTDOWN); }), {DEFENSE_BOOST_ATTACK}, false},
        {"all block types twice", make([](auto& s) { return std::make_unique<qv::AllBlockTypesDPCMission>(2, s, COUNTDOWN); }), {ALL_FOUR, LINE, ALL_FOUR}, true},
        {"all block types twice, once done", make([](auto& s) { return std::make_unique<qv::AllBlockTypesDPCMission>(2, s, COUNTDOWN); }), {ALL_FOUR}, false},
        {"skulls and bones", make([](auto& s) { return std::make_unique<qv::SkullsAndBonesDPCMission>(s, COUNTDOWN); }), {DEFENSE_BOOST}, true},
        {"skulls and bones with an Attack combo", make([](auto& s) { return std::make_unique<qv::SkullsAndBonesDPCMission>(s, COUNTDOWN); }), {DEFENSE_BOOST_ATTACK, ALL_FOUR}, false},
        {"bats and caskets", make([](auto& s) { return std::make_unique<qv::BatsAndCasketsDPCMission>(s, COUNTDOWN); }), {ATTACK_DISRUPT}, true},
        {"bats and caskets by others", make([](auto& s) { return std::make_unique<qv::BatsAndCasketsDPCMission>(s, COUNTDOWN); }), {DEFENSE_BOOST, LINE}, false},
        {"combos in a row", make([](auto& s) { return std::make_unique<qv::MultipleCombosInARowDPCMission>(2, s, COUNTDOWN); }), {ALL_FOUR, DEFENSE_BOOST}, true},
        {"combos in a row, one short between", make([](auto& s) { return std::make_unique<qv::MultipleCombosInARowDPCMission>(2, s, COUNTDOWN); }), {ALL_FOUR, LINE, DEFENSE_BOOST}, false},
        {"combos in a row whatever the value", make([](auto& s) { return std::make_unique<qv::MultipleCombosInARowDPCMission>(1, s, COUNTDOWN); }), {LINE, CHAIN}, true},
        {"one of each", make([](auto& s) { return std::make_unique<qv::OneOfEachDPCMission>(s, COUNTDOWN); }), {CHAIN, LINE}, true},
        {"one of each without a chain", make([](auto& s) { return std::make_unique<qv::OneOfEachDPCMission>(s, COUNTDOWN); }), {ALL_FOUR, LINE}, false},
        {"all Attack blocks", make([](auto& s) { return std::make_unique<qv::AllBlocksOfOneTypeDPCMission>(qv::DPCMT_ALL_BLOCKS_OF_ONE_TYPE, qv::BlockKind::Attack, s, COUNTDOWN); }), {CHAIN}, true},
        {"all Attack blocks, some left", make([](auto& s) { return std::make_unique<qv::AllBlocksOfOneTypeDPCMission>(qv::DPCMT_ALL_BLOCKS_OF_ONE_TYPE, qv::BlockKind::Attack, s, COUNTDOWN); }), {ALL_FOUR}, false},
        {"all Disrupt blocks, none removed", make([](auto& s) { return std::make_unique<qv::AllBlocksOfOneTypeDPCMission>(qv::DPCMT_ALL_BLOCKS_OF_ONE_TYPE, qv::BlockKind::Disrupt, s, COUNTDOWN); }), {DEFENSE_BOOST}, false},
        {"all poison", make([](auto& s) { return std::make_unique<qv::AllBlocksOfOneTypeDPCMission>(qv::DPCMT_ALL_POISON_BLOCKS, qv::BlockKind::Poison, s, COUNTDOWN); }), {LINE_POISON}, true},
        {"all poison, one left", make([](auto& s) { return std::make_unique<qv::AllBlocksOfOneTypeDPCMission>(qv::DPCMT_ALL_POISON_BLOCKS, qv::BlockKind::Poison, s, COUNTDOWN); }), {LINE_TWO_POISON}, false},
        {"Defense blocks in a chain step", make([](auto& s) { return std::make_unique<qv::RandomBlocksOfOneTypeDPCMission>(6, qv::BlockKind::Defense, s, COUNTDOWN); }), {CHAIN}, true},
        {"Defense blocks 12", make([](auto& s) { return std::make_unique<qv::RandomBlocksOfOneTypeDPCMission>(12, qv::BlockKind::Defense, s, COUNTDOWN); }), {ALL_FOUR, DEFENSE_BOOST}, true},
        {"Defense blocks 13", make([](auto& s) { return std::make_unique<qv::RandomBlocksOfOneTypeDPCMission>(13, qv::BlockKind::Defense, s, COUNTDOWN); }), {ALL_FOUR, DEFENSE_BOOST}, false},
        {"sized Attack combo", make([](auto& s) { return std::make_unique<qv::SizedComboOfOneTypeDPCMission>(1, qv::BlockKind::Attack, s, COUNTDOWN); }), {LINE}, true},
        {"sized Attack combo among others", make([](auto& s) { return std::make_unique<qv::SizedComboOfOneTypeDPCMission>(1, qv::BlockKind::Attack, s, COUNTDOWN); }), {ALL_FOUR}, false},
        {"exactly 24 blocks", make([](auto& s) { return std::make_unique<qv::RandomExactNumBlocksDPCMission>(24, s, COUNTDOWN); }), {ALL_FOUR}, true},
        {"exactly 12 blocks", make([](auto& s) { return std::make_unique<qv::RandomExactNumBlocksDPCMission>(12, s, COUNTDOWN); }), {ALL_FOUR, LINE, CHAIN}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The player is shared by all cases; the reset keeps the state one case leaves behind out
        // of the next.
        player->resetState();
        const std::int32_t scoreBefore = player->getDPCScore();
        std::unique_ptr<DPCMission> mission = c.mission(host.server);
        mission->addPlayer(*player);
        for (const Rows& rows : c.plays)
            play(rows);
        EXPECT_EQ(mission->hasCompleted(player->getId()), c.completes);
        // No countdown step runs here, so the full 30 remain, and the score arrives with the
        // completion itself, without waiting for an update.
        EXPECT_EQ(player->getDPCScore() - scoreBefore, c.completes ? 30 : 0) << "the first completer gets the countdown";
        mission->end();
    }
}

TEST_F(DPCMissionTest, AChainBeforeHisFirstOwnExplosionNeitherStartsNorCounts)
{
    qv::RandomBlocksOfOneTypeDPCMission mission(6, qv::BlockKind::Defense, host.server, COUNTDOWN);
    // The six Attack blocks explode before he joins. Then the three right-hand columns drop by
    // two, 111 lands beside 111, and the Defense row goes in a chain step. Those are exactly the 6
    // blocks asked for, but the mission sees them before he has made an explosion of his own.
    startExplosion(CHAIN);
    mission.addPlayer(*player);
    BoardTestAccess::settle(board());
    EXPECT_FALSE(mission.hasStarted(player->getId()));
    EXPECT_FALSE(mission.hasCompleted(player->getId()));

    // Now the Attack explosion happens while he takes part and starts him, so the same six Defense
    // blocks of the chain step complete the mission.
    play(CHAIN);
    EXPECT_TRUE(mission.hasCompleted(player->getId()));
}

TEST_F(DPCMissionTest, AllStarsGivesAWholeBoardAndCompletesOnTheLastStar)
{
    testsupport::LogCapture log;
    // WholeBoard takes the place of the 3 passed in: the value becomes 6 * 6 = 36, one star for
    // each place.
    qv::AllStarsDPCMission mission(3, qv::AllStarsDPCMission::StarCount::WholeBoard, host.server, COUNTDOWN);
    EXPECT_EQ(mission.getMissionType(), qv::DPCMT_ALL_STARS);
    mission.addPlayer(*player);
    EXPECT_EQ(mission.getValue(), 36);
    EXPECT_EQ(player->getStarQueueCounter(), 36) << "his client is asked for the stars";

    // Two stars: the explosion takes one along, so the other one is still on the board.
    BoardTestAccess::layout(board(), LINE);
    // Positions are column, then row from the top: (0, 5) lies in the exploding bottom row, (0, 0)
    // in the top corner out of its reach. Losing one star is not enough while the other remains.
    board().addStar(board().getElement(0, 5)->getId(), qv::Board::StarTimer::Paused);
    board().addStar(board().getElement(0, 0)->getId(), qv::Board::StarTimer::Paused);
    qv::Board::ComboList combos;
    ASSERT_TRUE(board().explodeCombos(combos));
    BoardTestAccess::settle(board());
    EXPECT_FALSE(mission.hasCompleted(player->getId()));
    EXPECT_TRUE(log.contains(tamsic::util::LogLevel::Warning, L"player still has stars"));

    BoardTestAccess::layout(board(), LINE);
    // The new layout replaces the board, and the star set here sits in the exploding bottom row,
    // so afterwards none is left and the mission completes.
    board().addStar(board().getElement(3, 5)->getId(), qv::Board::StarTimer::Paused);
    ASSERT_TRUE(board().explodeCombos(combos));
    BoardTestAccess::settle(board());
    EXPECT_TRUE(mission.hasCompleted(player->getId()));
}

TEST_F(DPCMissionTest, ScoresByTheCountdownAndHandsCompletionsOverOnTheNextUpdate)
{
    auto second = host.makePlayer(nullptr, L"Q");
    ASSERT_TRUE(host.server.addPlayer(second));
    qv::SkullsAndBonesDPCMission mission(host.server, COUNTDOWN);
    std::vector<std::pair<std::uint8_t, std::int32_t>> handedOver;
    auto connection = mission.missionCompleted.connect(
        [&](std::uint8_t id, std::int32_t score) { handedOver.emplace_back(id, score); });
    mission.addPlayer(*player);
    mission.addPlayer(*second);

    // Both in the same step, the later id first: handed over on the next update in id order.
    mission.onMissionComplete(second->getId());
    // Coming second costs nothing here: no time has passed since the first completion, so both
    // score 30.
    mission.onMissionComplete(player->getId());
    EXPECT_TRUE(handedOver.empty());
    // This one update hands over both completions, takes the players out and reports that the
    // mission is over.
    EXPECT_TRUE(mission.updateCountdown(STEP)) << "both are done, so nobody takes part any more";
    const std::vector<std::pair<std::uint8_t, std::int32_t>> expected = {
        {player->getId(), 30}, {second->getId(), 30}};
    EXPECT_EQ(handedOver, expected);
    EXPECT_EQ(mission.getNumParticipants(), 0);

    // Scores by the seconds left: rounded up, and never below 0.
    for (const auto& [left, score] : std::vector<std::pair<float, std::int32_t>>{{12.2f, 13}, {0.0f, 0}, {-1.0f, 0}}) {
        SCOPED_TRACE(left);
        qv::SkullsAndBonesDPCMission timed(host.server, 20.0f);
        // The other player finishes first, at the full 20 s, so the score measured below is that
        // of a later completer.
        timed.onMissionComplete(second->getId());
        // Steps of at most 0.1 s, the last one cut to what is missing, so the countdown stops at
        // left and not past it: 20 down to 12.2 takes about 78 steps, and 12.2 rounds up to 13.
        // The cap and isFinished end the loop even if the countdown never gets down to -1.
        for (int step = 0; step < 1000 && timed.getRemaining() > left && !timed.isFinished(); ++step)
            timed.updateCountdown(std::min(0.1f, timed.getRemaining() - left));
        const std::int32_t before = player->getDPCScore();
        timed.onMissionComplete(player->getId());
        EXPECT_EQ(player->getDPCScore() - before, score);
    }
}

TEST_F(DPCMissionTest, ARepeatedAddCountsThePlayerOnce)
{
    qv::AllStarsDPCMission mission(2, qv::AllStarsDPCMission::StarCount::Value, host.server, COUNTDOWN);
    mission.addPlayer(*player);
    // With StarCount::Value the 2 is taken as it stands. The second add changes neither the
    // participants nor the stars, so the queue stays at 2 and does not reach 4.
    mission.addPlayer(*player);
    EXPECT_EQ(mission.getNumParticipants(), 1);
    EXPECT_EQ(player->getStarQueueCounter(), 2) << "his stars are given once";
    // One removal suffices after two adds, since he was counted once. With nobody left the mission
    // is finished long before its countdown runs out.
    mission.removePlayer(*player);
    EXPECT_TRUE(mission.isFinished());
    EXPECT_TRUE(mission.updateCountdown(STEP));
}

TEST(DPCMissionReportTest, WhatTheClientsAreTold)
{
    Host host;
    Client client;
    ASSERT_TRUE(client.join(host, L"P"));
    auto player = host.makePlayer(host.server.getSession()->findPlayerByName(L"P"), L"P");
    ASSERT_TRUE(host.server.addPlayer(player));
    // Q has no client and never completes, so the mission stays open after P's completion and the
    // countdown can run to 0.
    auto stayer = host.makePlayer(nullptr, L"Q");
    ASSERT_TRUE(host.server.addPlayer(stayer));
    const testsupport::PumpSteps steps = {[&] { host.server.update(STEP); }, [&] { client.session.update(STEP); }};
    testsupport::pumpFor(steps, 10);
    client.received.clear();

    {
        // The single-explosion all-kinds mission is seen as the counting one with value 1.
        qv::AllBlockTypesDPCMission mission(1, host.server, 3.0f);
        mission.addPlayer(*player);
        mission.addPlayer(*stayer);
        BoardTestAccess::layout(*player->getBoard(), CHAIN);
        qv::Board::ComboList combos;
        ASSERT_TRUE(player->getBoard()->explodeCombos(combos));
        BoardTestAccess::settle(*player->getBoard());
        // CHAIN explodes Attack and then Defense, two of the four kinds, which does not complete
        // this mission. The completion is therefore made by hand, after both combo reports have
        // gone out.
        mission.onMissionComplete(player->getId());
        // The body is empty because the condition does the update; the cap of 250 steps ends the
        // loop should the countdown never finish.
        for (int step = 0; step < 250 && !mission.updateCountdown(STEP); ++step) {
        }
        mission.end();
        // Neither this second call nor the destructor after it may send another Ended message; the
        // expected list holds just one.
        mission.end();
    }
    // The first update sends the full countdown before it hands over the completion, so one
    // countdown message comes ahead of Completed and three follow it.
    const std::vector<std::string_view> expected = {"Game_DPChallengeMissionStarted",
        "Game_DPChallengeMissionPlayerCombo", "Game_DPChallengeMissionPlayerCombo", "Game_DPChallengeCountdownUpdate",
        "Game_DPChallengeMissionCompleted", "Game_DPChallengeCountdownUpdate", "Game_DPChallengeCountdownUpdate",
        "Game_DPChallengeCountdownUpdate", "Game_DPChallengeMissionEnded"};
    ASSERT_TRUE(testsupport::pumpUntil(steps, [&] { return client.received.size() >= expected.size(); }));
    // Pumping goes on after the expected number has arrived, so that a surplus message would still
    // turn up in the comparison.
    testsupport::pumpFor(steps, 10);
    EXPECT_EQ(client.names(), expected);

    const auto* started = client.last("Game_DPChallengeMissionStarted");
    EXPECT_EQ(started->readInt16(), qv::DPCMT_RANDOM_ALL_BLOCK_TYPES);
    EXPECT_EQ(started->readInt32(), 1);
    EXPECT_EQ(started->readInt16(), qv::DPC_NO_RESOURCE);

    // The chain step's report: one combo, its line, step 1, then exactly five flags and the count.
    const auto* combo = client.last("Game_DPChallengeMissionPlayerCombo");
    EXPECT_EQ(combo->readInt32(), 1);
    EXPECT_EQ(combo->readInt32(), 1);
    EXPECT_EQ(combo->readInt32(), 1);
    // A braced list evaluates its items from left to right, which the arguments of a function call
    // do not promise, so the five reads stay in order.
    const std::vector<bool> flags = {combo->readBool(), combo->readBool(), combo->readBool(), combo->readBool(),
        combo->readBool()};
    EXPECT_EQ(flags, (std::vector<bool>{false, false, true, false, false}));
    EXPECT_EQ(combo->readInt32(), -1);
    // Counted in bits: 96 for the three numbers, 5 for the flags and 32 for the count make 133. A
    // sixth flag, or a whole byte for each flag, would shift it.
    EXPECT_EQ(combo->getReadPosition(), 3u * 32u + 5u + 32u);

    std::vector<std::int32_t> countdown;
    const auto* completed = client.last("Game_DPChallengeMissionCompleted");
    EXPECT_EQ(static_cast<std::uint8_t>(completed->readInt8()), player->getId());
    // He completed before the first update ran, so the whole countdown of 3 is his score.
    EXPECT_EQ(completed->readInt32(), 3);
    for (const auto& [name, message] : client.received)
        if (name == "Game_DPChallengeCountdownUpdate") {
            message.setReadPosition(0);
            countdown.push_back(message.readInt32());
        }
    // One message for each whole second, with 0 included; the many steps in between send nothing.
    EXPECT_EQ(countdown, (std::vector<std::int32_t>{3, 2, 1, 0}));
}
