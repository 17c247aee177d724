/*
 * Checks the message tables of the five protocols against the hash that makes their ids.
 * allProtocols gathers the tables under labels, and the tests walk them to compare each id with
 * its name's hash and to look for collisions across protocols. Table sizes are pinned as well, so
 * adding or removing a message means updating the numbers here.
 */
#include "game/shared/GameMessages.h"

#include "engine/network/HashString.h"
#include "engine/network/NetworkMessageNames.h"
#include "engine/session/SessionMessageIds.h"

#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <vector>

using tamsic::network::hashString;
using tamsic::network::MessageName;

// The wire values of one message of each protocol, written out so a change to the hash or the
// lists cannot pass unnoticed.
static_assert(qv::msg::Game_PlayerJoinAccepted == 0xc50c2a2au);
static_assert(tamsic::network::msg::ConnectionRequestAccepted == 0xbca8fe1bu);
static_assert(tamsic::session::msg::Session_PlayerJoinRequest == 0x76eed88eu);

namespace {

// The span only points at a message table and does not own it, so the table must outlive this
// entry.
struct Protocol {
    std::string label;
    std::span<const MessageName> messages;
};

std::vector<Protocol> allProtocols()
{
    return {
        {"network", tamsic::network::msg::NETWORK_MESSAGES},
        {"session", tamsic::session::msg::SESSION_MESSAGES},
        {"game", qv::msg::GAME_MESSAGES},
        {"deathmatch", qv::msg::DEATHMATCH_MESSAGES},
        {"tutorial", qv::msg::TUTORIAL_MESSAGES},
    };
}

} // namespace

TEST(GameMessagesTest, EachIdIsTheHashOfItsExactName)
{
    for (const auto& protocol : allProtocols()) {
        SCOPED_TRACE(protocol.label);
        for (const auto& message : protocol.messages) {
            SCOPED_TRACE(std::string(message.name));
            EXPECT_EQ(message.id, hashString(message.name));
        }
    }
    // The constants are those of the tables, spelled as the messages.
    EXPECT_EQ(qv::msg::Game_GameRoundCountDownStarted, hashString("Game_GameRoundCountDownStarted"));
    // The two spellings differ only in the case of one letter, D against d, so this also shows
    // that the hash tells cases apart.
    EXPECT_NE(qv::msg::Game_GameRoundCountDownStarted, hashString("Game_GameRoundCountdownStarted"));
    EXPECT_EQ(qv::msg::Puzzle_Boost_Restarted, hashString("Puzzle_Boost_Restarted"));
    EXPECT_EQ(tamsic::network::msg::Pong, hashString("Pong"));
    EXPECT_EQ(tamsic::session::msg::Session_PlayerKicked, hashString("Session_PlayerKicked"));
}

// The five sizes add up to the total in the next test: 7 + 16 + 56 + 4 + 3 = 86. A new message
// changes its table's number here and that total.
TEST(GameMessagesTest, TablesHoldEveryMessageOnce)
{
    EXPECT_EQ(tamsic::network::msg::NETWORK_MESSAGES.size(), 7u);
    EXPECT_EQ(tamsic::session::msg::SESSION_MESSAGES.size(), 16u);
    EXPECT_EQ(qv::msg::GAME_MESSAGES.size(), 56u);
    EXPECT_EQ(qv::msg::DEATHMATCH_MESSAGES.size(), 4u);
    EXPECT_EQ(qv::msg::TUTORIAL_MESSAGES.size(), 3u);
}

TEST(GameMessagesTest, AllProtocolsTogetherGiveDistinctNamesAndIds)
{
    // Every protocol's messages share one id space on the peer.
    std::set<std::string> names;
    std::set<std::uint32_t> ids;
    std::size_t count = 0;
    for (const auto& protocol : allProtocols()) {
        for (const auto& message : protocol.messages) {
            SCOPED_TRACE(protocol.label + " " + std::string(message.name));
            // The second member of the result is false when the value was already in the set, so a
            // duplicate fails at the message that repeats it, with its protocol in the trace.
            EXPECT_TRUE(names.emplace(message.name).second);
            EXPECT_TRUE(ids.insert(message.id).second);
            ++count;
        }
    }
    // Guards against an empty or forgotten table, over which the loops would pass without checking
    // anything.
    EXPECT_EQ(count, 86u);
}
