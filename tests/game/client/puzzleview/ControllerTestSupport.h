#pragma once

#include "support/ScopedHeadlessMachine.h"

#include "engine/media/InputSystem.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/MathUtil.h"
#include "engine/graphics/RenderSystem.h"
#include "game/shared/Player.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/puzzle/RecordingGameClient.h"
#include "game/client/puzzleview/PuzzleControlContext.h"
#include "platform/gfx/HeadlessMachine.h"
#include "platform/gfx/Window.h"
#include "platform/input/PadMachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace controllertest {

constexpr float STEP = 0.016f;
// A 1200 x 1200 window whose middle half shows the 6 x 6 board: 100 pixels a cell.
constexpr int WINDOW_SIZE = 1200;
constexpr int CELL_PIXELS = 100;
constexpr int BOARD_LEFT = 300;

// The game context as the controllers see it, on the headless window and input.
class TestContext : public qv::PuzzleControlContext {
public:
    TestContext()
    {
        tamsic::graphics::RenderMode mode;
        mode.width = WINDOW_SIZE;
        mode.height = WINDOW_SIZE;
        render = std::make_unique<tamsic::graphics::RenderSystem>(mode);
        input = std::make_unique<tamsic::media::InputSystem>(*render);
        // An orthographic camera twice the board's size, centred on the board (6 cells of 6.5, 5 down).
        const float half = 6 * 6.5f;
        tamsic::util::makeOrtho(projection, -half, half, -half - 5.0f, half - 5.0f, -1000.0f, 1000.0f,
                                tamsic::util::Handedness::Left, tamsic::util::DepthRange::ZeroToOne);
    }
    ~TestContext() override
    {
        input.reset();
        render.reset();
    }

    const tamsic::util::ConfigFile& getRules() const override { return rules; }
    tamsic::media::InputSystem& getInputSystem() const override { return *input; }
    bool isGameInputEnabled() const override { return gameInputEnabled; }
    tamsic::util::Matrix4 getViewMatrix() const override { return view; }
    tamsic::util::Matrix4 getProjectionMatrix() const override { return projection; }
    qv::CursorType getCursorType() const override { return cursor; }
    void setCursorType(qv::CursorType type) override { cursor = type; }

    platform::gfx::Window& window() { return *render->getWindowHandle(); }

private:
    // First, so the systems go before the machine they ran on is set back.
    testsupport::ScopedHeadlessMachine m_headless;

public:
    tamsic::util::ConfigFile rules;
    std::unique_ptr<tamsic::graphics::RenderSystem> render;
    std::unique_ptr<tamsic::media::InputSystem> input;
    bool gameInputEnabled = true;
    tamsic::util::Matrix4 view;
    tamsic::util::Matrix4 projection;
    qv::CursorType cursor = qv::CursorType::Normal;
};

// A settled 6 x 6 board of an unlocked local player, whose moves the recording client keeps.
struct TestModel {
    TestModel()
    {
        player.setBoardLock(false, 0);
        client.localPlayer = &player;
        model.init(qv::BoardSettings{});
        model.fillBoard(21, 0.0f);
        model.update(STEP);
        client.sent.clear();
    }

    // The moves the model sent since the last call, as (isRow, amount).
    std::vector<std::pair<bool, int>> takeMoves()
    {
        model.update(STEP);
        std::vector<std::pair<bool, int>> moves;
        for (const auto& message : client.sent) {
            message.setReadPosition(8 + 96);
            const bool isRow = message.readBool();
            message.readInt32(); // the line
            moves.emplace_back(isRow, message.readInt32());
        }
        client.sent.clear();
        return moves;
    }

    // Whether no gesture is open on the model: a new one can begin (and is closed again).
    bool isGestureClosed()
    {
        if (!model.beginMove())
            return false;
        model.endMove();
        return true;
    }

    qv::Player player{L"Me", 1, 0, qv::Player::Seat::Guest, qv::Player::Kind::Human};
    qv::RecordingGameClient client;
    qv::PuzzleModel model{[this]() -> qv::GameClientLink* { return &client; }};
};

} // namespace controllertest
