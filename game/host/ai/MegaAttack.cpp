/*
 * Gathers the ids of the other players, then requests one Attack ability against each in turn. The
 * plan pushes no steps and reports itself done within the same call, whatever the requests lead
 * to.
 */
#include "game/host/ai/MegaAttack.h"

#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/ai/AILog.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/host/match/GameServer.h"
#include "game/shared/Player.h"

#include <vector>

namespace qv {

AIStateResult MegaAttack::enter()
{
    aiLog("MegaAttack: enter");
    return AIStateResult::Running;
}

AIStateResult MegaAttack::plan()
{
    BotServerPlayer& bot = getBot();
    const GameServer& server = bot.getGameServer();
    std::vector<std::uint8_t> targets;
    for (std::size_t i = 0; i < server.getNumPlayers(); ++i)
        if (server.getPlayerAt(i)->getId() != bot.getId())
            targets.push_back(server.getPlayerAt(i)->getId());
    // The ids are taken first: an impact may change the list.
    for (const std::uint8_t target : targets) {
        // Set anew for each target, replacing what the bot held, so one request's spending can't
        // starve the next.
        bot.setResource(ResourceKind::Attack, 2000);
        getAbilitySystem().requestAbility(bot.getId(), target, ResourceKind::Attack);
    }
    return AIStateResult::Done;
}

} // namespace qv
