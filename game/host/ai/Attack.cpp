/*
 * Checks that the bot can pay and that the target lives, then leaves the delayed use of the Attack
 * resource to TimedUseState.
 */
#include "game/host/ai/Attack.h"

#include "game/host/ai/AILog.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/host/match/GameServer.h"
#include "game/shared/Player.h"

namespace qv {

AIStateResult Attack::enter()
{
    aiLog("Attack: enter");
    // An amount of 1999 fails and 2000 passes.
    if (getBot().getResource(ResourceKind::Attack) <= 1999)
        return AIStateResult::Failed;
    const Player* const target = getBot().getGameServer().getPlayerById(getTarget());
    if (target == nullptr || target->isDead())
        return AIStateResult::Failed;
    use("AttackDelay", getTarget(), ResourceKind::Attack);
    return AIStateResult::Running;
}

} // namespace qv
