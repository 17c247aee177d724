/*
 * Tests the queue that holds a player's board actions until the board can take them. push numbers
 * an action and stores it; run executes stored actions in order while the board is idle and leaves
 * the rest for a later call once an action has set the board moving. Executed actions are sent if
 * the queue has a client. A client's queue also turns its board's expired stars into removal
 * actions, which the host replays from the received message. The recording client and hooks keep
 * what was sent or called, so the order can be checked.
 */
#include "game/board/BoardTestAccess.h"
#include "RecordingGameClient.h"
#include "support/DefaultBoard.h"
#include "support/LogCapture.h"

#include "game/shared/Player.h"
#include "game/puzzle/ServerBoardHooks.h"
#include "game/board/Board.h"
#include "game/puzzle/BoardActionMessage.h"
#include "game/puzzle/BoardActionQueue.h"
#include "game/puzzle/BoardExplodeAction.h"
#include "game/puzzle/BoardFillAction.h"
#include "game/puzzle/BoardLockedAction.h"
#include "game/puzzle/BoardMoveAction.h"
#include "game/puzzle/PoisonElementAction.h"
#include "game/puzzle/StarElementAction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qv {
namespace {

using tamsic::network::NetworkMessage;

// The codes of the actions a client sent, in order.
std::vector<int> sentCodes(const RecordingGameClient& client)
{
    std::vector<int> codes;
    for (const auto& message : client.sent) {
        // Reading moves the message's position, so it is rewound first; one test asks for the same
        // client's codes twice.
        message.setReadPosition(0);
        codes.push_back(message.readInt8());
    }
    return codes;
}

// Writes each hook call down as text, such as axis 1, in one list, so a test checks arguments and
// order together.
class RecordingHooks : public ServerBoardHooks {
public:
    void startStarTimer(std::int32_t id) override { calls.push_back("start " + std::to_string(id)); }
    void stopStarTimer(std::int32_t id) override { calls.push_back("stop " + std::to_string(id)); }
    void setBoardLockAxis(std::int32_t axis) override { calls.push_back("axis " + std::to_string(axis)); }
    void onBoardFilled() override { calls.push_back("filled"); }
    std::vector<std::string> calls;
};

} // namespace

TEST(BoardActionQueueTest, ActionsWaitForAnIdleBoardAndRunInOrder)
{
    Board board = testsupport::makeDefaultBoard();
    RecordingGameClient client;
    Player player(L"P", 1, 0, Player::Seat::Guest, Player::Kind::Human);
    BoardActionQueue queue(board, &client, &player);

    const auto fill = std::make_shared<BoardFillAction>(3u, 0.5f); // a timed fill keeps the board busy
    queue.push(fill);
    EXPECT_EQ(fill->getSequenceNumber(), 0);
    queue.run();
    EXPECT_TRUE(board.isActive());

    // Numbers continue from the fill's 0, so these get 1, 2 and 3 when pushed, before any of them
    // has run.
    std::vector<std::shared_ptr<BoardAction>> waiting = {std::make_shared<BoardMoveAction>(Board::Axis::Row, 1, 0),
                                                         std::make_shared<PoisonElementAction>(),
                                                         std::make_shared<BoardMoveAction>(Board::Axis::Column, -1, 2)};
    for (const auto& action : waiting)
        queue.push(action);
    EXPECT_EQ(waiting[2]->getSequenceNumber(), 3);

    // run is called while the board is still filling, and the fill's message stays the only one.
    // It comes before update, which may be the step that makes the board idle.
    while (board.isActive()) {
        queue.run();
        EXPECT_EQ(client.sent.size(), 1u);
        board.update(0.016f);
    }
    queue.run();
    EXPECT_TRUE(queue.isEmpty());
    // One run empties the queue, because a move comes to rest before it returns and the next
    // action need not wait. The codes are fill 5, move 0, poison 7, move 0.
    EXPECT_EQ(sentCodes(client), (std::vector<int>{5, 0, 7, 0}));
}

TEST(BoardActionQueueTest, AnExplosionHoldsBackTheActionsBehindIt)
{
    Board board({.width = 4, .height = 4, .numElementsToCombo = 3, .chainsEnabled = false});
    BoardTestAccess::layout(board, {"0123", "1230", "2301", "0001"});
    RecordingGameClient client;
    BoardActionQueue queue(board, &client, nullptr);

    queue.push(std::make_shared<BoardMoveAction>(Board::Axis::Row, 1, 0)); // leaves the bottom-row combo alone
    queue.push(std::make_shared<BoardExplodeAction>());
    queue.push(std::make_shared<BoardMoveAction>(Board::Axis::Column, 1, 3));
    queue.run();
    // The explosion of the three 0s in the bottom row leaves the board busy, so the column move
    // stays queued until the board has settled.
    EXPECT_EQ(sentCodes(client), (std::vector<int>{0, 1}));
    EXPECT_TRUE(board.isActive());
    EXPECT_FALSE(queue.isEmpty());

    BoardTestAccess::settle(board);
    queue.run();
    EXPECT_EQ(sentCodes(client), (std::vector<int>{0, 1, 0}));
}

TEST(BoardActionQueueTest, ClientQueueTurnsExpiredStarsIntoActionsAndTheHostsDoesNot)
{
    Board client({.starElementDuration = 1.0f});
    Board server({.starElementDuration = 1.0f, .isServer = true});
    // The same seed and an instant fill give both boards equal elements, so the id the client
    // sends names the same element on the host.
    for (Board* board : {&client, &server}) {
        board->setSeed(8);
        board->fill(0.0f);
    }
    RecordingGameClient link;
    Player player(L"P", 1, 0, Player::Seat::Guest, Player::Kind::Human);
    RecordingHooks hooks;
    BoardActionQueue clientQueue(client, &link, &player);
    BoardActionQueue serverQueue(server, nullptr, &player, &hooks);

    clientQueue.push(std::make_shared<StarElementAction>(StarChange::Add));
    clientQueue.run();
    ASSERT_EQ(link.sent.size(), 1u);
    auto replay = BoardActionMessage::read(NetworkMessage(link.sent[0]), server);
    serverQueue.push(replay);
    serverQueue.run();
    ASSERT_EQ(hooks.calls.size(), 1u);
    EXPECT_EQ(hooks.calls[0].rfind("start ", 0), 0u);

    // The star's second runs out on the client; its removal becomes an action and travels.
    for (int tick = 0; tick < 70; ++tick) {
        // 70 ticks of 0.016 make 1.12 seconds, just past the star's duration of 1.
        client.update(0.016f);
        clientQueue.run();
        server.update(0.016f);
        serverQueue.run();
    }
    ASSERT_EQ(link.sent.size(), 2u);
    EXPECT_EQ(client.getNumStars(), 0);
    EXPECT_TRUE(serverQueue.isEmpty()); // the host's board never times its stars out

    replay = BoardActionMessage::read(NetworkMessage(link.sent[1]), server);
    testsupport::LogCapture log(tamsic::util::LogLevel::Error);
    serverQueue.push(replay);
    serverQueue.run();
    EXPECT_EQ(server.getNumStars(), 0);
    // If the first call was start 17, dropping its first five characters leaves a space and 17, so
    // this expects stop 17: the same star.
    EXPECT_EQ(hooks.calls.back(), "stop" + hooks.calls[0].substr(5));
    // The host's removal raises starRemoved, which its queue does not turn into anything.
    EXPECT_TRUE(serverQueue.isEmpty());
    EXPECT_TRUE(log.empty());
}

TEST(BoardActionQueueTest, DisagreeingChecksumIsLoggedAndTheActionStillApplies)
{
    Board server = testsupport::makeDefaultBoard(testsupport::BoardSide::Server);
    server.setSeed(8);
    server.fill(0.0f);
    Player player(L"Anna", 1, 0, Player::Seat::Guest, Player::Kind::Human);
    RecordingHooks hooks;
    BoardActionQueue queue(server, nullptr, &player, &hooks);

    const auto lock = std::make_shared<BoardLockedAction>(nullptr, 1);
    BoardChecksum wrong{};
    server.computeChecksum(wrong);
    // XOR with a nonzero value changes the CRC whatever it was, and the other fields stay right,
    // so exactly one line is logged.
    wrong.starCrc ^= 0x5555;
    lock->setChecksum(wrong);

    testsupport::LogCapture log(tamsic::util::LogLevel::Error);
    queue.push(lock);
    queue.run();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains(L"BoardLockedAction::execute() - Client/Server star block element checksum mismatch!"));
    EXPECT_TRUE(log.contains(L"player: Anna"));
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"axis 1"}));
}

} // namespace qv
