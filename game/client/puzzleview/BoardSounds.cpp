/*
 * Looks up sound events by path and starts them, doing without sound when there is no sound
 * system. The row-move event is fetched once and reused, while the poison loop is fetched anew
 * whenever its highlight begins.
 */
#include "game/client/puzzleview/BoardSounds.h"

#include "engine/media/SoundSystem.h"
#include "game/context/GameContext.h"

namespace qv {

BoardSounds::BoardSounds(GameContext& context) : m_context(&context)
{
    if (context.m_soundSystem)
        context.m_soundSystem->getEvent("/global/sfx/puzzle/PuzzleRowMove", m_rowMove);
}

void BoardSounds::play(const std::string& path, const char* parameter, float value) const
{
    if (!m_context->m_soundSystem)
        return;
    tamsic::media::SoundEvent event;
    if (!m_context->m_soundSystem->getEvent(path, event))
        return;
    if (parameter)
        event.setParameter(parameter, value);
    event.start();
}

void BoardSounds::silence()
{
    m_rowMove.stop();
    m_poisonHighlight.stop();
    m_poisonHighlightPlaying = false;
    // Withdrawing permission keeps a later update from restarting the loop while a poison combo
    // still shows.
    m_poisonHighlightAllowed = false;
}

void BoardSounds::updatePoisonHighlight(bool highlighted)
{
    if (highlighted && m_poisonHighlightAllowed) {
        if (m_poisonHighlightPlaying)
            return;
        if (m_context->m_soundSystem &&
            m_context->m_soundSystem->getEvent("/global/sfx/dpc/PoisonBlockHighlight", m_poisonHighlight))
            m_poisonHighlight.start();
        // Set even when the event was not found, so the lookup is not repeated on each update
        // while the highlight lasts.
        m_poisonHighlightPlaying = true;
        return;
    }
    if (m_poisonHighlightPlaying)
        m_poisonHighlight.stop();
    m_poisonHighlightPlaying = false;
}

} // namespace qv
