/*
 * Lets the mouse choose an island in the ability menu by testing the cursor against a ring of
 * circles. The constructor computes the circle centres once from the rules. Each update turns the
 * cursor position into an island index or -1, passes it to the inherited select and then runs the
 * base update. activate adds the handler that ends a pending choice on a button release.
 */
#include "game/client/abilityvisuals/MouseResourceAbilityMenu.h"

#include "engine/media/InputState.h"
#include "engine/media/InputSystem.h"
#include "engine/core/ConfigFile.h"
#include "game/client/abilityvisuals/AbilityClientContext.h"
#include "game/shared/Player.h"
#include "game/client/puzzleview/PuzzleController.h"

#include <cmath>

namespace qv {

MouseResourceAbilityMenu::Settings MouseResourceAbilityMenu::readSettings(const tamsic::util::ConfigFile& rules)
{
    Settings settings;
    settings.menu.cameraMoveDelay = readRulesTime(rules, "RAMMouseCameraMoveDelay", 0.3f);
    settings.menu.cameraZoomAmount = rules.getValue("RAMMouseCameraZoomAmount", 5.0f);
    settings.menu.cameraRotateAmount = rules.getValue("RAMMouseCameraRotateAmount", 5.0f);
    settings.menu.cameraRotateTime = readRulesTime(rules, "RAMMouseCameraRotateTime", 0.25f);
    settings.menu.radarSlideTime = readRulesTime(rules, "RadarSlideTime", 0.1f);
    settings.menu.guiScale = readRulesGuiScale(rules, "RAMMouseGUIScale");
    settings.menu.guiOffset = rules.getValue("RAMMouseGUIOffset", 0.35f);
    // The hit ring has its own radius and offset, so changing RAMMouseGUIOffset does not move the
    // places the mouse reacts to.
    settings.hitRadius = rules.getValue("RAMMouseGUIHitRadius", 0.1f);
    settings.hitOffset = rules.getValue("RAMMouseGUIHitOffset", 0.3f);
    // Read once more after the ring, and this read is the one used: a rules file without a usable delay
    // is told so first and last, as it always has been.
    settings.menu.cameraMoveDelay = readRulesTime(rules, "RAMMouseCameraMoveDelay", 0.3f);
    return settings;
}

// Delegates so that one Settings value serves both the base class and the hit centres.
// readSettings is static and can therefore run before the object exists.
MouseResourceAbilityMenu::MouseResourceAbilityMenu(AbilityClientContext& context, PuzzleController* controller)
    : MouseResourceAbilityMenu(context, controller, readSettings(context.getRules()))
{
}

MouseResourceAbilityMenu::MouseResourceAbilityMenu(
    AbilityClientContext& context, PuzzleController* controller, const Settings& settings)
    : ResourceAbilityMenu(context, controller, settings.menu,
                          static_cast<std::uint8_t>(context.getFlippedMouseButtons() != 0 ? 1 : 0), 0),
      m_hitRadius(settings.hitRadius)
{
    for (std::int32_t i = 0; i < ISLANDS; ++i) {
        const float angle = islandAngle(i);
        // Centres lie on a circle around the screen middle (0.5, 0.5): with an offset of 0.3, an
        // angle of 0 gives (0.8, 0.5).
        m_hitCentres[static_cast<std::size_t>(i)] = {std::cos(angle) * settings.hitOffset + 0.5f,
                                                     std::sin(angle) * settings.hitOffset + 0.5f};
    }
    // The base received the button order as a constructor value, so a later change in the settings
    // has to be passed on.
    m_settingsConnection = context.inputSettingsChanged().connect([this] {
        setFlippedButtons(static_cast<std::uint8_t>(getContext().getFlippedMouseButtons() != 0 ? 1 : 0));
    });
}

std::int32_t MouseResourceAbilityMenu::islandAt(float x, float y) const
{
    const float narrowing = ringWidthFactor();
    for (std::int32_t i = 0; i < ISLANDS; ++i) {
        const tamsic::util::Vector2& centre = m_hitCentres[static_cast<std::size_t>(i)];
        // Only the horizontal distance from the middle is narrowed, not the hit radius. With a
        // factor of 0.75 a centre at 0.8 moves to 0.3 * 0.75 + 0.5 = 0.725. The stored centres
        // stay unscaled, so the factor can change between calls.
        const float dx = x - ((centre.x - 0.5f) * narrowing + 0.5f);
        const float dy = y - centre.y;
        if (std::sqrt(dx * dx + dy * dy) <= m_hitRadius)
            return i;
    }
    return -1;
}

void MouseResourceAbilityMenu::update(float dt)
{
    PuzzleController* const controller = getController();
    // The base update is skipped too, so the whole menu pauses during a drag and the selection
    // stays as it was.
    if (controller == nullptr || controller->isRowDragActive() || controller->isColumnDragActive())
        return;
    std::int32_t index = -1;
    tamsic::media::InputSystem* const input = getContext().getInputSystem();
    if (getContext().isGameInputEnabled() && input != nullptr) {
        const tamsic::media::MouseState& mouse = input->getMouseState();
        index = islandAt(mouse.x, mouse.y);
    }
    // Called with -1 as well, when the cursor is off every circle or game input is disabled.
    select(index, CameraMove::Follow);
    if (index != -1) {
        const Player* const pointed = getContext().getPlayerByGlobeSlot(getContext().getGlobeSlot(index));
        const Player* const local = getContext().getLocalPlayer();
        // Affects the cursor only: the island is selected even when its player is dead or cannot
        // be targeted.
        if (pointed != nullptr && local != nullptr && !pointed->isDead() &&
            (local->getStateFlags() & PLAYER_STATE_MAY_USE_ABILITIES) != 0 &&
            (pointed->getStateFlags() & PLAYER_STATE_TARGETABLE) != 0)
            getContext().showAimCursor();
    }
    ResourceAbilityMenu::update(dt);
}

void MouseResourceAbilityMenu::activate()
{
    ResourceAbilityMenu::activate();
    if (tamsic::media::InputSystem* const input = getContext().getInputSystem())
        m_connections.push_back(input->mouseButtonUp.connect(this, &MouseResourceAbilityMenu::onMouseButtonUp));
}

void MouseResourceAbilityMenu::onMouseButtonUp(int button, int, int, float, float)
{
    // Either button ends the choice, whatever the flipped setting, and the release position does
    // not matter.
    if (button == 0 || button == 1)
        releasePendingChoice();
}

} // namespace qv
