/*
 * Builds both pools in member order, the ability visuals first, either empty or from the game
 * context.
 */
#include "game/client/modes/ClientModeResources.h"

#include "game/client/abilityvisuals/AbilityVisualPools.h"
#include "game/client/modes/GameAbilityClientContext.h"
#include "game/client/systems/FoeRepairVisualizer.h"

namespace qv {

ClientModeResources::ClientModeResources()
    : m_abilityVisuals(std::make_unique<AbilityVisualPools>()), m_foeRepairs(std::make_unique<FoeRepairVisualizer>())
{
}

ClientModeResources::ClientModeResources(GameContext& context)
    : m_abilityVisuals(std::make_unique<AbilityVisualPools>(GameAbilityClientContext(context))),
      m_foeRepairs(std::make_unique<FoeRepairVisualizer>(context))
{
}

// Defaulted here, where both pool types are complete: unique_ptr cannot delete a type that is only
// declared, as in the header.
ClientModeResources::~ClientModeResources() = default;

} // namespace qv
