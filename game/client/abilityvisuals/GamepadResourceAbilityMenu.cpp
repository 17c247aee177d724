/*
 * Drives the ability menu from a game pad by turning the left stick into an island index on each
 * update and passing it to the shared menu's selection. Button releases arrive separately, through
 * a signal connected in activate(), and end a pending choice.
 */
#include "game/client/abilityvisuals/GamepadResourceAbilityMenu.h"

#include "engine/core/MathUtil.h"
#include "engine/media/InputState.h"
#include "engine/media/InputSystem.h"
#include "engine/core/ConfigFile.h"
#include "game/client/abilityvisuals/AbilityClientContext.h"

#include "game/client/puzzleview/GamePadPuzzleController.h"
#include <cmath>
#include <numbers>

namespace qv {
namespace {

// The handler tests a range, so the choice buttons must keep consecutive numbers.
constexpr int FIRST_CHOICE_BUTTON = 10; // A
constexpr int LAST_CHOICE_BUTTON = 13;  // Y

} // namespace

// Static because it runs while the base class is still being constructed. The camera move delay is
// fixed at zero here and not read from the rules.
AbilityMenuSettings GamepadResourceAbilityMenu::readSettings(const tamsic::util::ConfigFile& rules)
{
    AbilityMenuSettings settings;
    settings.cameraZoomAmount = rules.getValue("RAMGamepadCameraZoomAmount", 30.0f);
    settings.cameraRotateAmount = rules.getValue("RAMGamepadCameraRotateAmount", 25.0f);
    settings.cameraRotateTime = readRulesTime(rules, "RAMGamepadCameraRotateTime", 0.35f);
    settings.cameraMoveDelay = 0.0f;
    settings.radarSlideTime = readRulesTime(rules, "RadarSlideTime", 0.1f);
    settings.guiScale = readRulesGuiScale(rules, "RAMGamepadGUIScale");
    settings.guiOffset = rules.getValue("RAMGamepadGUIOffset", 0.3f);
    return settings;
}

GamepadResourceAbilityMenu::GamepadResourceAbilityMenu(AbilityClientContext& context, PuzzleController* controller)
    : ResourceAbilityMenu(context, controller, readSettings(context.getRules()), 0, 1)
{
}

std::int32_t GamepadResourceAbilityMenu::islandOfStick(float x, float y)
{
    if (std::sqrt(x * x + y * y) <= 0.8f)
        return -1;
    const double dx = x;
    const double dy = y;
    constexpr double PI = std::numbers::pi;
    // Measured clockwise from straight up, the way the movies and the globe's islands go round.
    double angle = std::atan2(dx, dy);
    if (angle < 0.0)
        angle += 2.0 * PI;
    // A hair of slack so that a stick on a sector's edge lands in the sector clockwise of it,
    // whatever the rounding of the stick's float values.
    const std::int32_t sector = tamsic::util::truncateToInt32(std::floor((angle + PI / 6.0) / (PI / 3.0) + 1e-5));
    // Adding 30 degrees centres sector 0 on straight up. At 100 degrees, 130 / 60 floors to 2; at
    // 340 degrees, 370 / 60 floors to 6, which the remainder folds back to the first island.
    return sector % ISLANDS;
}

void GamepadResourceAbilityMenu::update(float dt)
{
    tamsic::media::InputSystem* const input = getContext().getInputSystem();
    if (input == nullptr || !input->isPadConnected(GamePadPuzzleController::PAD))
        return;
    // With game input disabled the index stays -1, so the selection is cleared while the base
    // update still runs.
    std::int32_t index = -1;
    if (getContext().isGameInputEnabled()) {
        tamsic::media::PadState state;
        if (!input->getPadState(GamePadPuzzleController::PAD, state))
            return;
        index = islandOfStick(state.leftX, state.leftY);
    }
    select(index, CameraMove::Follow);
    ResourceAbilityMenu::update(dt);
}

void GamepadResourceAbilityMenu::activate()
{
    ResourceAbilityMenu::activate();
    if (tamsic::media::InputSystem* const input = getContext().getInputSystem())
        m_connections.push_back(input->padButtonUp.connect(this, &GamepadResourceAbilityMenu::onPadButtonUp));
}

void GamepadResourceAbilityMenu::onPadButtonUp(int pad, int button)
{
    if (pad == GamePadPuzzleController::PAD && button >= FIRST_CHOICE_BUTTON && button <= LAST_CHOICE_BUTTON)
        releasePendingChoice();
}

} // namespace qv
