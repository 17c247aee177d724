/*
 * Turns slide progress into the shared shader's Desat value, rising during a greying slide and
 * falling during the slide after fadeOutWithNextSlide.
 */
#include "game/client/modes/WorldDesaturation.h"

#include "engine/graphics/Shader.h"
#include "game/context/GameContext.h"

namespace qv {

WorldDesaturation::WorldDesaturation(const GameContext& context) : m_context(&context) {}

void WorldDesaturation::set(float value) const
{
    if (const auto shader = m_context->m_sharedEffectState.lock())
        shader->setFloat("Desat", value);
}

void WorldDesaturation::fadeOutWithNextSlide()
{
    // Without an earlier fadeInWithSlide there is no grey to take back.
    if (!m_fadeInPending)
        return;
    m_fadeInPending = false;
    m_fadeOutPending = true;
}

void WorldDesaturation::onSlide(float progress, bool greying) const
{
    if (greying)
        set(progress);
    else if (m_fadeOutPending)
        set(1.0f - progress);
}

} // namespace qv
