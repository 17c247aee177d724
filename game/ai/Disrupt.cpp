/*
 * Requests the disrupt ability on the current target on entry, with DisruptDelay as the delay.
 */
#include "game/ai/Disrupt.h"

#include "game/ai/AILog.h"
#include "game/shared/Player.h"

namespace qv {

AIStateResult Disrupt::enter()
{
    aiLog("Disrupt: enter");
    use("DisruptDelay", getTarget(), RESOURCE_DISRUPT);
    return AIStateResult::Running;
}

} // namespace qv
