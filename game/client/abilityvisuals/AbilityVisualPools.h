#pragma once

#include "game/client/abilityvisuals/AbilityModelPart.h"
#include "game/client/abilityvisuals/AbilityPool.h"
#include "game/client/abilityvisuals/MissilePools.h"

#include <memory>

namespace tamsic::gui {
class GUI;
}

namespace tamsic::particles {
class Effect;
}

namespace qv {

class AbilityClientContext;

// Every pool the client's ability presentation draws from: the models of the puzzle lock, black hole,
// radar jam and power-up visuals, the reflector and disrupt-thunder effects, the puzzle lock's icon,
// and the missiles' model sets with the attack curves they fly. Built in one go on the engine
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
    AbilityPool<AbilityModelPart>& puzzleLocks() { return m_puzzleLocks; }
    AbilityPool<AbilityModelPart>& blackHoles() { return m_blackHoles; }
    AbilityPool<AbilityModelPart>& radarJams() { return m_radarJams; }
    AbilityPool<AbilityModelPart>& powerUps() { return m_powerUps; }
    AbilityPool<tamsic::particles::Effect>& reflectors() { return m_reflectors; }
    AbilityPool<tamsic::particles::Effect>& disruptThunders() { return m_disruptThunders; }
    const AbilityPool<AbilityModelPart>& puzzleLocks() const { return m_puzzleLocks; }
    const AbilityPool<AbilityModelPart>& blackHoles() const { return m_blackHoles; }
    const AbilityPool<AbilityModelPart>& radarJams() const { return m_radarJams; }
    const AbilityPool<AbilityModelPart>& powerUps() const { return m_powerUps; }
    const AbilityPool<tamsic::particles::Effect>& reflectors() const { return m_reflectors; }
    const AbilityPool<tamsic::particles::Effect>& disruptThunders() const { return m_disruptThunders; }
    // The icon the puzzle-locked local player sees; null when it did not load.
    tamsic::gui::GUI* puzzleLockIcon() const { return m_puzzleLockIcon.get(); }

private:
    class CurveDistances;

    // The cities' curve distances stay loaded for as long as the missile sets that fly by them.
    std::unique_ptr<CurveDistances> m_curveDistances;
    std::unique_ptr<MissilePools> m_missiles;
    AbilityPool<AbilityModelPart> m_puzzleLocks;
    AbilityPool<AbilityModelPart> m_blackHoles;
    AbilityPool<AbilityModelPart> m_radarJams;
    AbilityPool<AbilityModelPart> m_powerUps;
    AbilityPool<tamsic::particles::Effect> m_reflectors;
    AbilityPool<tamsic::particles::Effect> m_disruptThunders;
    std::unique_ptr<tamsic::gui::GUI> m_puzzleLockIcon;
};

} // namespace qv
