/*
 * Keeps the bot idle by adding up frame times until DURATION is reached, when update() reports
 * Done.
 */
#include "game/ai/Sleep.h"

#include "game/ai/AILog.h"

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
