#pragma once

#include "game/client/abilityvisuals/AbilityModelPart.h"
#include "game/client/abilityvisuals/AbilityPool.h"
#include "game/client/abilityvisuals/MissilePools.h"
#include "game/shared/ResourceAbilityType.h"

#include <array>
#include <memory>

namespace tamsic::gui {
class GUI;
}

namespace tamsic::particles {
class Effect;
}

namespace qv {

class AbilityClientContext;

// Every pool the client's ability presentation draws from: each ability visual's models or effects
// (filled by the table of the abilities' visuals), the disrupt thunders, the puzzle lock's icon, and
// the missiles' model sets with the attack curves they fly. Built in one go on the engine
// systems, before any game, so that nothing loads while a match runs; its owner lets it go before the
// engine systems, and every visual that leases from it goes first.
class AbilityVisualPools {
public:
    // Every pool empty: each visual then shows nothing.
    AbilityVisualPools();
    // Fills every pool. Cities' definitions that do not parse leave the missiles without sets (one
    // Error line) and the rest loads.
    explicit AbilityVisualPools(const AbilityClientContext& context);
    ~AbilityVisualPools();

    AbilityVisualPools(const AbilityVisualPools&) = delete;
    AbilityVisualPools& operator=(const AbilityVisualPools&) = delete;

    MissilePools& missiles() { return *m_missiles; }
    const MissilePools& missiles() const { return *m_missiles; }
    // The model parts or the effects of an ability's visual; empty for an ability whose visual has none.
    AbilityPool<AbilityModelPart>& models(ResourceAbilityType type) { return m_models[toIndex(type)]; }
    const AbilityPool<AbilityModelPart>& models(ResourceAbilityType type) const { return m_models[toIndex(type)]; }
    AbilityPool<tamsic::particles::Effect>& effects(ResourceAbilityType type) { return m_effects[toIndex(type)]; }
    const AbilityPool<tamsic::particles::Effect>& effects(ResourceAbilityType type) const
    {
        return m_effects[toIndex(type)];
    }
    AbilityPool<tamsic::particles::Effect>& disruptThunders() { return m_disruptThunders; }
    const AbilityPool<tamsic::particles::Effect>& disruptThunders() const { return m_disruptThunders; }
    // The icon the puzzle-locked local player sees; null when it did not load.
    tamsic::gui::GUI* puzzleLockIcon() const { return m_puzzleLockIcon.get(); }

private:
    class CurveDistances;

    // The cities' curve distances stay loaded for as long as the missile sets that fly by them.
    std::unique_ptr<CurveDistances> m_curveDistances;
    std::unique_ptr<MissilePools> m_missiles;
    std::array<AbilityPool<AbilityModelPart>, RESOURCE_ABILITY_TYPE_COUNT> m_models;
    std::array<AbilityPool<tamsic::particles::Effect>, RESOURCE_ABILITY_TYPE_COUNT> m_effects;
    AbilityPool<tamsic::particles::Effect> m_disruptThunders;
    std::unique_ptr<tamsic::gui::GUI> m_puzzleLockIcon;
};

} // namespace qv
