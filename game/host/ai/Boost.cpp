/*
 * Checks that the bot holds at least 2000 Boost, so 1999 fails, then starts the use on the bot's
 * own id.
 */
#include "game/host/ai/Boost.h"

#include "game/host/ai/AILog.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/Player.h"

namespace qv {

AIStateResult Boost::enter()
{
    aiLog("Boost: enter");
    if (getBot().getResource(ResourceKind::Boost) < 2000)
        return AIStateResult::Failed;
    use("BoostDelay", getBot().getId(), ResourceKind::Boost);
    return AIStateResult::Running;
}

} // namespace qv
