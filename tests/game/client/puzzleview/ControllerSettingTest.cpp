/*
 * Checks how the mouse and gamepad controllers take their settings from the rules: the shipped
 * file must agree with the defaults in code, and a value out of bounds must fall back to its
 * default with one warning. Both tests put values in the context's rules, build controllers on it
 * and compare what getSettings returns. A log capture opened just before the controllers are built
 * ties the warnings to that reading.
 */
#include "ControllerTestSupport.h"

#include "game/client/puzzleview/GamePadPuzzleController.h"
#include "game/client/puzzleview/MousePuzzleController.h"
#include "engine/core/TextConversion.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

TEST(ControllerSettingTest, TheShippedRulesHoldEveryControllerSettingAtItsDefault)
{
    controllertest::TestContext context;
    controllertest::TestModel board;
    ASSERT_TRUE(context.rules.load(std::string(QV_SOURCE_DIR) + "/data/gameRules.cfg"));
    // Capturing starts after the file is loaded, so only what the two controllers report while
    // they are built can fill the log.
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    const qv::MousePuzzleController mouse(context, board.model, qv::BoardPlacement{});
    const qv::GamePadPuzzleController pad(context, board.model);
    EXPECT_TRUE(log.empty()) << "a key is missing or refused";

    // A default-constructed Settings carries the defaults written in the code, so a value changed
    // there or in the rules file, but not in both, fails here.
    const qv::MousePuzzleController::Settings m;
    const auto& mouseRead = mouse.getSettings();
    // The fields are compared as one vector in the same order on both sides, so a new setting has
    // to be added to both lists to be checked.
    EXPECT_EQ(std::vector<float>({mouseRead.moveThreshold, mouseRead.moveSpeed, mouseRead.moveAcceleration,
                  mouseRead.moveTightness, mouseRead.quickSnapThreshold, mouseRead.lockedSnapThreshold}),
        std::vector<float>({m.moveThreshold, m.moveSpeed, m.moveAcceleration, m.moveTightness, m.quickSnapThreshold,
            m.lockedSnapThreshold}));
    const qv::GamePadPuzzleController::Settings p;
    const auto& padRead = pad.getSettings();
    EXPECT_EQ(std::vector<float>({padRead.maxMoveSpeed, padRead.minMoveSpeed, padRead.moveRampTime,
                  padRead.selectionMoveTime, padRead.firstMoveDelayFactor, padRead.lockedMaxMovement}),
        std::vector<float>({p.maxMoveSpeed, p.minMoveSpeed, p.moveRampTime, p.selectionMoveTime,
            p.firstMoveDelayFactor, p.lockedMaxMovement}));
}

// A controller's slide value no board can be moved with, huge ones above all, gives the key's default
// with the rules file's one out-of-range line; the largest a board can use is kept.
TEST(ControllerSettingTest, ASlideValuePastItsBoundsGivesItsDefaultWithTheOutOfRangeLine)
{
    struct Key {
        const char* name;
        float largest;
        std::function<float(const qv::MousePuzzleController&, const qv::GamePadPuzzleController&)> read;
    };
    using Mouse = qv::MousePuzzleController;
    using Pad = qv::GamePadPuzzleController;
    // Each entry pairs a rules key with the largest value it accepts and a reader for the field it
    // fills. The key and field names can differ: BoardGamePadRowMoveAcceleration fills
    // moveRampTime.
    const std::vector<Key> keys = {
        {"BoardMouseMoveThreshold", 256.0f, [](const Mouse& m, const Pad&) { return m.getSettings().moveThreshold; }},
        {"BoardMouseMoveSpeed", 15360.0f, [](const Mouse& m, const Pad&) { return m.getSettings().moveSpeed; }},
        {"BoardMouseMoveAcceleration", 10.0f,
            [](const Mouse& m, const Pad&) { return m.getSettings().moveAcceleration; }},
        {"BoardMouseQuickSnapThreshold", 256.0f,
            [](const Mouse& m, const Pad&) { return m.getSettings().quickSnapThreshold; }},
        {"BoardMouseLockedSnapThreshold", 256.0f,
            [](const Mouse& m, const Pad&) { return m.getSettings().lockedSnapThreshold; }},
        {"BoardGamePadRowMaxMoveSpeed", 15360.0f, [](const Mouse&, const Pad& p) { return p.getSettings().maxMoveSpeed; }},
        {"BoardGamePadRowMinMoveSpeed", 15360.0f, [](const Mouse&, const Pad& p) { return p.getSettings().minMoveSpeed; }},
        {"BoardGamePadRowMoveAcceleration", 10.0f,
            [](const Mouse&, const Pad& p) { return p.getSettings().moveRampTime; }},
        {"BoardGamePadSelectionMoveTime", 10.0f,
            [](const Mouse&, const Pad& p) { return p.getSettings().selectionMoveTime; }},
        {"BoardGamePadFirstMoveDelayFactor", 10.0f,
            [](const Mouse&, const Pad& p) { return p.getSettings().firstMoveDelayFactor; }},
        {"BoardGamePadRowLockedMaxMovement", 256.0f,
            [](const Mouse&, const Pad& p) { return p.getSettings().lockedMaxMovement; }},
    };
    controllertest::TestContext context;
    controllertest::TestModel board;
    for (const Key& key : keys) {
        // No rules file is loaded in this test, so this first reading gives the default. The
        // temporary controllers last until the end of the statement, long enough for the reader to
        // return its float by value.
        const float fallback = key.read(Mouse(context, board.model, {}), Pad(context, board.model));
        // The first value sits exactly on the bound and must be kept; the other three lie beyond
        // it, above or below, and must be refused.
        for (const float value : {key.largest, 2147483648.0f, 1e30f, -1e30f}) {
            SCOPED_TRACE(std::string(key.name) + " = " + std::to_string(value));
            context.rules.setValue(key.name, value);
            // A new capture for each value keeps the count at that value's own warnings. It opens
            // before the controllers are built, as they do the reading.
            testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
            const float read = key.read(Mouse(context, board.model, {}), Pad(context, board.model));
            const bool kept = value == key.largest;
            EXPECT_EQ(read, kept ? value : fallback);
            // The message is matched with the key's name, so a warning about another key would not
            // count. A refused value must be reported exactly once, even though both controllers
            // are built.
            EXPECT_EQ(log.count(tamsic::util::LogLevel::Warning,
                          L"Config value out of range: \"" + tamsic::util::toWide(key.name) + L"\""),
                kept ? 0u : 1u);
        }
        // The last value tried, -1e30, is a refused one, so the default goes back in before the
        // next key; each key is then tested with the others valid.
        context.rules.setValue(key.name, fallback);
    }
}
