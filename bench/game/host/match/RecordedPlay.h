#pragma once

#include "engine/network/NetworkMessage.h"
#include "game/shared/Player.h"
#include "game/puzzle/GameClientLink.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/board/BoardSettings.h"

#include <cstdint>
#include <random>
#include <vector>

namespace bench {

// One board action a client sent, with the tick it was sent in. Kept as bytes: recordings outlive the
// benchmarks, and messages must not outlive their pool.
struct SentAction {
    int tick;
    std::vector<std::uint8_t> bytes;
};

// Keeps the actions a client sends.
class ActionRecorder : public qv::GameClientLink {
public:
    void send(const tamsic::network::NetworkMessage& message, tamsic::network::SendMode) override
    {
        sent.push_back({tick, std::vector<std::uint8_t>(message.getData(), message.getData() + message.getDataSize())});
    }
    qv::Player* getLocalPlayer() const override { return player; }
    void addMessageHandler(std::uint32_t, MessageHandler) override {}

    std::vector<SentAction> sent;
    qv::Player* player = nullptr;
    int tick = 0;
};

inline constexpr float STEP = 0.016f;
inline constexpr int TICKS_PER_MINUTE = 3750; // 60 s of 16 ms steps
inline constexpr std::uint32_t ROUND_SEED = 4242;

// A minute of brisk play by one client on a board filled from roundSeed: a gesture about every 0.3 s,
// a third of them explosion attempts, the rest moves of one line by 1 to maxSlides cells, all drawn
// from scriptSeed.
inline std::vector<SentAction> recordMinuteOfPlay(const qv::BoardSettings& board, std::uint32_t scriptSeed,
                                                  std::uint32_t maxSlides, std::uint32_t roundSeed = ROUND_SEED)
{
    ActionRecorder recorder;
    qv::Player player(L"Bench", 1, 0, qv::Player::Seat::Guest, qv::Player::Kind::Human);
    player.setBoardLock(false, 0);
    recorder.player = &player;
    qv::PuzzleModel model([&] { return &recorder; });
    model.init(board);
    model.fillBoard(roundSeed, 0.0f);
    std::mt19937 script(scriptSeed);
    for (recorder.tick = 0; recorder.tick < TICKS_PER_MINUTE; ++recorder.tick) {
        if (recorder.tick % 20 == 0) {
            if (script() % 3 == 0) {
                model.explode();
            } else if (model.beginMove()) {
                const auto line = static_cast<std::int32_t>(script() % 6);
                const auto slides = maxSlides > 1 ? 1 + static_cast<std::uint32_t>(script() % maxSlides) : 1u;
                for (std::uint32_t i = 0; i < slides; ++i) {
                    if (script() % 2 == 0)
                        model.moveRow(line, qv::SlideDirection::Right);
                    else
                        model.moveColumn(line, qv::SlideDirection::Down);
                }
                model.endMove();
            }
        }
        model.update(STEP);
    }
    return recorder.sent;
}

} // namespace bench
