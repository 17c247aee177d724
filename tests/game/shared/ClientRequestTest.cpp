/*
 * Runs acceptClientSender over pairs of a required right and a sender, and checks its answer
 * together with what it logs. The senders differ in seat and state flags, and a null sender stands
 * for someone who is no player. Refusals come in two sorts: most leave exactly one line, while an
 * ability request from a known player who may not use it is dropped silently.
 */
#include "game/shared/ClientRequest.h"

#include "engine/core/TextConversion.h"
#include "game/shared/Player.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qv::Player;
using qv::RequestRight;
using tamsic::util::LogLevel;

namespace {

// Labels a case in the failure trace. The switch has no default, so a compiler can warn when an
// enumerator is added without a name; the final return serves values outside the enumeration.
std::string nameOf(RequestRight right)
{
    switch (right) {
    case RequestRight::AnyPlayer: return "AnyPlayer";
    case RequestRight::PlayerInLobby: return "PlayerInLobby";
    case RequestRight::HostPlayer: return "HostPlayer";
    case RequestRight::AbilityUser: return "AbilityUser";
    }
    return "?";
}

} // namespace

// The request's door, right by right: who gets through, and the one line (or none) for who does not.
TEST(ClientRequestTest, EachRightLetsThroughItsSendersAndGivesTheOthersItsOneLine)
{
    Player host(L"Host", 0, 0, Player::Seat::Host, Player::Kind::Human);
    Player inLobby(L"Ann", 1, 1, Player::Seat::Guest, Player::Kind::Human);
    Player inRound(L"Bo", 2, 2, Player::Seat::Guest, Player::Kind::Human);
    Player dead(L"Cy", 3, 3, Player::Seat::Guest, Player::Kind::Human);
    host.setStateFlags(qv::PLAYER_STATE_IN_LOBBY);
    inLobby.setStateFlags(qv::PLAYER_STATE_IN_LOBBY);
    // Bo and Cy are both in the round and differ only in the default active flags. That difference
    // alone decides whether the ability request is let through.
    inRound.setStateFlags(qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS | qv::PLAYER_STATE_IN_ROUND);
    dead.setStateFlags(qv::PLAYER_STATE_IN_ROUND);
    const wchar_t* const stranger = L"request from a sender who is not a player dropped";
    // With line left null a case demands an empty log, and level is then not looked at. Otherwise
    // the level is a warning unless the row says so, as for the request that needs the host.
    struct Case {
        RequestRight right;
        const Player* sender;
        bool through;
        const wchar_t* line = nullptr; // none
        LogLevel level = LogLevel::Warning;
    };
    const std::vector<Case> cases = {
        {RequestRight::AnyPlayer, nullptr, false, stranger},
        {RequestRight::AnyPlayer, &dead, true},
        {RequestRight::PlayerInLobby, nullptr, false, stranger},
        {RequestRight::PlayerInLobby, &inLobby, true},
        {RequestRight::PlayerInLobby, &inRound, false, L"request outside the lobby dropped: Bo"},
        {RequestRight::HostPlayer, nullptr, false, stranger},
        {RequestRight::HostPlayer, &host, true},
        {RequestRight::HostPlayer, &inLobby, false, L"invalid request, player is not host.", LogLevel::Error},
        {RequestRight::AbilityUser, nullptr, false, stranger},
        {RequestRight::AbilityUser, &inRound, true},
        // His death, or the round's end, crossed the request on its way.
        {RequestRight::AbilityUser, &dead, false},
        {RequestRight::AbilityUser, &inLobby, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.right) + " from " + (c.sender ? tamsic::util::wideToUtf8(c.sender->getName()) : "a stranger"));
        // A fresh capture for each case keeps the lines of earlier requests out of the count.
        testsupport::LogCapture log;
        EXPECT_EQ(qv::acceptClientSender(c.sender, &host, c.right, "Test::onRequest()"), c.through);
        if (c.line == nullptr) {
            EXPECT_TRUE(log.empty());
            continue;
        }
        // Guards the index below: without exactly one line the test ends here instead of reading
        // past an empty log.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, c.level);
        EXPECT_EQ(log.lines()[0].message, std::wstring(L"Test::onRequest() - ") + c.line);
    }
}
