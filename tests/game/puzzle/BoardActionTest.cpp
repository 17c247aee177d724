/*
 * Tests one board action on its way from a client to the host. On the client, execute changes the
 * board, takes the checksum of the result and sends one message with the action's code, that
 * checksum and its fields. On the host, BoardActionMessage::read checks the fields against the
 * host's board and gives back an action, or null with a logged reason; executing that action
 * compares the client's checksum with the host's own and logs each difference. Boards built here
 * from one seed start out equal, so a later difference comes from the action under test.
 */
#include "game/board/BoardTestAccess.h"
#include "RecordingGameClient.h"
#include "support/DefaultBoard.h"
#include "support/LogCapture.h"

#include "engine/network/NetworkMessage.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/shared/PlayerBoardActionPayload.h"
#include "game/board/Board.h"
#include "game/puzzle/BoardActionMessage.h"
#include "game/puzzle/BoardExplodeAction.h"
#include "game/puzzle/BoardFillAction.h"
#include "game/puzzle/BoardLockedAction.h"
#include "game/puzzle/BoardMoveAction.h"
#include "game/puzzle/ClearStarsAction.h"
#include "game/puzzle/PoisonElementAction.h"
#include "game/puzzle/StarElementAction.h"
#include "game/puzzle/StarGeneratorAction.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace qv {
namespace {

using tamsic::network::NetworkMessage;
using testsupport::BoardSide;

constexpr std::uint32_t SEED = 1234;

// A fill time of 0 puts the blocks in place at once, so the board is ready for an action without
// being updated first. Tests that compare two boards rely on the same seed giving the same blocks.
std::unique_ptr<Board> filledBoard(BoardSide side, std::uint32_t seed = SEED)
{
    auto board = std::make_unique<Board>(testsupport::defaultBoardSettings(side));
    board->setSeed(seed);
    board->fill(0.0f);
    return board;
}

BoardChecksum checksumOf(const Board& board)
{
    // computeChecksum fills the object it is given and also returns the result, which is what the
    // caller gets here.
    BoardChecksum checksum{};
    return board.computeChecksum(checksum);
}

// The bytes a peer receives: a fresh message over a copy of the payload.
NetworkMessage received(const NetworkMessage& sent)
{
    // Only the id and the bytes are taken over, so reading starts at the front whatever was done
    // with the sent message.
    return NetworkMessage(sent.getId(), 0, 0, sent.getData(), sent.getDataSize());
}

// What the client sent, read as the host reads it; the fields are checked against the board after
// the action.
struct SentCase {
    const char* what;
    // A function and not a finished action, so each action is built just before the board it runs
    // on is used.
    std::function<std::shared_ptr<BoardAction>()> make;
    BoardActionCode code;
    // Null for actions that carry no fields; the code and the checksum are checked for those all
    // the same.
    std::function<void(const PlayerBoardActionPayload&, const Board&)> checkFields;
};

} // namespace

// Each case runs its action on a client board and takes the one message that results. The message
// is decoded twice, once as a plain payload to look at the fields and once as an action for the
// host's board, and the action is then written out again to compare the bytes.
TEST(BoardActionTest, EveryActionIsSentFieldByFieldAndReadBackTheSame)
{
    // The lock case hands out a pointer to this signal, so it is declared before the cases and
    // outlives the actions they make.
    tamsic::util::Signal<std::int32_t> lockSignal;
    const std::vector<SentCase> cases = {
        {"move", [] { return std::make_shared<BoardMoveAction>(Board::Axis::Row, -2, 3); }, BoardActionCode::Move,
         [](const PlayerBoardActionPayload& p, const Board&) {
             // The constructor takes the amount before the index, -2 then 3, while the message
             // carries the index first. Different numbers make a swap show up.
             EXPECT_TRUE(p.move.row);
             EXPECT_EQ(p.move.index, 3);
             EXPECT_EQ(p.move.amount, -2);
         }},
        {"explode", [] { return std::make_shared<BoardExplodeAction>(); }, BoardActionCode::Explode, nullptr},
        {"star", [] { return std::make_shared<StarElementAction>(StarChange::Add); }, BoardActionCode::StarElement,
         [](const PlayerBoardActionPayload& p, const Board& board) {
             // The action was built without an id: execute picks the element and puts its id in
             // the message. The test can't know the id beforehand, so it looks the element up on
             // the client's board and checks that it is a star now.
             EXPECT_TRUE(p.star.add);
             const auto element = board.findElement(p.star.element);
             ASSERT_TRUE(element);
             EXPECT_TRUE(element->isStar());
         }},
        {"star region", [] { return std::make_shared<StarGeneratorAction>(StarChange::Add, 1, 2, -1); },
         BoardActionCode::StarGenerator,
         [](const PlayerBoardActionPayload& p, const Board&) {
             EXPECT_TRUE(p.region.add);
             EXPECT_EQ(p.region.column, 1);
             EXPECT_EQ(p.region.row, 2);
             EXPECT_EQ(p.region.cell, -1);
         }},
        {"lock", [&] { return std::make_shared<BoardLockedAction>(&lockSignal, 2); }, BoardActionCode::Locked,
         [](const PlayerBoardActionPayload& p, const Board&) { EXPECT_EQ(p.lock.axis, 2); }},
        {"fill", [] { return std::make_shared<BoardFillAction>(99u, 0.5f); }, BoardActionCode::Fill,
         [](const PlayerBoardActionPayload& p, const Board&) { EXPECT_EQ(p.fill.time, 0.5f); }},
        {"clear stars", [] { return std::make_shared<ClearStarsAction>(); }, BoardActionCode::ClearStars, nullptr},
        {"poison", [] { return std::make_shared<PoisonElementAction>(); }, BoardActionCode::PoisonElement, nullptr},
    };

    for (const SentCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto board = filledBoard(BoardSide::Client);
        auto serverBoard = filledBoard(BoardSide::Server);
        RecordingGameClient client;
        Player player(L"P", 1, 0, Player::Seat::Guest, Player::Kind::Human);
        const auto action = c.make();
        action->execute(*board, &client, &player, nullptr);

        ASSERT_EQ(client.sent.size(), 1u);
        EXPECT_EQ(client.sendModes[0], tamsic::network::SendMode::ReliableOrdered);
        const NetworkMessage& sent = client.sent[0];
        EXPECT_EQ(sent.getId(), msg::Game_PlayerBoardAction);

        PlayerBoardActionPayload payload;
        // The size of the board is not on the wire. The reader has to be given the host's own
        // before it reads, as the limits for rows, columns and cells follow from it.
        payload.bounds = BoardBounds{.width = serverBoard->getWidth(), .height = serverBoard->getHeight()};
        ASSERT_TRUE(readMessage(received(sent), payload).isValid());
        EXPECT_EQ(payload.action, static_cast<std::uint8_t>(c.code));
        // Compared with the board after execute: the checksum describes the result of the action,
        // not the state it started from.
        EXPECT_EQ(payload.checksum, checksumOf(*board));
        if (c.checkFields)
            c.checkFields(payload, *board);

        const auto copy = BoardActionMessage::read(received(sent), *serverBoard);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->code(), c.code);
        EXPECT_STREQ(copy->name(), action->name());
        EXPECT_EQ(copy->getChecksum(), checksumOf(*board));
        // Written again, the host's copy gives the client's fields bit for bit.
        const NetworkMessage again = BoardActionMessage::write(*copy, copy->getChecksum());
        ASSERT_EQ(again.getDataSize(), sent.getDataSize());
        EXPECT_TRUE(std::equal(sent.getData(), sent.getData() + sent.getDataSize(), again.getData()));
    }
}

// The bytes each kind of action puts on the wire as a client writes it, byte for byte: a change in
// how the message is written or read keeps them, or the host and older clients no longer agree.
TEST(BoardActionTest, EveryActionKindKeepsItsWireBytes)
{
    BoardChecksum checksum{};
    checksum.blockCrc = 0xA1B2;
    checksum.starCrc = 0xC3D4;
    checksum.starRegionCrc = 0xE5F6;
    checksum.reserved = 0x7788; // never travels: two zero bytes instead
    checksum.seed = 0x12345678;
    // Low byte first: 0xA1B2 travels as B2 A1, and the seed 0x12345678 as 78 56 34 12.
    const std::vector<std::uint8_t> checksumBytes = {0xB2, 0xA1, 0xD4, 0xC3, 0xF6, 0xE5, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12};

    struct Case {
        const char* what;
        std::shared_ptr<BoardAction> action;
        std::uint8_t code;
        // After the code and the checksum; a bool is one bit, so what follows it is not byte-aligned.
        std::vector<std::uint8_t> fields;
    };
    // A bool takes the top bit of its byte and pushes what follows one bit along. For the row
    // moved left, the bit 1 is followed by index 3 as 03 00 00 00 and amount -2 as FE FF FF FF.
    // The first byte is 1 and the upper seven bits of 03, giving 0x81; the last bit of 03 opens
    // the second, giving 0x80. That makes 65 bits, so nine bytes with the tail zeroed. Locks and
    // fills have no bool and stay byte-aligned: 0.5f is 0x3F000000, low byte first.
    const std::vector<Case> cases = {
        {"row moved left", std::make_shared<BoardMoveAction>(Board::Axis::Row, -2, 3), 0,
         {0x81, 0x80, 0x00, 0x00, 0x7F, 0x7F, 0xFF, 0xFF, 0x80}},
        {"column moved down", std::make_shared<BoardMoveAction>(Board::Axis::Column, 5, 4), 0,
         {0x02, 0x00, 0x00, 0x00, 0x02, 0x80, 0x00, 0x00, 0x00}},
        {"explode", std::make_shared<BoardExplodeAction>(), 1, {}},
        {"star added", std::make_shared<StarElementAction>(StarChange::Add, 17), 2, {0x88, 0x80, 0x00, 0x00, 0x00}},
        {"star removed", std::make_shared<StarElementAction>(StarChange::Remove, 0x1234), 2, {0x1A, 0x09, 0x00, 0x00, 0x00}},
        {"star region set", std::make_shared<StarGeneratorAction>(StarChange::Add, 1, 2, -1), 3,
         {0x80, 0x80, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0x80}},
        {"star region completed", std::make_shared<StarGeneratorAction>(StarChange::Remove, 2, 3, (3 << 8) | 4), 3,
         {0x01, 0x00, 0x00, 0x00, 0x01, 0x80, 0x00, 0x00, 0x02, 0x01, 0x80, 0x00, 0x00}},
        {"star region ended", std::make_shared<StarGeneratorAction>(StarChange::Remove, -1, -1, -1), 3,
         {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80}},
        {"rows locked", std::make_shared<BoardLockedAction>(nullptr, 1), 4, {0x01, 0x00, 0x00, 0x00}},
        {"filled over half a second", std::make_shared<BoardFillAction>(99u, 0.5f), 5, {0x00, 0x00, 0x00, 0x3F}},
        {"stars cleared", std::make_shared<ClearStarsAction>(), 6, {}},
        {"poison queued", std::make_shared<PoisonElementAction>(), 7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The order on the wire is the code in one byte, the twelve bytes of the checksum, then
        // the fields.
        std::vector<std::uint8_t> expected = {c.code};
        expected.insert(expected.end(), checksumBytes.begin(), checksumBytes.end());
        expected.insert(expected.end(), c.fields.begin(), c.fields.end());
        const NetworkMessage message = BoardActionMessage::write(*c.action, checksum);
        EXPECT_EQ(message.getId(), msg::Game_PlayerBoardAction);
        EXPECT_EQ(std::vector<std::uint8_t>(message.getData(), message.getData() + message.getDataSize()), expected);
    }
}

// The host takes the client's checksum as its fields say, whatever the reserved bytes hold, and a
// seed of 2^31 or more keeps its value.
TEST(BoardActionTest, TheChecksumIsReadWithoutItsReservedBytesAndWithTheWholeSeed)
{
    NetworkMessage message(msg::Game_PlayerBoardAction);
    message.writeInt8(static_cast<std::int32_t>(BoardActionCode::Explode));
    // The fourth half, 0x5566, lands in the reserved place. The expected checksum below leaves
    // that field at its default, so the value must not make the two unequal.
    for (const std::int32_t half : {0x1234, 0x5678, 0x9ABC, 0x5566})
        message.writeInt16(half);
    // As a signed number this is -294967296. The cast keeps the 32 bits, so the host gets
    // 4000000000 back when it takes them as unsigned.
    message.writeInt32(static_cast<std::int32_t>(4000000000u));

    const auto action = BoardActionMessage::read(received(message), *filledBoard(BoardSide::Server));
    ASSERT_TRUE(action);
    BoardChecksum expected{};
    expected.blockCrc = 0x1234;
    expected.starCrc = 0x5678;
    expected.starRegionCrc = 0x9ABC;
    expected.seed = 4000000000u;
    EXPECT_EQ(action->getChecksum(), expected);
}

// Two boards start equal; one gets the action, the other the slide it should amount to. The sign
// gives the direction and the size gives the cells: -2 on a row is two cells left, 5 is five
// right, 1 on a column is one down and -3 is three up.
TEST(BoardActionTest, MovesSlideByTheSignedAmountAndSettleBeforeSending)
{
    struct Case {
        Board::Axis axis;
        std::int32_t amount;
        std::int32_t index;
        SlideDirection direction;
        std::int32_t cells;
    };
    constexpr Board::Axis ROW = Board::Axis::Row;
    constexpr Board::Axis COLUMN = Board::Axis::Column;
    for (const Case c : {Case{ROW, -2, 3, SlideDirection::Left, 2}, Case{ROW, 5, 0, SlideDirection::Right, 5},
                         Case{COLUMN, 1, 4, SlideDirection::Down, 1}, Case{COLUMN, -3, 5, SlideDirection::Up, 3}}) {
        auto board = filledBoard(BoardSide::Client);
        auto expected = filledBoard(BoardSide::Client);
        RecordingGameClient client;
        BoardMoveAction(c.axis, c.amount, c.index).execute(*board, &client, nullptr, nullptr);
        ASSERT_TRUE(c.axis == ROW ? expected->slideRow(c.index, c.direction, c.cells)
                            : expected->slideColumn(c.index, c.direction, c.cells));
        // A direct slide is still in motion when it returns, so it is settled before the
        // comparison. The action's board gets no such help: it must be idle already, since the
        // checksum it sends has to describe a board at rest.
        BoardTestAccess::settle(*expected);
        EXPECT_FALSE(board->isActive());
        EXPECT_EQ(BoardTestAccess::rows(*board), BoardTestAccess::rows(*expected));
        ASSERT_EQ(client.sent.size(), 1u);
    }
}

// The messages are written by hand, since the action classes are not needed to put impossible
// values on the wire. Reading has to turn each bad one into null and a single warning, and has to
// accept the valid ones that sit right beside the limits.
TEST(BoardActionTest, HostileFieldsAreDroppedBeforeTheyReachTheBoard)
{
    // Gives the 13 bytes every action starts with. The zero checksum goes in without a length in
    // front, because the reader expects exactly twelve bytes there; it matches no particular
    // board, which does not matter to reading.
    const auto header = [](std::int32_t code) {
        NetworkMessage message(msg::Game_PlayerBoardAction);
        message.writeInt8(code);
        const std::array<std::uint8_t, 12> checksum{};
        message.writeBytes(checksum.data(), checksum.size(), tamsic::network::LengthPrefix::None);
        return message;
    };
    const auto move = [&](bool isRow, std::int32_t index, std::int32_t amount) {
        NetworkMessage m = header(0);
        m.writeBool(isRow);
        m.writeInt32(index);
        m.writeInt32(amount);
        return m;
    };
    const auto region = [&](bool add, std::int32_t x, std::int32_t y, std::int32_t cell) {
        NetworkMessage m = header(3);
        m.writeBool(add);
        m.writeInt32(x);
        m.writeInt32(y);
        m.writeInt32(cell);
        return m;
    };
    const auto withInt = [&](std::int32_t code, std::int32_t value) {
        NetworkMessage m = header(code);
        m.writeInt32(value);
        return m;
    };
    const auto fill = [&](float time) {
        NetworkMessage m = header(5);
        m.writeFloat(time);
        return m;
    };
    const auto star = [&](std::int32_t id) {
        NetworkMessage m = header(2);
        m.writeBool(true);
        m.writeInt32(id);
        return m;
    };
    // Keeps the first bytes only. A whole move takes 13 bytes plus 65 bits, 22 in all, so 21 is
    // one too few.
    const auto truncated = [](const NetworkMessage& m, std::size_t bytes) {
        return NetworkMessage(m.getId(), 0, 0, m.getData(), bytes);
    };
    // Writes on from the current bit, which need not be the start of a byte. A star is 13 bytes
    // plus 33 bits, 18 in all; 32 bits more make 22, so the refusal still counts 4 bytes.
    const auto followedBy = [](NetworkMessage m, std::int32_t more) {
        m.writeInt32(more);
        return m;
    };
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr std::int32_t minInt = std::numeric_limits<std::int32_t>::min();

    // The refusal each line names after "request dropped: ", or none when the action is taken.
    struct Case {
        const char* what;
        NetworkMessage message;
        const wchar_t* refusal;
    };
    // The board is 6 by 6, so row 5 and a slide of 6 cells are the last accepted, and row 6 and 7
    // cells the first refused. The most negative amount has no positive counterpart in 32 bits, so
    // a check that simply negated it would overflow. A region's corner may reach 4 but not 5, and
    // -1, -1, -1 is accepted only as an end, with add false. A completion packs its cell as two
    // coordinates, the first in the bits above the low byte: (6 << 8) | 0 fails on the first, (1
    // << 8) | 9 on the second.
    const std::vector<Case> cases = {
        {"valid move", move(true, 5, -6), nullptr},
        {"row below the board", move(true, 6, 1), L"index outside the board"},
        {"negative column", move(false, -1, 1), L"index outside the board"},
        {"empty slide", move(true, 0, 0), L"amount of no cell or longer than the line"},
        {"most negative amount", move(false, 0, minInt), L"amount of no cell or longer than the line"},
        {"more than a turn", move(true, 0, 7), L"amount of no cell or longer than the line"},
        {"move cut short", truncated(move(true, 1, 1), 21), L"cut short"},
        {"valid region", region(true, 4, 4, -1), nullptr},
        {"region past the edge", region(true, 5, 0, -1), L"column or row outside the board"},
        {"region far outside", region(true, std::numeric_limits<std::int32_t>::max(), 0, -1),
         L"column or row outside the board"},
        {"region end", region(false, -1, -1, -1), nullptr},
        {"region set with no corner", region(true, -1, -1, -1), L"column or row outside the board"},
        {"completion", region(false, 2, 3, (3 << 8) | 4), nullptr},
        {"completion outside", region(false, 2, 5, (3 << 8) | 4), L"column or row outside the board"},
        {"completion cell outside", region(false, 2, 3, (6 << 8) | 0), L"cell outside the board"},
        {"completion cell row outside", region(false, 2, 3, (1 << 8) | 9), L"cell outside the board"},
        {"negative cell", region(false, 2, 3, -5), L"cell outside the board"},
        {"valid axis", withInt(4, 2), nullptr},
        {"unknown axis", withInt(4, 3), L"axis that names no lock"},
        {"negative axis", withInt(4, -1), L"axis that names no lock"},
        {"valid fill", fill(1.5f), nullptr},
        {"not a number", fill(std::nanf("")), L"time is not a finite number"},
        {"endless fill", fill(inf), L"time is not a finite number"},
        {"negative fill", fill(-1.0f), L"time outside 0 to 60 seconds"},
        {"fill that never ends in practice", fill(1.0e30f), L"time outside 0 to 60 seconds"},
        {"valid star", star(17), nullptr},
        {"negative star id", star(-1), L"element below 0"},
        {"unknown code", header(8), L"action that names no action"},
        {"negative code", header(-1), L"action that names no action"},
        {"checksum cut short", truncated(header(1), 12), L"cut short"},
        {"empty", NetworkMessage(msg::Game_PlayerBoardAction), L"cut short"},
        {"an explosion with bytes after it", followedBy(header(1), 0), L"4 bytes after the payload"},
        {"a star with bytes after it", followedBy(star(17), 17), L"4 bytes after the payload"},
    };

    const auto board = filledBoard(BoardSide::Server);
    const BoardChecksum before = checksumOf(*board);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the count of lines below belongs to this message alone.
        testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
        const auto action = BoardActionMessage::read(received(c.message), *board);
        EXPECT_EQ(action != nullptr, c.refusal == nullptr);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(log.lines().empty());
            continue;
        }
        // Has to stop the test when no line came, because the failure text below reads the first
        // one.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains(L"BoardActionMessage::read() - request dropped: " + std::wstring(c.refusal)))
            << std::string(log.lines()[0].message.begin(), log.lines()[0].message.end());
    }
    // Accepted messages are read here but not executed, so the board must be untouched by the
    // whole list, not just by the refused ones.
    EXPECT_EQ(checksumOf(*board), before);
}

// Throws 5000 random messages at one host board and executes whatever is accepted, so the effects
// pile up from one action to the next. The generator has a fixed seed, which makes a failing run
// repeat exactly.
TEST(BoardActionTest, RandomBytesFromAPeerNeverBreakTheHostsBoard)
{
    std::mt19937 random(99);
    auto board = filledBoard(BoardSide::Server);
    Player player(L"P", 1, 0, Player::Seat::Guest, Player::Kind::Human);
    testsupport::LogCapture quiet(tamsic::util::LogLevel::Fatal);
    int accepted = 0;
    for (int i = 0; i < 5000; ++i) {
        // Half the time a valid code at about an action's length (its code, the checksum's 12 bytes and a
        // record of up to 7), so that the field checks see plenty of traffic too: a payload is taken only
        // whole, with no bytes after it.
        const bool actionLike = random() % 2 == 0;
        // The first branch gives 13 to 20 bytes: enough for the actions without fields at 13, a
        // lock or a fill at 17 and a star at 18. A move needs 22 and a region 26, which only the
        // other branch, with 0 to 29 bytes, can reach.
        std::vector<std::uint8_t> bytes(actionLike ? 13 + random() % 8 : random() % 30);
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(random());
        if (actionLike)
            bytes[0] = static_cast<std::uint8_t>(random() % 8);
        const NetworkMessage message(msg::Game_PlayerBoardAction, 0, 0, bytes.data(), bytes.size());
        const auto action = BoardActionMessage::read(message, *board);
        if (!action)
            continue;
        ++accepted;
        // The host has no client to send through, so execute must do without one, and without
        // hooks as well.
        action->execute(*board, nullptr, &player, nullptr);
        // Brings the board to rest before the next message. A result equal to the limit would mean
        // it was still moving; 3750 steps for the longest fill of 60 seconds is 0.016 seconds a
        // step.
        EXPECT_LT(BoardTestAccess::settle(*board, 5000), 5000); // the longest fill takes 3750 steps
    }
    // Without this the test would also pass if reading refused everything and no action ever
    // reached the board.
    EXPECT_GT(accepted, 100);
    EXPECT_TRUE(BoardTestAccess::positionsConsistent(*board));
}

// A fill's message has only the time as its field. The host's copy takes its seed from the host's
// board when it is read, and the client's seed arrives merely as part of the checksum, for
// comparison.
TEST(BoardActionTest, FillOnTheHostUsesTheHostsSeed)
{
    auto client = filledBoard(BoardSide::Client);
    RecordingGameClient link;
    BoardFillAction(77u, 0.0f).execute(*client, &link, nullptr, nullptr);

    auto server = filledBoard(BoardSide::Server);
    // Set after the board was filled and one away from the client's 77, so the two checks below
    // can tell whose seed was used.
    server->setSeed(78u);
    const auto copy = BoardActionMessage::read(received(link.sent[0]), *server);
    ASSERT_TRUE(copy);
    EXPECT_EQ(std::static_pointer_cast<BoardFillAction>(copy)->getSeed(), 78u);
    EXPECT_EQ(copy->getChecksum().seed, 77u);
}

// Each differing field gives a line of its own, in the order blocks, stars, star region, seed, and
// an equal pair gives none. A difference in the reserved field is not reported.
TEST(BoardActionTest, ChecksumMismatchesAreLoggedFieldByField)
{
    BoardChecksum server{};
    server.blockCrc = 1;
    server.starCrc = 2;
    server.starRegionCrc = 3;
    server.seed = 4;
    struct Case {
        std::function<void(BoardChecksum&)> change;
        std::vector<std::wstring> expected;
    };
    const std::wstring tail = L", player: Anna";
    const std::vector<Case> cases = {
        {[](BoardChecksum&) {}, {}},
        {[](BoardChecksum& c) { c.reserved = 9; }, {}},
        {[](BoardChecksum& c) { c.blockCrc = 11; },
         {L"BoardMoveAction::execute() - Client/Server board block element checksum mismatch! server: 1 - client: 11" + tail}},
        {[](BoardChecksum& c) { c.starCrc = 12; },
         {L"BoardMoveAction::execute() - Client/Server star block element checksum mismatch! server: 2 - client: 12" + tail}},
        {[](BoardChecksum& c) { c.starRegionCrc = 13; },
         {L"BoardMoveAction::execute() - Client/Server star region checksum mismatch! server: 3 - client: 13" + tail}},
        {[](BoardChecksum& c) {
             c.blockCrc = 11;
             // Too large for a signed 32-bit number, so the expected text also shows that the seed
             // is printed as unsigned.
             c.seed = 4000000000u;
         },
         {L"BoardMoveAction::execute() - Client/Server board block element checksum mismatch! server: 1 - client: 11" + tail,
          L"BoardMoveAction::execute() - Client/Server random seeed mismatch! server: 4 - client: 4000000000" + tail}},
    };
    for (const Case& c : cases) {
        // Starts as a copy, so the only differences are those the case makes.
        BoardChecksum client = server;
        c.change(client);
        testsupport::LogCapture log;
        BoardAction::compareChecksums("BoardMoveAction", server, client, L"Anna");
        ASSERT_EQ(log.lines().size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NE(log.lines()[i].message.find(c.expected[i]), std::wstring::npos) << log.lines()[i].message;
    }
}

// Both boards are still empty, and a fill over one second has placed no block when the checksums
// are taken right after execute. Blocks and stars therefore agree although the seeds 5 and 0 would
// give different blocks later, and the seed is the one line logged.
TEST(BoardActionTest, TimedFillWithAnotherSeedDiffersOnlyInTheSeedUntilBlocksArrive)
{
    Player player(L"Anna", 1, 0, Player::Seat::Guest, Player::Kind::Human);
    auto client = std::make_unique<Board>(testsupport::defaultBoardSettings());
    auto server = std::make_unique<Board>(testsupport::defaultBoardSettings(BoardSide::Server));
    RecordingGameClient link;
    BoardFillAction(5u, 1.0f).execute(*client, &link, &player, nullptr);
    const auto copy = BoardActionMessage::read(received(link.sent[0]), *server); // server seed is 0

    testsupport::LogCapture log(tamsic::util::LogLevel::Error);
    copy->execute(*server, nullptr, &player, nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains(L"random seeed mismatch! server: 0 - client: 5, player: Anna"));
}

TEST(BoardActionTest, StarRequestWithoutAnEligibleCellChangesAndSendsNothing)
{
    auto board = std::make_unique<Board>(testsupport::defaultBoardSettings());
    BoardTestAccess::layout(*board, {"01PPPP", "PPPPPP", "PPPPPP", "PPPPPP", "PPPPPP", "PPPPPP"});
    // Only the first two cells of the top row are not P. The region is set at the first and the
    // second becomes a star already, which leaves nowhere for another star to go.
    board->setStarRegion(0, 0, Board::Notify::Quiet);
    board->addStar(board->getElement(1, 0)->getId(), Board::StarTimer::Running);
    const BoardChecksum before = checksumOf(*board);

    RecordingGameClient link;
    // With no cell to pick, execute leaves the board alone and sends nothing, so the host is not
    // asked to replay an action that did not happen.
    StarElementAction(StarChange::Add).execute(*board, &link, nullptr, nullptr);
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(checksumOf(*board), before);

    // A removal finds the one star.
    StarElementAction(StarChange::Remove).execute(*board, &link, nullptr, nullptr);
    // The removal names no element either, yet it finds the star added above, takes it off the
    // board and is sent. The link was empty until now, so the one message is this removal.
    EXPECT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(board->getNumStars(), 0);
}

} // namespace qv
