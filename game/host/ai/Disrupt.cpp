/*
 * Starts the use on the current target without checking the amount first.
 */
#include "game/host/ai/Disrupt.h"

#include "game/host/ai/AILog.h"
#include "game/shared/Player.h"

namespace qv {

AIStateResult Disrupt::enter()
{
    aiLog("Disrupt: enter");
    use("DisruptDelay", getTarget(), ResourceKind::Disrupt);
    return AIStateResult::Running;
}

} // namespace qv
