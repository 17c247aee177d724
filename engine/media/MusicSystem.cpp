/*
 * Fetches the music player from the sound system's event system once, at construction, and
 * forwards calls to it. If that fails, the player stays null for the object's lifetime and the
 * calls are skipped. Cues are prepared by the player and handed out wrapped in a MusicCue.
 */
#include "engine/media/MusicSystem.h"

#include "engine/core/Log.h"
#include "engine/media/SoundSystem.h"
#include "platform/audio/EventSystem.h"
#include "platform/audio/MusicPlayer.h"

namespace tamsic::media {

using namespace tamsic::util;
using platform::audio::Result;
using platform::audio::errorText;

MusicSystem::MusicSystem(const SoundSystem& soundSystem)
{
    platform::audio::EventSystem* const eventSystem = soundSystem.getEventSystem();
    if (eventSystem == nullptr)
        return;
    const Result result = eventSystem->getMusicPlayer(m_player);
    if (result != Result::Ok) {
        log(LogLevel::Error, "Could not get FMOD music system: ", errorText(result));
        // Every other method tests only for null, so a failed fetch must leave the pointer empty.
        m_player.reset();
    }
}

MusicSystem::~MusicSystem() = default;

bool MusicSystem::getCue(std::int32_t cueId, MusicCue& cue)
{
    if (m_player == nullptr) {
        // Only this path empties the caller's cue; the failures below leave it as it was.
        cue = MusicCue();
        return false;
    }
    std::shared_ptr<platform::audio::MusicPrompt> prompt;
    const Result result = m_player->prepareCue(cueId, prompt);
    // Reported to the caller by the return value alone, without a log line.
    if (result == Result::EventFailed)
        return false;
    if (result != Result::Ok) {
        log(LogLevel::Error, "Could not get music cue: ", cueId, ": ", errorText(result));
        return false;
    }
    cue = MusicCue(prompt);
    return true;
}

void MusicSystem::promptCue(std::int32_t cueId)
{
    if (m_player != nullptr)
        m_player->promptCue(cueId);
}

void MusicSystem::setParameterValue(std::int32_t parameterId, float value)
{
    if (m_player != nullptr)
        m_player->setParameterValue(parameterId, value);
}

void MusicSystem::setVolume(float volume)
{
    if (m_player != nullptr)
        m_player->setVolume(volume);
}

void MusicSystem::reset()
{
    if (m_player != nullptr)
        m_player->reset();
}

void MusicSystem::pause()
{
    if (m_player != nullptr)
        m_player->setPaused(true);
}

void MusicSystem::resume()
{
    if (m_player != nullptr)
        m_player->setPaused(false);
}

} // namespace tamsic::media
