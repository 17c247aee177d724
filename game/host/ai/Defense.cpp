/*
 * Starts a use of Defense on the bot itself once the amount and the threat are confirmed.
 */
#include "game/host/ai/Defense.h"

#include "game/host/ai/AILog.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/Player.h"

namespace qv {

AIStateResult Defense::enter()
{
    aiLog("Defense: enter");
    if (getBot().getResource(ResourceKind::Defense) <= 1999)
        return AIStateResult::Failed;
    // Tested before use(), so a threat that ended meanwhile costs no Defense.
    if (!isUnderAttack()) {
        aiLog("Defense: Not under attack anymore, aborting");
        return AIStateResult::Failed;
    }
    use("DefenseDelay", getBot().getId(), ResourceKind::Defense);
    return AIStateResult::Running;
}

} // namespace qv
