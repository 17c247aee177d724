#include "game/client/modes/ClientModeResources.h"

#include "game/abilityvisuals/ResourceAbilitySystemClient.h"
#include "game/client/modes/GameAbilityClientContext.h"
#include "game/client/systems/FoeRepairVisualizer.h"

namespace qv {

void ClientModeResources::load(GameContext& context)
{
    GameAbilityClientContext engine(context);
    ResourceAbilitySystemClient::loadResources(engine);
    FoeRepairVisualizer::createPools(context);
}

void ClientModeResources::release()
{
    FoeRepairVisualizer::releasePools();
    ResourceAbilitySystemClient::releaseResources();
}

} // namespace qv
