#include "BoardReplayScript.h"
#include "support/LogCapture.h"
#include "support/Pump.h"
#include "support/SessionGoodbyes.h"

#include "engine/network/NetworkAddress.h"
#include "engine/network/NetworkMessage.h"
#include "engine/session/Session.h"
#include "game/shared/GameMessages.h"
#include "game/shared/GameNetBase.h"
#include "game/puzzle/BoardActionMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {

TEST(BoardReplayTest, HostCopyFedOnlyTheSentActionsMatchesAtEveryStep)
{
    constexpr int TICKS = 15000; // four minutes of play
    BoardReplayScript* script = nullptr;
    BoardReplayScript game(20261214, [&](const tamsic::network::NetworkMessage& message) {
        // The bytes as they would leave the client, read again by the host in the same tick.
        script->receive(tamsic::network::NetworkMessage(message.getId(), 0, 0, message.getData(),
                                                        message.getDataSize()));
    });
    script = &game;

    testsupport::LogCapture errors(tamsic::util::LogLevel::Error);
    for (int tick = 0; tick < TICKS; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        game.clientTick();
        game.serverTick();
        ASSERT_EQ(game.clientChecksum(), game.serverChecksum());
    }
    EXPECT_GT(game.sentCount(), 1000u);
    EXPECT_EQ(game.receivedCount(), game.sentCount());
    EXPECT_EQ(game.refusedCount(), 0u);
    EXPECT_TRUE(errors.empty()) << tamsic::util::toNarrow(errors.lines().front().message);
}

namespace {

// Each round steps the host's session, then the client's.
testsupport::PumpSteps sessionSteps(tamsic::session::Session& host, tamsic::session::Session& client)
{
    return {[&host] { host.update(BoardReplayScript::STEP); }, [&client] { client.update(BoardReplayScript::STEP); }};
}

} // namespace

TEST(BoardReplayTest, HostCopyMatchesThroughARealSessionOnLoopback)
{
    using tamsic::session::Session;
    Session host(GameNetBase::SESSION_VERSION);
    Session client(GameNetBase::SESSION_VERSION);
    ASSERT_TRUE(host.create({.sessionName = L"Replay", .maxPlayers = 2}));
    ASSERT_TRUE(client.join(
        {.host = tamsic::network::NetworkAddress("127.0.0.1", host.getLocalAddress().port), .playerName = L"Client"}));
    const testsupport::PumpSteps sessions = sessionSteps(host, client);
    ASSERT_TRUE(testsupport::pumpUntil(sessions, [&] { return client.getLocalPlayer() != nullptr; }));

    constexpr int TICKS = 3000; // most of a minute of play, every action over the wire
    BoardReplayScript game(7, [&](const tamsic::network::NetworkMessage& message) {
        client.sendGameMessageToHost(message, BoardActionMessage::SEND_MODE);
    });
    host.addMessageHandler(msg::Game_PlayerBoardAction,
                           [&](const tamsic::network::NetworkMessage& message) { game.receive(message); });

    testsupport::LogCapture errors(tamsic::util::LogLevel::Error);
    for (int tick = 0; tick < TICKS; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        game.clientTick();
        // The host steps its copy once everything sent in this tick has arrived.
        ASSERT_TRUE(testsupport::pumpUntil(sessions, [&] { return game.receivedCount() == game.sentCount(); }));
        game.serverTick();
        ASSERT_EQ(game.clientChecksum(), game.serverChecksum());
    }
    EXPECT_GT(game.sentCount(), 100u);
    EXPECT_EQ(game.refusedCount(), 0u);
    EXPECT_TRUE(errors.empty()) << tamsic::util::toNarrow(errors.lines().front().message);

    // The host closes and both finish their goodbyes before the sessions go.
    EXPECT_TRUE(testsupport::closeAndFinishGoodbyes(host, {&client}, sessions));
}

} // namespace qv
