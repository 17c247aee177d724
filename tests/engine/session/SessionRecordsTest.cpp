/*
 * Checks the session layer's join rules, wire records and message dispatch in memory, with no
 * connection or running session. Most record tests build a message, pass it through received(),
 * which copies the payload into a fresh message with a fixed sender and fixed times, and then read
 * it back or expect a refusal. Payloads that the writers would not produce are written field by
 * field, so those tests depend on the exact field order. The join rule tests start from one
 * admissible request and change it case by case. The last test feeds seeded random bytes to the
 * readers.
 */
#include "engine/session/GameMessageHandlers.h"
#include "engine/session/GameMessageWrapper.h"
#include "engine/session/JoinRequest.h"
#include "engine/session/JoinResponse.h"
#include "engine/session/JoinRules.h"
#include "engine/session/PayloadReader.h"
#include "engine/session/PongData.h"
#include "engine/session/SessionInfo.h"
#include "engine/session/SessionMessageIds.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

using namespace tamsic::session;
using tamsic::network::NetworkAddress;
using tamsic::network::NetworkMessage;

namespace {

// A message as it arrives: the payload bytes copied, read position at the start.
NetworkMessage received(const NetworkMessage& sent, std::size_t keepBytes = SIZE_MAX)
{
    // The default SIZE_MAX leaves the minimum at the full payload size. A smaller keepBytes cuts
    // the tail off, as if the message had been truncated, and a larger one cannot make the copy
    // run past the source.
    const std::size_t size = std::min(sent.getDataSize(), keepBytes);
    // The times 1000 and 2000 and the sender set below are what the unwrapping test expects to
    // find on the inner message, so changing them here breaks it.
    NetworkMessage message(sent.getId(), 1000, 2000, sent.getData(), size);
    message.setSender(NetworkAddress("127.0.0.1", 4000));
    return message;
}

// The baseline passes every rule: equal versions, one of four places taken, a valid name. The bot
// count and nameInUse keep their defaults, so a case that changes one field tests one rule.
JoinCheck admissible()
{
    JoinCheck check;
    check.clientVersion = 5;
    check.hostVersion = 5;
    check.acceptingPlayers = true;
    check.playerCount = 1;
    check.maxPlayers = 4;
    check.nameValid = true;
    return check;
}

} // namespace

// The cases that break two rules at once pin the order of the checks: version, then accepting,
// then room, then name. Reordering them in decideJoin would change the reason a refused player is
// given.
TEST(JoinRules, EachRuleGivesItsDecisionAndTheEarlierRuleWins)
{
    // change is a plain function pointer, so the lambdas in the table cannot capture anything and
    // work on the JoinCheck they are handed.
    struct Case {
        const char* what;
        void (*change)(JoinCheck&);
        JoinResult expected;
    };
    // A version of 0 on either side matches any other. Bots take places like players: 3 players
    // and 1 bot fill a room of 4, and 3 and 3 make 6, which must also count as full rather than
    // slip past a test for equality. An invalid name gives the same result as one in use.
    const Case cases[] = {
        {"admissible", [](JoinCheck&) {}, JOIN_ADMITTED},
        {"client version 0", [](JoinCheck& c) { c.clientVersion = 0; }, JOIN_ADMITTED},
        {"host version 0", [](JoinCheck& c) { c.hostVersion = 0; }, JOIN_ADMITTED},
        {"versions 4 and 5", [](JoinCheck& c) { c.clientVersion = 4; }, JOIN_INVALID_VERSION},
        {"not accepting", [](JoinCheck& c) { c.acceptingPlayers = false; }, JOIN_NOT_ACCEPTING},
        {"3 players and a bot in 4", [](JoinCheck& c) { c.playerCount = 3; c.botCount = 1; }, JOIN_SESSION_FULL},
        {"4 players in 4", [](JoinCheck& c) { c.playerCount = 4; }, JOIN_SESSION_FULL},
        {"more than the room", [](JoinCheck& c) { c.playerCount = 3; c.botCount = 3; }, JOIN_SESSION_FULL},
        {"name in use", [](JoinCheck& c) { c.nameInUse = true; }, JOIN_NAME_IN_USE},
        {"name invalid", [](JoinCheck& c) { c.nameValid = false; }, JOIN_NAME_IN_USE},
        {"version before room", [](JoinCheck& c) { c.clientVersion = 4; c.playerCount = 4; }, JOIN_INVALID_VERSION},
        {"accepting before room", [](JoinCheck& c) { c.acceptingPlayers = false; c.playerCount = 4; }, JOIN_NOT_ACCEPTING},
        {"room before name", [](JoinCheck& c) { c.playerCount = 4; c.nameInUse = true; }, JOIN_SESSION_FULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JoinCheck check = admissible();
        c.change(check);
        EXPECT_EQ(decideJoin(check), c.expected);
    }
}

TEST(JoinRules, EachConnectionFailureMapsToItsJoinResult)
{
    // The reasons are given as raw numbers and cast, so renumbering ConnectionFailure breaks this
    // test. Both 4 and -1 must give the general connection failure, as 2 does.
    const std::pair<std::int32_t, JoinResult> cases[] = {
        {0, JOIN_INVALID_PASSWORD}, {1, JOIN_SESSION_FULL}, {2, JOIN_CONNECTION_FAILED},
        {3, JOIN_NAT_FAILED}, {4, JOIN_CONNECTION_FAILED}, {-1, JOIN_CONNECTION_FAILED}};
    for (const auto& [reason, code] : cases) {
        SCOPED_TRACE(reason);
        EXPECT_EQ(joinFailureForConnectionReason(static_cast<tamsic::network::ConnectionFailure>(reason)), code);
    }
}

TEST(JoinRules, TakenNamesGetTheFirstFreeSuffixUpToTen)
{
    std::set<std::wstring> taken;
    // The set is captured by reference, so each new value given to taken below changes what this
    // same predicate answers.
    const auto inUse = [&taken](const std::wstring& n) { return taken.count(n) > 0; };
    EXPECT_EQ(findFreePlayerName(L"Anna", inUse), L"Anna");
    taken = {L"Anna"};
    EXPECT_EQ(findFreePlayerName(L"Anna", inUse), L"Anna(2)");
    // With (2) and (4) taken the gap at (3) is used; the suffix is not one past the highest in
    // use.
    taken = {L"Anna", L"Anna(2)", L"Anna(4)"};
    EXPECT_EQ(findFreePlayerName(L"Anna", inUse), L"Anna(3)");
    taken = {L"Anna"};
    // Together with the plain name this takes (2) to (9), leaving (10) as the last suffix that is
    // tried.
    for (int i = 2; i <= 9; ++i)
        taken.insert(L"Anna(" + std::to_wstring(i) + L")");
    EXPECT_EQ(findFreePlayerName(L"Anna", inUse), L"Anna(10)");
    taken.insert(L"Anna(10)");
    // Every suffix taken: the last candidate, which is in use, so the join is refused.
    EXPECT_EQ(findFreePlayerName(L"Anna", inUse), L"Anna(10)");
    EXPECT_TRUE(inUse(findFreePlayerName(L"Anna", inUse)));
}

TEST(JoinRules, PlayerNamesHaveOneToEighteenCharacters)
{
    EXPECT_FALSE(isValidPlayerName(L""));
    EXPECT_TRUE(isValidPlayerName(L"A"));
    // Both sides of the upper limit are tried: 18 characters pass and 19 do not.
    EXPECT_TRUE(isValidPlayerName(std::wstring(18, L'x')));
    EXPECT_FALSE(isValidPlayerName(std::wstring(19, L'x')));
}

TEST(JoinMessages, ARequestRoundTripsAndCutOrOversizedRequestsAreRefused)
{
    JoinRequest request;
    // The last character lies outside the basic plane, so it is two units where wchar_t has 16
    // bits and one where it has 32. The name must come back equal in either case.
    request.name = L"Anna \u00e9\U0001F600";
    request.isHostPlayer = true;
    request.version = 0x01000001;
    const NetworkMessage sent = request.toMessage();
    EXPECT_EQ(sent.getId(), msg::Session_PlayerJoinRequest);

    JoinRequest read;
    ASSERT_TRUE(read.read(received(sent)));
    EXPECT_EQ(read.name, request.name);
    EXPECT_TRUE(read.isHostPlayer);
    EXPECT_EQ(read.version, 0x01000001u);

    // Every cut short of the whole payload is refused, never read as zeros.
    for (std::size_t keep = 0; keep + 1 < sent.getDataSize(); ++keep)
        EXPECT_FALSE(JoinRequest().read(received(sent, keep))) << keep;

    // A name count far beyond the payload is refused before anything is allocated for it.
    NetworkMessage absurd(msg::Session_PlayerJoinRequest);
    // This is the largest positive 32-bit value, so a check for negative counts alone would let it
    // through. Only 4 bytes follow it, and the count has to be held against those.
    absurd.writeInt32(0x7FFFFFFF);
    absurd.writeInt32(0);
    EXPECT_FALSE(JoinRequest().read(received(absurd)));
}

TEST(JoinMessages, AResponseRoundTripsAndARefusalIsItsResultByteAlone)
{
    // result is not set here; the read below expects JOIN_ADMITTED, so that has to stay the
    // default of a new response.
    JoinResponse response;
    response.connectToAllPlayers = true;
    response.player = {NetworkAddress("127.0.0.1", 5001), L"Anna(2)", false};
    response.maxPlayers = 4;
    response.otherPlayers = {{NetworkAddress("127.0.0.1", 5000), L"Anna", true}};

    JoinResponse read;
    ASSERT_TRUE(read.read(received(response.toMessage())));
    EXPECT_EQ(read.result, JOIN_ADMITTED);
    EXPECT_TRUE(read.connectToAllPlayers);
    EXPECT_EQ(read.player.address, NetworkAddress("127.0.0.1", 5001));
    EXPECT_EQ(read.player.name, L"Anna(2)");
    EXPECT_FALSE(read.player.isHost);
    EXPECT_EQ(read.maxPlayers, 4);
    ASSERT_EQ(read.otherPlayers.size(), 1u);
    EXPECT_EQ(read.otherPlayers[0].name, L"Anna");
    EXPECT_TRUE(read.otherPlayers[0].isHost);

    // A refusal is the result byte alone.
    JoinResponse refusal;
    refusal.result = JOIN_SESSION_FULL;
    const NetworkMessage refusalMessage = refusal.toMessage();
    EXPECT_EQ(refusalMessage.getDataSize(), 1u);
    // The same object that held the admission reads the refusal, so its earlier result must be
    // overwritten.
    ASSERT_TRUE(read.read(received(refusalMessage)));
    EXPECT_EQ(read.result, JOIN_SESSION_FULL);
}

TEST(JoinMessages, ResponsesOutsideTheRoomOrPayloadAreRefused)
{
    // Writes the response by hand, in the order the reader expects. The stated count and the
    // number of records really written are separate parameters, so that a payload can claim more
    // players than it carries.
    const auto withCounts = [](std::int32_t maxPlayers, std::int32_t count, std::int32_t records) {
        NetworkMessage m(msg::Session_PlayerJoinResponse);
        m.writeInt8(JOIN_ADMITTED);
        m.writeBool(false);
        PlayerRecord{NetworkAddress("127.0.0.1", 5001), L"Bo", false}.write(m);
        m.writeInt32(maxPlayers);
        m.writeInt32(count);
        for (std::int32_t i = 0; i < records; ++i)
            PlayerRecord{NetworkAddress("127.0.0.1", 6000 + i), L"P" + std::to_wstring(i), false}.write(m);
        return m;
    };
    // The joining player takes a place too: 3 others and the joiner fill a room of 4, while 4
    // others would make five. In the last of these cases 15 others are allowed in a room of 16, so
    // it is the absence of the third record that has the payload refused.
    EXPECT_TRUE(JoinResponse().read(received(withCounts(4, 3, 3))));
    EXPECT_FALSE(JoinResponse().read(received(withCounts(4, 4, 4)))) << "more players than the room";
    EXPECT_FALSE(JoinResponse().read(received(withCounts(17, 1, 1)))) << "room above 16";
    EXPECT_FALSE(JoinResponse().read(received(withCounts(0, 0, 0)))) << "no room";
    EXPECT_FALSE(JoinResponse().read(received(withCounts(16, -1, 0)))) << "negative count";
    EXPECT_FALSE(JoinResponse().read(received(withCounts(16, 15, 2)))) << "fewer records than counted";

    NetworkMessage unknownResult(msg::Session_PlayerJoinResponse);
    // A result byte outside the accepted values is refused, and so is the empty payload below,
    // which lacks even that byte.
    unknownResult.writeInt8(8);
    EXPECT_FALSE(JoinResponse().read(received(unknownResult)));
    EXPECT_FALSE(JoinResponse().read(received(NetworkMessage(msg::Session_PlayerJoinResponse))));
}

TEST(GameMessageWrapping, InnerMessageTakesTheWrappersSenderAndTimes)
{
    // The inner message's own times differ from those received() sets, so the checks below can
    // tell which pair survives. The times 77 and 88 are dropped; id and payload are kept.
    NetworkMessage inner(0x1234, 77, 88);
    inner.writeInt32(-5);
    inner.writeBool(true);
    const NetworkMessage wrapper = wrapGameMessage(inner);
    EXPECT_EQ(wrapper.getId(), msg::Session_GameMessage);

    const auto unwrapped = unwrapGameMessage(received(wrapper));
    ASSERT_TRUE(unwrapped);
    EXPECT_EQ(unwrapped->getId(), 0x1234u);
    EXPECT_EQ(unwrapped->getSenderTime(), 1000u);
    EXPECT_EQ(unwrapped->getReceiveTime(), 2000u);
    EXPECT_EQ(unwrapped->getSender(), NetworkAddress("127.0.0.1", 4000));
    EXPECT_EQ(unwrapped->readInt32(), -5);
    EXPECT_TRUE(unwrapped->readBool());
}

TEST(GameMessageWrapping, EmptyInnerPayloadCarriesLengthZero)
{
    const NetworkMessage wrapper = wrapGameMessage(NetworkMessage(0xABCD));
    // The 8 bytes are the inner id and the payload length, 4 bytes each, with no payload after
    // them.
    ASSERT_EQ(wrapper.getDataSize(), 8u);
    EXPECT_EQ(wrapper.readInt32(), 0xABCD);
    EXPECT_EQ(wrapper.readInt32(), 0);
    // The two reads above moved the wrapper's read position, which does not matter here because
    // received() copies from the start of the data.
    const auto unwrapped = unwrapGameMessage(received(wrapper));
    ASSERT_TRUE(unwrapped);
    EXPECT_EQ(unwrapped->getDataSize(), 0u);
}

TEST(GameMessageWrapping, MalformedWrappersAreRefused)
{
    NetworkMessage inner(7);
    inner.writeInt32(1);
    const NetworkMessage wrapper = wrapGameMessage(inner);
    // The wrapper is 12 bytes: id, length and a payload of 4. Keeping 0 to 7 bytes cuts into the
    // id or length, and keeping 8 to 11 leaves fewer payload bytes than the length of 4 states.
    for (std::size_t keep = 0; keep < wrapper.getDataSize(); ++keep)
        EXPECT_FALSE(unwrapGameMessage(received(wrapper, keep))) << keep;

    NetworkMessage negative(msg::Session_GameMessage);
    negative.writeInt32(7);
    // A negative length would become a huge size if converted to an unsigned type, so it has to be
    // refused while still signed.
    negative.writeInt32(-4);
    EXPECT_FALSE(unwrapGameMessage(received(negative)));
}

TEST(GameMessageWrapping, PlayerMessageIsTheRestAfterTheId)
{
    // Unlike the game message wrapper this one carries no length: of its 8 bytes the first 4 are
    // the id and the remaining 4 are the payload.
    NetworkMessage wrapper(msg::Session_PlayerMessage);
    wrapper.writeInt32(99);
    wrapper.writeInt32(12345);
    const auto inner = unwrapPlayerMessage(received(wrapper));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->getId(), 99u);
    EXPECT_EQ(inner->getDataSize(), 4u);
    EXPECT_EQ(inner->readInt32(), 12345);

    NetworkMessage tooShort(msg::Session_PlayerMessage);
    // Two bytes cannot hold the 4-byte id.
    tooShort.writeInt16(1);
    EXPECT_FALSE(unwrapPlayerMessage(received(tooShort)));
}

TEST(GameMessageHandlers, AddedDuringDispatchActFromTheNextActivationInOrder)
{
    GameMessageHandlers handlers;
    std::vector<std::string> calls;
    // Adds a handler from inside a dispatch when it makes the first entry in calls. That is so in
    // the first active dispatch, and again after calls is cleared; the second late handler stays
    // pending, as no activation follows it.
    handlers.add(1, [&](const NetworkMessage& m) {
        calls.push_back("first:" + std::to_string(m.readInt32()));
        if (calls.size() == 1)
            handlers.add(1, [&](const NetworkMessage& again) { calls.push_back("late:" + std::to_string(again.readInt32())); });
    });
    // Both handlers read 42 from the same message, so a handler must not find the read position
    // where the one before it left off.
    handlers.add(1, [&](const NetworkMessage& m) { calls.push_back("second:" + std::to_string(m.readInt32())); });

    NetworkMessage message(1);
    message.writeInt32(42);
    handlers.dispatch(message);
    EXPECT_TRUE(calls.empty()) << "nothing is active before the first activation";

    handlers.activatePending();
    handlers.dispatch(message);
    // The late handler was added during the dispatch before this one, but without a new activation
    // it must stay silent here too.
    handlers.dispatch(message); // a later message of the same update
    EXPECT_EQ(calls, (std::vector<std::string>{"first:42", "second:42", "first:42", "second:42"}));

    calls.clear();
    handlers.activatePending();
    handlers.dispatch(message);
    handlers.dispatch(NetworkMessage(2)); // no handler: dropped
    EXPECT_EQ(calls, (std::vector<std::string>{"first:42", "second:42", "late:42"}));
}

TEST(PongData, RoundTripWithPropertiesInKeyOrder)
{
    PongData pong;
    pong.version = 0x01000001;
    pong.sessionName = L"Friday";
    pong.maxPlayers = 6;
    pong.numPlayers = 3;
    pong.properties = {{"zeta", "1"}, {"alpha", "two"}};
    const NetworkMessage sent = pong.toMessage();

    NetworkMessage arrived = received(sent);
    PayloadReader reader(arrived);
    std::uint32_t version = 0;
    // readAfterVersion takes up the payload behind the version, so the version has to be read off
    // first with the same reader.
    ASSERT_TRUE(reader.readUInt32(version));
    EXPECT_EQ(version, 0x01000001u);
    PongData read;
    ASSERT_EQ(read.readAfterVersion(reader), PongData::ReadResult::ok);
    EXPECT_EQ(read.sessionName, L"Friday");
    EXPECT_EQ(read.maxPlayers, 6);
    EXPECT_EQ(read.numPlayers, 3);
    EXPECT_EQ(read.properties, pong.properties);

    // The first key on the wire is the smaller one.
    sent.setReadPosition(0);
    // Steps over the version, name and two player numbers in wire order, to reach the property
    // count and the first key. The properties were given with zeta first, yet alpha is written
    // first.
    sent.readInt32();
    sent.readWString();
    sent.readInt32();
    sent.readInt32();
    EXPECT_EQ(sent.readInt32(), 2);
    EXPECT_EQ(sent.readString(), "alpha");
}

TEST(PongData, NoPropertiesEndsWithCountZeroAndBadCountsAreRefused)
{
    PongData pong;
    pong.sessionName = L"x";
    const NetworkMessage sent = pong.toMessage();
    const std::uint8_t* bytes = sent.getData();
    const std::size_t size = sent.getDataSize();
    // Without this the pointer arithmetic below could start before the buffer.
    ASSERT_GE(size, 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes + size - 4, bytes + size), (std::vector<std::uint8_t>{0, 0, 0, 0}));

    // Builds a pong that ends right after its property count, so the count alone decides the
    // outcome.
    const auto readWithCount = [](std::int32_t count) {
        NetworkMessage m;
        m.writeInt32(1);
        m.writeWString(L"x");
        m.writeInt32(2);
        m.writeInt32(1);
        m.writeInt32(count);
        NetworkMessage arrived = received(m);
        PayloadReader reader(arrived);
        std::uint32_t version = 0;
        reader.readUInt32(version);
        return PongData().readAfterVersion(reader);
    };
    // The limit is 1000000 inclusive: one more is refused as a count, while the limit itself
    // passes that check and then fails because no properties follow. The two results keep these
    // causes apart.
    EXPECT_EQ(readWithCount(1000001), PongData::ReadResult::badPropertyCount);
    EXPECT_EQ(readWithCount(-1), PongData::ReadResult::badPropertyCount);
    EXPECT_EQ(readWithCount(1000000), PongData::ReadResult::shortPayload);
    EXPECT_EQ(readWithCount(0), PongData::ReadResult::ok);
}

TEST(SessionInfo, PropertyAsNumberOrDefault)
{
    // The whole text must be a number that fits: "12x" is not read as 12, and 99999999999 is
    // beyond the 32-bit range, so both give the caller's default, as do a missing key and an empty
    // value.
    const std::map<std::string, std::string> row = {
        {"port", "29992"}, {"ping", "-3"}, {"name", "abc"}, {"half", "12x"}, {"empty", ""}, {"huge", "99999999999"}};
    EXPECT_EQ(getSessionProperty(row, "port", -1), 29992);
    EXPECT_EQ(getSessionProperty(row, "ping", 0), -3);
    EXPECT_EQ(getSessionProperty(row, "missing", 1000000), 1000000);
    EXPECT_EQ(getSessionProperty(row, "name", -1), -1);
    EXPECT_EQ(getSessionProperty(row, "half", -1), -1);
    EXPECT_EQ(getSessionProperty(row, "empty", -1), -1);
    EXPECT_EQ(getSessionProperty(row, "huge", -1), -1);
}

TEST(SessionReaders, RandomPayloadsAreReadSafely)
{
    // The fixed seed gives the same payloads on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 3000; ++i) {
        // Sizes run from 0 to 95 bytes, so payloads too short for a first field occur as well.
        bytes.resize(random() % 96);
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(random());
        // Small counts now and then, so that reads get past the first field.
        if (bytes.size() >= 8 && i % 2 == 0)
            bytes[1] = bytes[2] = bytes[3] = bytes[5] = bytes[6] = bytes[7] = 0;
        const NetworkMessage message(msg::Session_GameMessage, 1, 2, bytes.data(), bytes.size());

        // Random bytes may happen to form a valid record, so most results are ignored; what counts
        // is that each reader returns. Where a read succeeds, its sizes are checked against their
        // limits.
        JoinRequest request;
        request.read(message);
        JoinResponse response;
        if (response.read(message)) {
            // The comparison is strict because the joining player is not among otherPlayers and
            // needs one of the places.
            EXPECT_LT(response.otherPlayers.size(), static_cast<std::size_t>(MAX_SESSION_PLAYERS));
        }
        if (const auto inner = unwrapGameMessage(message)) {
            EXPECT_LE(inner->getDataSize(), bytes.size());
        }
        unwrapPlayerMessage(message);
        PayloadReader reader(message);
        std::uint32_t version = 0;
        if (reader.readUInt32(version))
            PongData().readAfterVersion(reader);
    }
}
