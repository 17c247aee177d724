#include "game/client/modes/ClientModeResources.h"

#include "game/client/modes/GameAbilityClientContext.h"

namespace qv {

ClientModeResources::ClientModeResources(GameContext& context)
    : m_abilityVisuals(GameAbilityClientContext(context)), m_foeRepairs(context)
{
}

} // namespace qv
