/*
 * Checks how a player record crosses the network and how a list of players is searched. A record
 * is written with writePlayer into a NetworkMessage and read back with readPlayer or
 * readCheckedPlayer, from the same message, from a second one built on the raw bytes, or from one
 * that the test filled field by field. Field order, widths, clamping and name cleaning are pinned
 * down this way. The last test fills a GameNetBase through a small subclass and looks players up
 * by position, id, globe slot and name.
 */
#include "game/shared/GameNetBase.h"

#include "engine/network/NetworkMessage.h"
#include "engine/session/Session.h"
#include "game/shared/Player.h"
#include "support/PlayerRecordWire.h"

#include <gtest/gtest.h>

#include <memory>

using qv::GameNetBase;
using qv::Player;
using tamsic::network::NetworkMessage;

namespace {

// Round trips a record through the bytes a peer would receive.
std::unique_ptr<Player> throughTheWire(const Player& player)
{
    NetworkMessage out(1);
    testsupport::writePlayer(player, out);
    // The second message gets nothing but the first one's bytes and their number, so a field that
    // writePlayer left out could not reach the copy.
    const NetworkMessage in(1, 0, 0, out.getData(), out.getDataSize());
    return testsupport::readPlayer(in);
}

// Opens the base's m_players to the tests. Players are appended as they come, with no look at
// their ids, so a test can hold two with the same id.
class PlayerList : public GameNetBase {
public:
    void add(std::shared_ptr<Player> player) { m_players.push_back(std::move(player)); }
};

} // namespace

TEST(GameNetBaseTest, PlayerRecordRoundTrip)
{
    // The name mixes a character of one UTF-16 unit with U+1F600, which needs a pair, so a length
    // counted in characters instead of units would lose the last unit.
    Player player(L"Zo\u00eb \U0001F600", 7, 4, Player::Seat::Host, Player::Kind::Bot);
    player.setCity(3);
    player.setReady(true);
    player.setHealth(55);
    player.setShield(25);
    // Four different amounts, so that two resources swapped between writer and reader show up.
    player.setResource(qv::ResourceKind::Attack, 10);
    player.setResource(qv::ResourceKind::Defense, 20);
    player.setResource(qv::ResourceKind::Boost, 30);
    player.setResource(qv::ResourceKind::Disrupt, 40);
    // The value reaches past the lowest eight bits: flags squeezed into a byte would come back as
    // 0x47.
    player.setStateFlags(0x147);

    const auto copy = throughTheWire(player);
    EXPECT_EQ(copy->getName(), player.getName());
    EXPECT_EQ(copy->getId(), 7);
    EXPECT_EQ(copy->getGlobeSlot(), 4);
    EXPECT_EQ(copy->getCity(), 3);
    EXPECT_TRUE(copy->isReady());
    EXPECT_EQ(copy->getHealth(), 55);
    EXPECT_EQ(copy->getShield(), 25);
    EXPECT_EQ(copy->getResource(qv::ResourceKind::Attack), 10);
    EXPECT_EQ(copy->getResource(qv::ResourceKind::Defense), 20);
    EXPECT_EQ(copy->getResource(qv::ResourceKind::Boost), 30);
    EXPECT_EQ(copy->getResource(qv::ResourceKind::Disrupt), 40);
    EXPECT_TRUE(copy->isHost());
    EXPECT_TRUE(copy->isBot());
    EXPECT_EQ(copy->getStateFlags(), 0x147);

    // Ids come from a run-wide 8-bit counter, so the upper half must survive the signed byte too.
    for (const std::uint8_t id : {std::uint8_t{128}, std::uint8_t{255}})
        EXPECT_EQ(throughTheWire(Player(L"Late", id, 0, Player::Seat::Guest, Player::Kind::Human))->getId(), id);
}

TEST(GameNetBaseTest, SeatAndKindTravelApartThroughBothReaders)
{
    struct Case {
        Player::Seat seat;
        Player::Kind kind;
        bool host;
        bool bot;
    };
    // All four pairs of seat and kind. The two mixed rows fail if the bits are swapped or if one
    // is used for both.
    const Case cases[] = {
        {Player::Seat::Guest, Player::Kind::Human, false, false},
        {Player::Seat::Host, Player::Kind::Human, true, false},
        {Player::Seat::Guest, Player::Kind::Bot, false, true},
        {Player::Seat::Host, Player::Kind::Bot, true, true},
    };
    for (const Case& c : cases) {
        const Player player(L"P", 1, 0, c.seat, c.kind);
        EXPECT_EQ(player.isHost(), c.host);
        EXPECT_EQ(player.isBot(), c.bot);

        NetworkMessage out(1);
        testsupport::writePlayer(player, out);
        const NetworkMessage in(1, 0, 0, out.getData(), out.getDataSize());
        const auto viaMessage = testsupport::readPlayer(in);
        // Nothing here rewinds the message between the two reads, so the test counts on the
        // helpers to let the second one begin at the record's start.
        const auto viaReader = testsupport::readCheckedPlayer(in);
        // Both pointers are followed in the loop below, so a reader that returned nothing has to
        // end the test here.
        ASSERT_TRUE(viaMessage);
        ASSERT_TRUE(viaReader);
        for (const Player* copy : {viaMessage.get(), viaReader.get()}) {
            EXPECT_EQ(copy->isHost(), c.host) << c.host << c.bot;
            EXPECT_EQ(copy->isBot(), c.bot) << c.host << c.bot;
        }
    }
}

// A host that sends a name with a line break, an escape or a direction override has it cleaned by
// either reader, as a host cleans a joiner's name.
TEST(GameNetBaseTest, BothReadersCleanTheNameAHostSends)
{
    // The hex escape ends at the bracket, which is no hex digit, and the four digits of U+202E
    // leave the f of "foe" alone.
    const Player player(L"E\n[9]\x1B[2J\u202Efoe", 3, 0, Player::Seat::Guest, Player::Kind::Human);
    NetworkMessage out(1);
    testsupport::writePlayer(player, out);
    const NetworkMessage in(1, 0, 0, out.getData(), out.getDataSize());
    const auto viaMessage = testsupport::readPlayer(in);
    const auto viaReader = testsupport::readCheckedPlayer(in);
    ASSERT_TRUE(viaReader);
    // Just the line break, the escape character and the direction override are gone. The printable
    // rest of the terminal sequence, "[2J", stays in the name.
    EXPECT_EQ(viaMessage->getName(), L"E[9][2Jfoe");
    EXPECT_EQ(viaReader->getName(), L"E[9][2Jfoe");
}

TEST(GameNetBaseTest, PlayerRecordLayout)
{
    Player player(L"A", 9, 1, Player::Seat::Guest, Player::Kind::Human);
    player.setResource(qv::ResourceKind::Attack, 10);
    player.setResource(qv::ResourceKind::Defense, 20);
    player.setResource(qv::ResourceKind::Boost, 30);
    player.setResource(qv::ResourceKind::Disrupt, 40);
    NetworkMessage message(1);
    testsupport::writePlayer(player, message);

    // The fields are read from the message they were written to without a rewind, so writing must
    // leave the read position at the first field.
    EXPECT_EQ(message.readWString(), L"A");
    EXPECT_EQ(message.readInt8(), 9);
    EXPECT_EQ(message.readInt32(), 1);  // globe slot
    EXPECT_EQ(message.readInt32(), -1); // city
    EXPECT_FALSE(message.readBool());
    EXPECT_EQ(message.readInt32(), 100); // health
    EXPECT_EQ(message.readInt32(), 0);   // shield
    // The wire order is not the order of the kinds' own numbers, where defense is 1 and boost is
    // 2. A loop over RESOURCE_KINDS here would swap the 30 and the 20.
    EXPECT_EQ(message.readInt32(), 10);  // attack, boost, defense, disrupt
    EXPECT_EQ(message.readInt32(), 30);
    EXPECT_EQ(message.readInt32(), 20);
    EXPECT_EQ(message.readInt32(), 40);
    EXPECT_FALSE(message.readBool());
    EXPECT_FALSE(message.readBool());
    // The ninth 32-bit field closes the record. All fields together take 48 + 8 + 288 + 3 = 347
    // bits, which fill 44 bytes with five bits to spare.
    EXPECT_EQ(message.readInt32(), 0);
    // name (count and one unit), id, nine 32-bit fields and three single bits, padded to bytes.
    EXPECT_EQ(message.getDataSize(), (48u + 8u + 32u * 9u + 3u + 7u) / 8u);
}

TEST(GameNetBaseTest, ReadPlayerClampsAndKeepsTheRecordFlagsOfADeadPlayer)
{
    // Written by hand, because a Player's own setters would clamp these values before writePlayer
    // saw them.
    NetworkMessage message(1);
    message.writeWString(L"B");
    message.writeInt8(2);
    message.writeInt32(0);
    message.writeInt32(1);
    message.writeBool(false);
    message.writeInt32(0);    // health 0: the death step runs before the flags are set
    message.writeInt32(900);  // shield over its ceiling
    message.writeInt32(9000); // attack over the limit
    message.writeInt32(-5);   // boost below zero
    message.writeInt32(1);
    message.writeInt32(2);
    message.writeBool(false);
    message.writeBool(false);
    message.writeInt32(0x107);

    const auto player = testsupport::readPlayer(message);
    EXPECT_TRUE(player->isDead());
    // The death step clears the two lowest flag bits, so flags set before the health would end as
    // 0x104 instead of 0x107.
    EXPECT_EQ(player->getStateFlags(), 0x107);
    EXPECT_EQ(player->getShield(), 100);
    EXPECT_EQ(player->getResource(qv::ResourceKind::Attack), 6000);
    EXPECT_EQ(player->getResource(qv::ResourceKind::Boost), 0);
    // The record has no field for the board lock. A new player starts locked, and reading leaves
    // him so.
    EXPECT_TRUE(player->isBoardLocked());

    // A record cut short reads as zeros rather than anything left over.
    const NetworkMessage empty(1);
    // With no bytes at all the health reads as 0, which is why the blank player counts as dead and
    // not as one with the initial 100.
    const auto blank = testsupport::readPlayer(empty);
    EXPECT_EQ(blank->getName(), L"");
    EXPECT_EQ(blank->getId(), 0);
    EXPECT_TRUE(blank->isDead());
}

TEST(GameNetBaseTest, LookupsFindTheFirstMatchOrNone)
{
    PlayerList players;
    auto first = std::make_shared<Player>(L"A", 1, 0, Player::Seat::Host, Player::Kind::Human);
    // Same id as the first player on purpose, but another name and globe slot, so the lookups
    // below can tell the two apart.
    auto second = std::make_shared<Player>(L"B", 1, 3, Player::Seat::Guest, Player::Kind::Bot);
    players.add(first);
    players.add(second);

    ASSERT_TRUE(players.getSession());
    EXPECT_EQ(players.getSession()->getVersion(), 0x01000001u);
    EXPECT_EQ(players.getNumPlayers(), 2u);
    EXPECT_EQ(players.getPlayerAt(1), second.get());
    // Both players carry id 1, so the order of adding decides. The pointer comparison also shows
    // that the list hands out the very objects it was given.
    EXPECT_EQ(players.getPlayerById(1), first.get());
    EXPECT_EQ(players.getPlayerById(2), nullptr);
    EXPECT_EQ(players.getPlayerByGlobeSlot(3), second.get());
    EXPECT_EQ(players.getPlayerByGlobeSlot(5), nullptr);
    EXPECT_EQ(players.getPlayerByName(L"B"), second.get());
    // Names are compared with their case.
    EXPECT_EQ(players.getPlayerByName(L"b"), nullptr);
}
