/*
 * Adds up frame time and finishes in the frame where the sum reaches or passes DURATION.
 */
#include "game/host/ai/Sleep.h"

#include "game/host/ai/AILog.h"

namespace qv {

AIStateResult Sleep::enter()
{
    aiLog("Sleep: sleeping for a while ");
    return AIStateResult::Running;
}

AIStateResult Sleep::update()
{
    m_elapsed += getFrameTime();
    return m_elapsed >= DURATION ? AIStateResult::Done : AIStateResult::Running;
}

} // namespace qv
