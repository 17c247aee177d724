/*
 * Checks that the game's message ids stay tied to the hashes of their names. The first test
 * compares sample ids with hashString and fixes the lengths of the three name lists; the second
 * pools those lists with the session and connection names and requires that no two share an id. A
 * message added to a list changes the counts in both tests.
 */
#include "game/match/common/GameMessages.h"

#include "engine/network/HashString.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using tamsic::network::hashString;

// A literal is needed here: the tests below recompute the ids with hashString, so a change that
// moved both sides together would pass them.
static_assert(qv::msg::Game_PlayerJoinAccepted == 0xc50c2a2au);

TEST(GameMessagesTest, EachIdIsTheHashOfItsExactName)
{
    EXPECT_EQ(qv::msg::Game_GameRoundCountDownStarted, hashString("Game_GameRoundCountDownStarted"));
    // The case of one letter is enough to give another id, so the capital D must stay.
    EXPECT_NE(qv::msg::Game_GameRoundCountDownStarted, hashString("Game_GameRoundCountdownStarted"));
    EXPECT_EQ(qv::msg::Puzzle_Boost_Restarted, hashString("Puzzle_Boost_Restarted"));
    EXPECT_EQ(qv::msg::Tutorial_PauseTutorial, hashString("Tutorial_PauseTutorial"));
    EXPECT_EQ(qv::msg::GAME_MESSAGE_NAMES.size(), 55u);
    EXPECT_EQ(qv::msg::DEATHMATCH_MESSAGE_NAMES.size(), 4u);
    EXPECT_EQ(qv::msg::TUTORIAL_MESSAGE_NAMES.size(), 3u);
}

TEST(GameMessagesTest, AllProtocolNamesGiveDistinctIds)
{
    // The session and connection-event names share the id space with the game's names.
    std::vector<std::string> names = {
        "Session_Closed", "Session_GameMessage", "Session_GameStartRequest", "Session_GameStarted",
        "Session_PlayerJoinRequest", "Session_PlayerJoinResponse", "Session_PlayerJoined",
        "Session_PlayerKickRequest", "Session_PlayerKicked", "Session_PlayerLeaveRequest", "Session_PlayerLeft",
        "Session_PlayerMessage", "Session_PlayerNameChange", "Session_PlayerNameChangeRequest",
        "Session_PlayerReadyChange", "Session_PlayerReadyChangeRequest", "InvalidMessage",
        "ConnectionRequestAccepted", "ConnectionRequestFailed", "PeerConnected", "ConnectionLost", "Pong", "Ping",
    };
    for (const auto name : qv::msg::GAME_MESSAGE_NAMES)
        names.emplace_back(name);
    for (const auto name : qv::msg::DEATHMATCH_MESSAGE_NAMES)
        names.emplace_back(name);
    for (const auto name : qv::msg::TUTORIAL_MESSAGE_NAMES)
        names.emplace_back(name);
    // 23 names above plus 55, 4 and 3 from the lists.
    ASSERT_EQ(names.size(), 85u);

    // Names are counted apart from ids, so a name listed twice can be told from two names whose
    // hashes collide.
    std::set<std::string> distinctNames(names.begin(), names.end());
    std::set<std::uint32_t> ids;
    for (const auto& name : names)
        ids.insert(hashString(name));
    EXPECT_EQ(distinctNames.size(), 85u);
    EXPECT_EQ(ids.size(), 85u);
}
