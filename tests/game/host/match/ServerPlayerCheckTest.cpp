#include "MatchTestSupport.h"

#include "engine/core/Exception.h"
#include "game/puzzle/BoardActionQueue.h"
#include "game/puzzle/BoardExplodeAction.h"
#include "game/puzzle/BoardFillAction.h"
#include "game/puzzle/BoardLockedAction.h"
#include "game/puzzle/BoardMoveAction.h"
#include "game/puzzle/ClearStarsAction.h"
#include "game/puzzle/PoisonElementAction.h"
#include "game/puzzle/StarElementAction.h"
#include "game/puzzle/StarGeneratorAction.h"
#include "game/board/Board.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>

using namespace matchtest;
using qv::ServerPlayer;
using testsupport::LogCapture;
using tamsic::util::LogLevel;

namespace {

std::size_t countContaining(const std::vector<std::wstring>& lines, const std::wstring& part)
{
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::wstring& l) { return l.find(part) != std::wstring::npos; }));
}

// Hands a player an action as the host's reader rebuilds it from his client's message.
template <typename Action, typename... Fields>
void receive(ServerPlayer& player, const qv::BoardChecksum& checksum, Fields... fields)
{
    auto action = std::make_shared<Action>(fields...);
    action->setChecksum(checksum);
    player.receiveBoardAction(std::move(action));
}

// One human player on a host with no clients, his board filled for a round with a 10-s star duration.
class ServerPlayerCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        player = host.makePlayer(nullptr, L"P");
        board().setSeed(1234);
        player->resetForRound(10, qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
        fill();
        step();
        ASSERT_TRUE(board().isFull());
    }

    qv::Board& board() { return *player->getBoard(); }
    qv::BoardActionQueue& queue() { return *player->getActionQueue(); }
    // The server board's own checksum, so that a replay reports no mismatch.
    qv::BoardChecksum checksum()
    {
        qv::BoardChecksum sum{};
        board().computeChecksum(sum);
        return sum;
    }
    void step(float dt = STEP) { player->updateServerBoard(dt); }
    void fill() { receive<qv::BoardFillAction>(*player, checksum(), board().getSeed(), 0.0f); }
    void star(qv::StarChange change, std::int32_t elementId)
    {
        receive<qv::StarElementAction>(*player, checksum(), change, elementId);
    }
    void starRegion(qv::StarChange change, std::int32_t x, std::int32_t y, std::int32_t packedCell)
    {
        receive<qv::StarGeneratorAction>(*player, checksum(), change, x, y, packedCell);
    }
    void lock(std::int32_t axis)
    {
        receive<qv::BoardLockedAction>(*player, checksum(), nullptr, axis);
    }
    std::int32_t elementId(std::int32_t x, std::int32_t y) { return board().getElement(x, y)->getId(); }
    // The client confirms a lock on that axis, as the puzzle-lock handshake does.
    void confirmLock(std::int32_t axis)
    {
        player->startPuzzleLockResponseTimer();
        lock(axis);
        step();
    }

    Host host;
    std::shared_ptr<ServerPlayer> player;
};

} // namespace

TEST_F(ServerPlayerCheckTest, LockAxisBreachTable)
{
    struct Case {
        const char* name;
        std::int32_t axis;
        bool checkOn;
        qv::Board::Axis slide;
        bool breach;
    };
    const Case cases[] = {
        {"columns locked, row slide", 2, true, qv::Board::Axis::Row, false},
        {"columns locked, column slide", 2, true, qv::Board::Axis::Column, true},
        {"rows locked, row slide", 1, true, qv::Board::Axis::Row, true},
        {"rows locked, column slide", 1, true, qv::Board::Axis::Column, false},
        {"axis set, check off", 2, false, qv::Board::Axis::Column, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host caseHost;
        player = caseHost.makePlayer(nullptr, L"P");
        player->resetForRound(10, qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
        confirmLock(c.axis);
        if (!c.checkOn)
            player->disablePuzzleLockCheckActive();
        EXPECT_EQ(player->isLockCheckActive(), c.checkOn);

        LogCapture log(LogLevel::Error);
        // Queued actions wait for an unfilled board, so the queue shows what was accepted.
        receive<qv::BoardMoveAction>(*player, checksum(), c.slide, 1, 0);
        EXPECT_EQ(player->isCheater(), c.breach);
        EXPECT_EQ(queue().size(), c.breach ? 0u : 1u) << "the breaking slide is not queued";
        EXPECT_EQ(countContaining(log.at(LogLevel::Error), L"PUZZLE LOCK BREACH! CHEATER P"), c.breach ? 1u : 0u);
        player.reset();
    }
}

TEST_F(ServerPlayerCheckTest, AnUnlockedAxisNeverAnswersAPendingLock)
{
    LogCapture log(LogLevel::Warning);
    player->startPuzzleLockResponseTimer();
    // Axis 0 from the client is dropped, and the replay hook does not take it as a confirmation.
    lock(0);
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_EQ(countContaining(log.at(LogLevel::Warning), L"axis 0 while a lock awaits confirmation"), 1u);
    player->setBoardLockAxis(0);
    EXPECT_TRUE(player->isLockResponseTimerRunning());
    EXPECT_FALSE(player->isLockCheckActive());

    // A locked axis confirms: the timer stops and the check is on.
    lock(1);
    step();
    EXPECT_FALSE(player->isLockResponseTimerRunning());
    EXPECT_TRUE(player->isLockCheckActive());

    // With no lock pending, axis 0 is the client's unlock: it stops nothing and leaves the check.
    lock(0);
    step();
    EXPECT_EQ(player->getLockAxis(), 0);
    EXPECT_TRUE(player->isLockCheckActive());
}

TEST_F(ServerPlayerCheckTest, OnlyTheFillTheHostExpectsIsTaken)
{
    LogCapture log(LogLevel::Warning);
    // The round's fill has been taken; a second one would wipe the star timers and the lock check.
    player->sendBoardAddStars(1);
    star(qv::StarChange::Add, elementId(0, 0));
    step();
    confirmLock(2);
    ASSERT_EQ(player->getNumStarTimers(), 1u);
    fill();
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_EQ(countContaining(log.at(LogLevel::Warning), L"board fill the host did not ask for"), 1u);
    EXPECT_EQ(player->getNumStarTimers(), 1u);
    EXPECT_TRUE(player->isLockCheckActive());

    // The next round expects one fill again.
    player->resetForRound(10, qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
    fill();
    EXPECT_EQ(queue().size(), 1u);
}

TEST_F(ServerPlayerCheckTest, StarQueueCounterAllowsOnlyTheStarsTheHostSent)
{
    player->sendBoardAddStars(3);
    for (std::int32_t x = 0; x < 3; ++x) {
        star(qv::StarChange::Add, elementId(x, 0));
        // Removals are never counted.
        star(qv::StarChange::Remove, elementId(x, 0));
    }
    EXPECT_FALSE(player->isCheater());
    EXPECT_EQ(queue().size(), 6u);

    LogCapture log(LogLevel::Error);
    star(qv::StarChange::Add, elementId(3, 0));
    EXPECT_TRUE(player->isCheater());
    EXPECT_EQ(queue().size(), 6u);
    EXPECT_EQ(log.at(LogLevel::Error), (std::vector<std::wstring>{L"STAR QUEUE COUNTER! CHEATER P"}));
}

TEST_F(ServerPlayerCheckTest, CheatTimersMakeACheaterOnTheStepThatPassesTheirTime)
{
    // A 10-s star not reported gone: more than 25 s.
    player->sendBoardAddStars(1);
    star(qv::StarChange::Add, elementId(2, 2));
    step(0.5f);
    ASSERT_EQ(player->getNumStarTimers(), 1u);
    for (int i = 1; i < 50; ++i)
        step(0.5f);
    EXPECT_FALSE(player->isCheater()) << "25 s is not beyond the grace";
    LogCapture log(LogLevel::Error);
    step(0.5f);
    EXPECT_TRUE(player->isCheater());
    EXPECT_EQ(player->getNumStarTimers(), 0u);
    EXPECT_EQ(log.at(LogLevel::Error), (std::vector<std::wstring>{L"STAR TIMER BREACH! CHEATER P"}));

    // A lock never confirmed: 15 s.
    auto other = host.makePlayer(nullptr, L"Q");
    other->startPuzzleLockResponseTimer();
    for (int i = 1; i < 30; ++i)
        other->updateServerBoard(0.5f);
    EXPECT_FALSE(other->isCheater());
    log.clear();
    other->updateServerBoard(0.5f);
    EXPECT_TRUE(other->isCheater());
    EXPECT_FALSE(other->isLockResponseTimerRunning());
    EXPECT_EQ(log.at(LogLevel::Error), (std::vector<std::wstring>{L"PUZZLE LOCK TIMER BREACH! CHEATER Q"}));
}

// His client reports a star gone and answers a lock only once his board is at rest: while the host's
// copy of the board is busy (here for 40 s, as a slow fall under the match's own rules keeps it), a star's
// grace and a lock's wait do not run, and each runs out 15 s after the board came to rest.
TEST_F(ServerPlayerCheckTest, CheatTimersWaitWhileTheHostsCopyOfTheBoardIsBusy)
{
    const auto stepFor = [](qv::ServerPlayer& who, float seconds) {
        for (float t = 0.0f; t < seconds; t += 0.5f)
            who.updateServerBoard(0.5f);
    };
    player->sendBoardAddStars(1);
    star(qv::StarChange::Add, elementId(2, 2));
    step(0.5f);
    ASSERT_EQ(player->getNumStarTimers(), 1u);
    ASSERT_TRUE(board().fill(40.0f));
    stepFor(*player, 54.0f);
    EXPECT_FALSE(board().isActive());
    EXPECT_FALSE(player->isCheater());
    stepFor(*player, 1.5f);
    EXPECT_TRUE(player->isCheater());

    auto other = host.makePlayer(nullptr, L"Q");
    other->getBoard()->setSeed(1);
    other->startPuzzleLockResponseTimer();
    ASSERT_TRUE(other->getBoard()->fill(40.0f));
    stepFor(*other, 54.5f);
    EXPECT_FALSE(other->isCheater());
    EXPECT_TRUE(other->isLockResponseTimerRunning());
    stepFor(*other, 1.0f);
    EXPECT_TRUE(other->isCheater());
}

TEST_F(ServerPlayerCheckTest, EveryActionOfACheaterIsDroppedWithItsLine)
{
    star(qv::StarChange::Add, elementId(0, 0));
    ASSERT_TRUE(player->isCheater());
    const qv::BoardChecksum sum = checksum();
    const std::vector<std::pair<const wchar_t*, std::function<void()>>> operations = {
        {L"moveBoard", [&] { receive<qv::BoardMoveAction>(*player, sum, qv::Board::Axis::Row, 1, 0); }},
        {L"addStar", [&] { receive<qv::StarElementAction>(*player, sum, qv::StarChange::Remove, 0); }},
        {L"clearStars", [&] { receive<qv::ClearStarsAction>(*player, sum); }},
        {L"fillBoard", [&] { receive<qv::BoardFillAction>(*player, sum, 0u, 0.0f); }},
        {L"queuePoisonBlock", [&] { receive<qv::PoisonElementAction>(*player, sum); }},
        {L"addStarRegion", [&] { receive<qv::StarGeneratorAction>(*player, sum, qv::StarChange::Remove, -1, -1, -1); }},
        {L"explodeBoard", [&] { receive<qv::BoardExplodeAction>(*player, sum); }},
        {L"lockBoardAxis", [&] { lock(1); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(std::string(name, name + std::wcslen(name)));
        LogCapture log(LogLevel::Error);
        operation();
        EXPECT_EQ(log.at(LogLevel::Error), (std::vector<std::wstring>{std::wstring(L"ServerPlayer::") + name +
                                                                   L"() - cheater: P"}));
    }
    EXPECT_TRUE(queue().isEmpty());

    // A bot has no board: its actions get the no-board line.
    TestBot bot(host.server, host.config, L"Bot");
    LogCapture log(LogLevel::Error);
    receive<qv::BoardExplodeAction>(bot, sum);
    EXPECT_EQ(log.at(LogLevel::Error), (std::vector<std::wstring>{L"ServerPlayer::explodeBoard() - no board exists: Bot"}));
}

TEST_F(ServerPlayerCheckTest, StarRegionsOnlyWhereTheHostPlacedThem)
{
    LogCapture log(LogLevel::Warning);
    player->expectStarRegion(1, 1);
    starRegion(qv::StarChange::Add, 2, 2, -1);
    EXPECT_TRUE(queue().isEmpty());
    starRegion(qv::StarChange::Add, 1, 1, -1);
    EXPECT_EQ(queue().size(), 1u);
    // Each placement is taken once.
    starRegion(qv::StarChange::Add, 1, 1, -1);
    EXPECT_EQ(queue().size(), 1u);

    // A completion elsewhere is dropped; the one of the placed region is taken, and so is a plain
    // removal, which earns nothing.
    starRegion(qv::StarChange::Remove, 0, 0, qv::Board::packCell(0, 0));
    EXPECT_EQ(queue().size(), 1u);
    starRegion(qv::StarChange::Remove, 1, 1, qv::Board::packCell(1, 1));
    starRegion(qv::StarChange::Remove, -1, -1, -1);
    EXPECT_EQ(queue().size(), 3u);
    EXPECT_EQ(countContaining(log.at(LogLevel::Warning), L"the host did not place"), 3u);

    // The client's echo of that completion is taken once; a third completion of it is not.
    starRegion(qv::StarChange::Remove, 1, 1, qv::Board::packCell(1, 1));
    EXPECT_EQ(queue().size(), 4u);
    EXPECT_EQ(countContaining(log.at(LogLevel::Warning), L"the host did not place"), 3u);
    starRegion(qv::StarChange::Remove, 1, 1, qv::Board::packCell(1, 1));
    EXPECT_EQ(queue().size(), 4u);
    EXPECT_EQ(countContaining(log.at(LogLevel::Warning), L"the host did not place"), 4u);
    EXPECT_FALSE(player->isCheater());
}

TEST_F(ServerPlayerCheckTest, ChecksumMismatchesAreOnlyLogged)
{
    qv::BoardChecksum wrong = checksum();
    wrong.blockCrc ^= 1;
    LogCapture log(LogLevel::Error);
    receive<qv::BoardExplodeAction>(*player, wrong);
    step();
    EXPECT_EQ(countContaining(log.at(LogLevel::Error), L"board block element checksum mismatch"), 1u);
    EXPECT_FALSE(player->isCheater());
}

TEST_F(ServerPlayerCheckTest, AFloodingClientCannotGrowTheQueueWithoutBound)
{
    LogCapture log(LogLevel::Warning);
    for (std::size_t i = 0; i < ServerPlayer::MAX_QUEUED_ACTIONS + 10; ++i)
        receive<qv::BoardExplodeAction>(*player, checksum());
    EXPECT_EQ(queue().size(), ServerPlayer::MAX_QUEUED_ACTIONS);
    EXPECT_EQ(countContaining(log.at(LogLevel::Warning), L"beyond the queue limit"), 10u);
    step();
    EXPECT_LT(queue().size(), ServerPlayer::MAX_QUEUED_ACTIONS) << "the queue drains at the host's pace";
}

TEST_F(ServerPlayerCheckTest, AReceivedActionKeepsItsAxisAndItsStarChange)
{
    // Rows locked: a received column slide is taken, a received row slide breaks the lock.
    confirmLock(1);
    receive<qv::BoardMoveAction>(*player, checksum(), qv::Board::Axis::Column, 1, 0);
    EXPECT_FALSE(player->isCheater());
    EXPECT_EQ(queue().size(), 1u);
    receive<qv::BoardMoveAction>(*player, checksum(), qv::Board::Axis::Row, 1, 0);
    EXPECT_TRUE(player->isCheater());
    EXPECT_EQ(queue().size(), 1u);

    // One star sent: received removals never count against it, the second received addition does.
    auto other = host.makePlayer(nullptr, L"Q");
    other->sendBoardAddStars(1);
    for (int i = 0; i < 3; ++i)
        receive<qv::StarElementAction>(*other, checksum(), qv::StarChange::Remove, 0);
    receive<qv::StarElementAction>(*other, checksum(), qv::StarChange::Add, 0);
    EXPECT_FALSE(other->isCheater());
    receive<qv::StarElementAction>(*other, checksum(), qv::StarChange::Add, 0);
    EXPECT_TRUE(other->isCheater());

    // Only an added region must be one the host placed; a received removal without a cell is taken.
    auto third = host.makePlayer(nullptr, L"R");
    LogCapture log(LogLevel::Warning);
    receive<qv::StarGeneratorAction>(*third, checksum(), qv::StarChange::Add, 1, 1, qv::Board::NO_CELL);
    EXPECT_EQ(countContaining(log.at(LogLevel::Warning), L"star region the host did not place"), 1u);
    receive<qv::StarGeneratorAction>(*third, checksum(), qv::StarChange::Remove, 1, 1, qv::Board::NO_CELL);
    EXPECT_EQ(countContaining(log.at(LogLevel::Warning), L"star region the host did not place"), 1u);
}

TEST(ServerPlayerIdTest, TheLowestFreeIdIsGivenAndAllInUseThrows)
{
    Host host;
    std::list<TestBot> bots;
    bots.emplace_back(host.server, host.config, L"A");
    bots.emplace_back(host.server, host.config, L"B");
    const std::uint8_t first = bots.front().getId();
    bots.pop_front();
    bots.emplace_back(host.server, host.config, L"C");
    EXPECT_EQ(bots.back().getId(), first) << "a freed id is used again";

    // Ids stay unique however many players a run makes; with all 256 held, no player is made.
    try {
        for (int i = 0; i < 300; ++i)
            bots.emplace_back(host.server, host.config, L"X");
        FAIL() << "no exception";
    } catch (const tamsic::util::Exception&) {
    }
    EXPECT_EQ(bots.size(), 256u);
    std::vector<bool> seen(256, false);
    for (const TestBot& bot : bots) {
        EXPECT_FALSE(seen[bot.getId()]);
        seen[bot.getId()] = true;
    }
}
