/*
 * Draws one defense strategy by weight and pushes it as a child state. When none suits, the empty
 * key ends the plan as Done, not Failed.
 */
#include "game/host/ai/HandleDefense.h"

#include "game/host/ai/AILog.h"

namespace qv {

AIStateResult HandleDefense::enter()
{
    aiLog("HandleDefense: enter");
    return AIStateResult::Running;
}

AIStateResult HandleDefense::plan()
{
    const std::string key = chooseWeighted(m_strategies, 1.0f);
    if (key.empty()) {
        aiLog("HandleDefense: no suitable defense strategy found");
        return AIStateResult::Done;
    }
    aiLog("chosen defense strategy ", key);
    pushState(key);
    return AIStateResult::Running;
}

} // namespace qv
