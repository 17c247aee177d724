#include "ControllerTestSupport.h"

#include "game/client/puzzleview/GamePadPuzzleController.h"
#include "game/client/puzzleview/MousePuzzleController.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ControllerSettingTest, TheShippedRulesHoldEveryControllerSettingAtItsDefault)
{
    controllertest::TestContext context;
    controllertest::TestModel board;
    ASSERT_TRUE(context.rules.load(std::string(QV_SOURCE_DIR) + "/data/gameRules.cfg"));
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    const qv::MousePuzzleController mouse(context, board.model);
    const qv::GamePadPuzzleController pad(context, board.model);
    EXPECT_TRUE(log.empty()) << "a key is missing or refused";

    const qv::MousePuzzleController::Settings m;
    const auto& mouseRead = mouse.getSettings();
    EXPECT_EQ(std::vector<float>({mouseRead.moveThreshold, mouseRead.moveSpeed, mouseRead.moveAcceleration,
                  mouseRead.moveTightness, mouseRead.quickSnapThreshold, mouseRead.lockedSnapThreshold,
                  mouseRead.boardScale, mouseRead.boardOffset}),
        std::vector<float>({m.moveThreshold, m.moveSpeed, m.moveAcceleration, m.moveTightness, m.quickSnapThreshold,
            m.lockedSnapThreshold, 6.5f, -5.0f}));
    const qv::GamePadPuzzleController::Settings p;
    const auto& padRead = pad.getSettings();
    EXPECT_EQ(std::vector<float>({padRead.maxMoveSpeed, padRead.minMoveSpeed, padRead.moveRampTime,
                  padRead.selectionMoveTime, padRead.firstMoveDelayFactor, padRead.lockedMaxMovement}),
        std::vector<float>({p.maxMoveSpeed, p.minMoveSpeed, p.moveRampTime, p.selectionMoveTime,
            p.firstMoveDelayFactor, p.lockedMaxMovement}));
}
