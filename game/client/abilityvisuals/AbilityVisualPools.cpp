#include "game/client/abilityvisuals/AbilityVisualPools.h"

#include "engine/core/Log.h"
#include "engine/gui/GUI.h"
#include "engine/particles/Effect.h"
#include "game/client/abilityvisuals/AttackCurves.h"
#include "game/client/abilityvisuals/EffectPool.h"
#include "game/client/abilityvisuals/PuzzleLockAbilityVisualizer.h"
#include "game/client/abilityvisuals/ResourceAbilitySystemClient.h"

#include <stdexcept>

namespace qv {

// Loads the attack curves and the cities' curve distances into the shared curve table, and clears the
// distances when it goes; a city definition that does not parse throws std::runtime_error.
class AbilityVisualPools::CurveDistances {
public:
    CurveDistances()
    {
        AttackCurves& curves = AttackCurves::shared();
        curves.loadCurves();
        curves.loadCityCurveDistances();
    }
    ~CurveDistances() { AttackCurves::shared().clearCityCurveDistances(); }

    CurveDistances(const CurveDistances&) = delete;
    CurveDistances& operator=(const CurveDistances&) = delete;
};

AbilityVisualPools::AbilityVisualPools() : m_missiles(std::make_unique<MissilePools>()) {}

AbilityVisualPools::AbilityVisualPools(const AbilityClientContext& context)
{
    // Without the cities' definitions no missile can fly; every other visual still can.
    try {
        m_curveDistances = std::make_unique<CurveDistances>();
        m_missiles = std::make_unique<MissilePools>(context);
    } catch (const std::runtime_error& error) {
        tamsic::util::log(tamsic::util::LogLevel::Error, L"ResourceAbilitySystemClient: no missile is shown: ", error.what());
        m_curveDistances.reset();
        m_missiles = std::make_unique<MissilePools>();
    }
    ResourceAbilitySystemClient::fillVisualPools(*this, context);
    m_puzzleLockIcon = PuzzleLockAbilityVisualizer::loadIcon(context);
    fillEffectPool(m_disruptThunders, context, ResourceAbilitySystemClient::DISRUPT_EFFECT,
                   ResourceAbilitySystemClient::DISRUPT_POOL_SIZE);
}

AbilityVisualPools::~AbilityVisualPools() = default;

} // namespace qv
