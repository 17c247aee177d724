#pragma once

#include "engine/core/Vector2.h"
#include "game/client/abilityvisuals/ResourceAbilityMenu.h"

namespace qv {

// The ability menu under the mouse: the cursor within the hit radius of a movie's hit centre selects
// it (never while a row or column of the puzzle is dragged); releasing a mouse button ends a pending
// choice.
class MouseResourceAbilityMenu : public ResourceAbilityMenu {
public:
    MouseResourceAbilityMenu(AbilityClientContext& context, PuzzleController* controller);

    void update(float dt) override;
    void activate() override;

    // The first island whose hit centre lies within the hit radius of the point; -1 for none.
    std::int32_t islandAt(float x, float y) const;

private:
    // What the mouse menu reads from the rules: the menu's camera and ring, and where the mouse hits.
    struct Settings {
        AbilityMenuSettings menu;
        float hitRadius = 0.1f;
        // Radius of the ring of hit centres, in screen fractions.
        float hitOffset = 0.3f;
    };

    MouseResourceAbilityMenu(AbilityClientContext& context, PuzzleController* controller, const Settings& settings);
    static Settings readSettings(const tamsic::util::ConfigFile& rules);
    void onMouseButtonUp(int button, int x, int y, float cursorX, float cursorY);

    std::array<tamsic::util::Vector2, ISLANDS> m_hitCentres{};
    float m_hitRadius = 0.1f;
    tamsic::util::Connection m_settingsConnection;
};

} // namespace qv
