/*
 * Passes each call on to a shared music prompt, or skips it when the cue holds none.
 */
#include "engine/media/MusicCue.h"

#include "platform/audio/MusicPrompt.h"

namespace tamsic::media {

void MusicCue::begin() const
{
    if (m_prompt != nullptr)
        m_prompt->begin();
}

void MusicCue::end() const
{
    if (m_prompt != nullptr)
        m_prompt->end();
}

bool MusicCue::isActive() const
{
    bool active = false;
    // A failed query counts as not active.
    return m_prompt != nullptr && m_prompt->isActive(active) == platform::audio::Result::Ok && active;
}

} // namespace tamsic::media
