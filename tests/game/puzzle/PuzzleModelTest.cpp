/*
 * Drives a PuzzleModel through its public calls and through host messages, and checks what it
 * sends, logs and does to its board. Gestures, explosions, fills and host messages queue actions;
 * a tick runs the queue, and the recording client keeps the resulting messages in client.sent.
 * Tests therefore act, tick, then look at the sent codes, the board or the signals. Requests that
 * must be refused are checked before any tick, through hasPendingActions(), or by the absence of a
 * message after it.
 */
#include "game/board/BoardTestAccess.h"
#include "RecordingGameClient.h"
#include "support/LogCapture.h"

#include "game/shared/ResourceAbilityType.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/board/Board.h"
#include "game/puzzle/PuzzleModel.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace qv {
namespace {

using tamsic::network::NetworkMessage;

// Owns the client and the local player, whose id is 4, and lends them to the model. The model is
// declared last, so it is destroyed before the objects it points to.
class PuzzleModelTest : public ::testing::Test {
protected:
    // The lambda is asked again whenever the model wants its client, so clearing hasClient in the
    // middle of a test makes the client vanish.
    PuzzleModelTest() : model([this] { return hasClient ? &client : nullptr; })
    {
        client.localPlayer = &player;
        player.setBoardLock(false, 0);
        model.init(BoardSettings{});
    }

    // A fill with zero time is done after one tick. Its own message is then discarded, so a test
    // counts only what it causes itself.
    void fillAndSettle(std::uint32_t seed = 21)
    {
        model.fillBoard(seed, 0.0f);
        tick();
        client.sent.clear();
    }

    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            model.update(0.016f);
    }

    // The codes of the actions sent, in order.
    std::vector<int> sentCodes() const
    {
        std::vector<int> codes;
        for (const auto& message : client.sent) {
            // Reading moves the position even in a const message, so each one is rewound first;
            // the code is the first byte.
            message.setReadPosition(0);
            codes.push_back(message.readInt8());
        }
        return codes;
    }

    // Builds the part shared by the ability messages, to which each test appends its own fields.
    // The Started id also serves updates and ends, because the tests call the hooks directly and
    // pass the ability type as an argument.
    NetworkMessage abilityMessage() const
    {
        NetworkMessage message(msg::Game_PlayerResourceAbilityStarted);
        message.writeInt32(0x11111111); // the ability's own 48 bits
        message.writeInt16(0x2222);
        return message;
    }

    bool hasClient = true;
    RecordingGameClient client;
    Player player{L"Me", 4, 0, Player::Seat::Guest, Player::Kind::Human};
    PuzzleModel model;
};

} // namespace

TEST_F(PuzzleModelTest, BoardSettingsTheBoardCannotRunWithFallBackToTheDefaults)
{
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    // NaN makes ordered comparisons false, so a plain check for values of zero or less would let
    // it through; infinity is positive and would pass as well.
    model.init({.width = 0,
        .height = -3,
        .numElementsToCombo = 0,
        .fallSpeed = std::numeric_limits<float>::quiet_NaN(),
        .starElementDuration = std::numeric_limits<float>::infinity()});
    const auto board = model.getBoard();
    EXPECT_EQ(board->getWidth(), 6);
    EXPECT_EQ(board->getHeight(), 6);
    EXPECT_EQ(board->getNumElementsToCombo(), 6);
    EXPECT_EQ(board->getFallSpeed(), 0.15f);
    EXPECT_EQ(board->getStarDuration(), 10.0f);
    EXPECT_FALSE(log.empty());

    // Between games there is no client to send to, and so no board.
    hasClient = false;
    // A second init() without a client must also drop the board made by the first one.
    model.init(BoardSettings{});
    EXPECT_FALSE(model.getBoard());
    EXPECT_TRUE(log.contains(L"PuzzleModel::init() - no game client"));
    // With no board these calls only have to return quietly, and beginMove() has to report the
    // refusal.
    model.update(0.016f);
    model.fillBoard(1, 0.0f);
    model.explode();
    EXPECT_FALSE(model.beginMove());
}

TEST_F(PuzzleModelTest, TheClientBoardIsNeverAServerCopyAndSlidesAtOnce)
{
    // Asks for a server board with slow slides; the model must override those two settings while
    // width and chains pass through unchanged.
    model.init({.width = 5, .moveStepTime = 2.0f, .isServer = true, .chainsEnabled = false});
    const auto board = model.getBoard();
    EXPECT_EQ(board->getWidth(), 5);
    EXPECT_FALSE(board->areChainsEnabled());
    EXPECT_FALSE(board->isServer());
    EXPECT_EQ(board->getMoveStepTime(), 0.0f);
}

TEST_F(PuzzleModelTest, GestureBecomesOneMoveOfTheNetAmount)
{
    fillAndSettle();
    ASSERT_TRUE(model.beginMove());
    // Right counts +1 and Left -1, so the four steps give 1 + 1 - 1 + 1 = 2, sent as a single
    // move.
    model.moveRow(2, SlideDirection::Right);
    model.moveRow(2, SlideDirection::Right);
    model.moveRow(2, SlideDirection::Left);
    model.moveRow(2, SlideDirection::Right);
    EXPECT_TRUE(model.endMove());
    tick();

    ASSERT_EQ(client.sent.size(), 1u);
    const NetworkMessage& sent = client.sent[0];
    // Skips the code and the 96 bits after it. Next come the row flag, the line and the signed
    // amount: here row 2 by 2.
    sent.setReadPosition(8 + 96);
    EXPECT_TRUE(sent.readBool());
    EXPECT_EQ(sent.readInt32(), 2);
    EXPECT_EQ(sent.readInt32(), 2);

    // Steps that cancel out send nothing; the line touched last is the one that moves.
    ASSERT_TRUE(model.beginMove());
    model.moveColumn(1, SlideDirection::Down);
    model.moveColumn(1, SlideDirection::Up);
    EXPECT_FALSE(model.endMove());
    ASSERT_TRUE(model.beginMove());
    // Both lines feed one sum: Left and Up count -1 each, so column 5 moves by -2 although it was
    // touched only once.
    model.moveRow(0, SlideDirection::Left);
    model.moveColumn(5, SlideDirection::Up);
    EXPECT_TRUE(model.endMove());
    tick();
    ASSERT_EQ(client.sent.size(), 2u);
    client.sent[1].setReadPosition(8 + 96);
    EXPECT_FALSE(client.sent[1].readBool());
    EXPECT_EQ(client.sent[1].readInt32(), 5);
    EXPECT_EQ(client.sent[1].readInt32(), -2);
}

TEST_F(PuzzleModelTest, GesturesAreRefusedInOrderWithTraceLines)
{
    // The log stays open through the test because every refusal returns the same false; the logged
    // condition tells which check stopped the gesture.
    testsupport::LogCapture log;
    player.setBoardLock(true, 1);
    EXPECT_FALSE(model.beginMove());
    EXPECT_TRUE(log.contains(L"m_localPlayer->isBoardLocked()"));

    player.setBoardLock(false, 0);
    model.fillBoard(5, 1.0f); // a timed fill keeps the board busy
    tick();
    EXPECT_FALSE(model.beginMove());
    EXPECT_TRUE(log.contains(L"m_board->isActive()"));

    // 100 ticks of 0.016 make 1.6 seconds, which outlasts the one-second fill.
    tick(100);
    ASSERT_TRUE(model.beginMove());
    EXPECT_FALSE(model.beginMove());
    EXPECT_TRUE(log.contains(L"m_isMoveActive"));
    // The first call ends a gesture that had no steps, the second finds no gesture at all; both
    // return false.
    EXPECT_FALSE(model.endMove());
    EXPECT_FALSE(model.endMove());

    log.clear();
    // No gesture is open here, so the step is refused with a trace line.
    model.moveColumn(1, SlideDirection::Down);
    EXPECT_TRUE(log.contains(L"PuzzleModel::moveColumn() - something wrong: 0"));

    // Without a game client row steps are ignored without a word, and once its game client is gone
    // the board with its queue goes too: no gesture starts or ends any more.
    hasClient = false;
    log.clear();
    model.moveRow(1, SlideDirection::Left);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(model.beginMove());
    EXPECT_FALSE(model.endMove());
    EXPECT_EQ(model.getBoard(), nullptr);
}

TEST_F(PuzzleModelTest, ExplodeOnlyOnAnIdleUnlockedBoardWithAComboAndNothingQueued)
{
    fillAndSettle();
    // The six zeros form the only combo, as the default combo size is 6 and no equal cells touch
    // in the other rows.
    BoardTestAccess::layout(*model.getBoard(), {"000000", "123123", "231231", "312312", "123123", "231231"});
    model.fillBoard(3, 0.0f); // queued, not yet run
    model.explode();
    EXPECT_TRUE(model.hasPendingActions());
    tick();
    client.sent.clear();

    // The fill has replaced the cells, so the combo is laid out again; otherwise the explosion
    // could be refused for lack of one.
    BoardTestAccess::layout(*model.getBoard(), {"000000", "123123", "231231", "312312", "123123", "231231"});
    player.setBoardLock(true, 1);
    model.explode();
    EXPECT_FALSE(model.hasPendingActions());

    player.setBoardLock(false, 0);
    model.explode();
    tick();
    EXPECT_EQ(sentCodes(), std::vector<int>{1});
    EXPECT_TRUE(model.getBoard()->isActive());
    // The combo is still exploding, so the active board refuses a second explosion and nothing is
    // queued.
    model.explode();
    EXPECT_FALSE(model.hasPendingActions());
}

TEST_F(PuzzleModelTest, HostBoardMessagesBecomeActions)
{
    fillAndSettle();
    // Leaves out the count when clearing, so the model must not ask for one then. The message is
    // rebuilt from its bytes to be read from the start, as a received one is.
    const auto addStars = [](bool clear, std::int32_t count) {
        NetworkMessage message(msg::Game_PlayerBoardAddStars);
        message.writeBool(clear);
        if (!clear)
            message.writeInt32(count);
        return NetworkMessage(message.getId(), 0, 0, message.getData(), message.getDataSize());
    };

    client.deliver(addStars(false, 3));
    tick();
    EXPECT_EQ(model.getBoard()->getNumStars(), 3);
    client.deliver(addStars(false, 0));
    client.deliver(addStars(false, -7));
    client.deliver(addStars(true, 0));
    client.deliver(NetworkMessage(msg::Game_AddPoisonBlock));
    tick();
    // Code 2 appears once for each of the three stars. Counts of 0 and -7 add nothing, then 6 is
    // the clear and 7 the poison block.
    EXPECT_EQ(sentCodes(), (std::vector<int>{2, 2, 2, 6, 7}));
    EXPECT_EQ(model.getBoard()->getNumStars(), 0);

    // Stars without their count are dropped with one line, not taken as none.
    client.sent.clear();
    {
        testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
        NetworkMessage cut(msg::Game_PlayerBoardAddStars);
        cut.writeBool(false);
        client.deliver(NetworkMessage(cut.getId(), 0, 0, cut.getData(), cut.getDataSize()));
        EXPECT_TRUE(log.contains(L"PuzzleModel::onAddStars() - cut short at count, message dropped"));
    }
    tick();
    EXPECT_TRUE(client.sent.empty());

    // A count beyond the board is cut to its cells, and the requests nobody can serve are dropped.
    client.sent.clear();
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    // Each star is an action of its own, so an uncut count would queue about two billion of them.
    // The cut leaves 6 x 6 = 36, one message each.
    client.deliver(addStars(false, std::numeric_limits<std::int32_t>::max()));
    EXPECT_TRUE(log.contains(L"cut to the board's 36 cells"));
    tick();
    EXPECT_EQ(model.getBoard()->getNumStars(), 36);
    EXPECT_EQ(client.sent.size(), 36u);
    EXPECT_FALSE(model.hasPendingActions());
}

TEST_F(PuzzleModelTest, StarsGoOnlyWhereThereIsAnEligibleElement)
{
    fillAndSettle();
    // Only the cells 0 and 1 can take a star, so of the three requested two are placed and sent,
    // and the third leaves no message.
    BoardTestAccess::layout(*model.getBoard(), {"0PPPP1", "PPPPPP", "PPPPPP", "PPPPPP", "PPPPPP", "PPPPPP"});
    NetworkMessage message(msg::Game_PlayerBoardAddStars);
    message.writeBool(false);
    message.writeInt32(3);
    client.deliver(message);
    tick();
    EXPECT_EQ(model.getBoard()->getNumStars(), 2);
    EXPECT_EQ(client.sent.size(), 2u);
}

TEST_F(PuzzleModelTest, PuzzleLockHooksLockOnlyTheTargetOnce)
{
    fillAndSettle();
    std::vector<std::int32_t> lockAxes;
    const tamsic::util::Connection connection =
        model.boardLockChanged.connect([&](std::int32_t axis) { lockAxes.push_back(axis); });

    // The target follows the 48 shared bits and one more byte, then comes the axis. Only target 4,
    // the local player, may change the lock.
    const auto lockStart = [&](std::uint8_t target, std::int8_t axis) {
        NetworkMessage message = abilityMessage();
        message.writeInt8(0);
        message.writeInt8(target);
        message.writeInt8(axis);
        message.writeInt32(3);
        model.onAbilityStarted(ResourceAbilityType::PuzzleLock, 9, message);
    };
    lockStart(5, 2); // someone else
    lockStart(4, 0); // the axis already in force
    lockStart(4, 7); // no such axis
    EXPECT_FALSE(model.hasPendingActions());

    // Both calls come before the tick, yet the repeat must add neither a message nor a signal.
    lockStart(4, 2);
    lockStart(4, 2);
    tick();
    EXPECT_EQ(lockAxes, std::vector<std::int32_t>{2});
    EXPECT_EQ(model.getLockAxis(), 2);

    NetworkMessage update = abilityMessage();
    update.writeInt8(0);
    update.writeInt8(4);
    update.writeBool(true);
    update.writeInt32(1);
    update.writeInt32(2);
    // The last byte is the new axis, so the lock moves from 2 to 1.
    update.writeInt8(1);
    model.onAbilityUpdated(ResourceAbilityType::PuzzleLock, 9, update);

    NetworkMessage end = abilityMessage();
    // In an end message the target comes straight after the shared bits, without the extra byte of
    // a start or update.
    end.writeInt8(4);
    end.writeBool(true);
    model.onAbilityEnded(ResourceAbilityType::PuzzleLock, 9, end);
    // The first end already returns the axis to 0, so this one changes nothing; the whole test
    // sends three lock actions, for axes 2, 1 and 0.
    model.onAbilityEnded(ResourceAbilityType::PuzzleLock, 9, end);
    tick();
    EXPECT_EQ(lockAxes, (std::vector<std::int32_t>{2, 1, 0}));
    EXPECT_EQ(sentCodes(), (std::vector<int>{4, 4, 4}));
}

TEST_F(PuzzleModelTest, StarGeneratorHooksSetAndClearTheRegion)
{
    fillAndSettle();
    const auto start = [&](std::int32_t x, std::int32_t y) {
        NetworkMessage message = abilityMessage();
        message.writeFloat(12.0f);
        message.writeInt8(1);
        message.writeInt32(x);
        message.writeInt32(y);
        model.onAbilityStarted(ResourceAbilityType::StarGenerator, 3, message);
    };
    start(5, 0); // the region would reach past the edge
    start(-1, 2);
    EXPECT_FALSE(model.hasPendingActions());

    start(2, 3);
    tick();
    EXPECT_TRUE(model.getBoard()->isStarRegionAt(2, 3));
    NetworkMessage end = abilityMessage();
    model.onAbilityEnded(ResourceAbilityType::StarGenerator, 3, end);
    tick(2);
    EXPECT_FALSE(model.getBoard()->hasStarRegion());
    // Must be an ASSERT, since front() on an empty list is undefined. The count is only a lower
    // bound, so further messages do not fail the test.
    ASSERT_GE(client.sent.size(), 2u);
    EXPECT_EQ(sentCodes().front(), 3);
}

TEST_F(PuzzleModelTest, ResourcesReachTheViewInAttackBoostDefenseDisruptOrder)
{
    std::vector<std::vector<std::int32_t>> shown;
    const tamsic::util::Connection connection = model.resourcesChanged.connect(
        [&](std::int32_t a, std::int32_t b, std::int32_t d, std::int32_t r) { shown.push_back({a, b, d, r}); });
    player.setResource(ResourceKind::Attack, 10);
    player.setResource(ResourceKind::Defense, 20);
    player.setResource(ResourceKind::Boost, 30);
    // Only the local player's resources belong in the view, so the 99 set on this second player
    // must not show up in any entry.
    Player other(L"Other", 5, 1, Player::Seat::Guest, Player::Kind::Human);
    other.setResource(ResourceKind::Disrupt, 99);
    model.fillBoard(1, 0.0f);
    player.setInDPC(true);
    model.fillBoard(1, 0.0f);
    // Each of the three setters shows the full set once, with Boost placed before Defense although
    // it was set later. Everything after them adds just one entry, a repeat of the third.
    EXPECT_EQ(shown, (std::vector<std::vector<std::int32_t>>{
                         {10, 0, 0, 0}, {10, 0, 20, 0}, {10, 30, 20, 0}, {10, 30, 20, 0}}));
}

} // namespace qv
