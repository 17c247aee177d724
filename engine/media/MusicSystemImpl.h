/*
 * Declares a music front end that holds one shared player and offers cues, parameters, volume and
 * pausing through it.
 */
#pragma once

#include "engine/media/MusicCue.h"
#include "platform/audio/MusicPlayer.h"

#include <cstdint>
#include <memory>

namespace tamsic {

class SoundSystem;

class MusicSystemImpl {
public:
    explicit MusicSystemImpl(const SoundSystem& soundSystem);

    bool getCue(std::int32_t cueId, MusicCue& cue);
    void promptCue(std::int32_t cueId);
    void setParameterValue(std::int32_t parameterId, float value);
    void setVolume(float volume);
    void reset();
    void setPaused(bool paused);

    // Borrowed pointer: m_player keeps its share of the ownership, and an empty m_player gives
    // null.
    platform::audio::MusicPlayer* getMusicPlayer() const { return m_player.get(); }

private:
    std::shared_ptr<platform::audio::MusicPlayer> m_player;
};

} // namespace tamsic
