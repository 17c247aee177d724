#include "BoardReplayScript.h"
#include "LogCapture.h"

#include "engine/network/NetworkMessage.h"

#include <gtest/gtest.h>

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

    LogCapture errors(tamsic::util::LOG_ERROR);
    for (int tick = 0; tick < TICKS; ++tick) {
        game.clientTick();
        game.serverTick();
        ASSERT_EQ(game.clientChecksum(), game.serverChecksum()) << "tick " << tick;
    }
    EXPECT_GT(game.sentCount(), 1000u);
    EXPECT_EQ(game.receivedCount(), game.sentCount());
    EXPECT_EQ(game.refusedCount(), 0u);
    EXPECT_TRUE(errors.lines.empty()) << tamsic::util::toNarrow(errors.lines.front());
}

} // namespace qv
