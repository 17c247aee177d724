#pragma once

#include "game/client/abilityvisuals/ResourceAbilityMenu.h"

namespace qv {

// The ability menu on game pad 0: the left stick pushed beyond 0.8 towards a movie selects it, in
// 60-degree sectors centred on the movies; releasing A, B, X or Y ends a pending choice.
class GamepadResourceAbilityMenu : public ResourceAbilityMenu {
public:
    GamepadResourceAbilityMenu(AbilityClientContext& context, PuzzleController* controller);

    void update(float dt) override;
    void activate() override;

    // The island the stick points at, or -1 when it is not pushed beyond 0.8.
    static std::int32_t islandOfStick(float x, float y);

private:
    static AbilityMenuSettings readSettings(const tamsic::util::ConfigFile& rules);
    void onPadButtonUp(int pad, int button);
};

} // namespace qv
