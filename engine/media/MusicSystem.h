#pragma once

#include "engine/media/MusicCue.h"

#include <cstdint>
#include <memory>

namespace platform::audio {
class MusicPlayer;
}

namespace tamsic::media {

class SoundSystem;

// The interactive music of the sound project. Without music (sound disabled or failed) every call
// does nothing.
class MusicSystem {
public:
    explicit MusicSystem(const SoundSystem& soundSystem);
    ~MusicSystem();
    MusicSystem(const MusicSystem&) = delete;
    MusicSystem& operator=(const MusicSystem&) = delete;

    bool getCue(std::int32_t cueId, MusicCue& cue);
    void promptCue(std::int32_t cueId);
    void setParameterValue(std::int32_t parameterId, float value);
    void setVolume(float volume);
    void reset();
    void pause();
    void resume();

    // Null without music.
    platform::audio::MusicPlayer* getMusicPlayer() const { return m_player.get(); }

private:
    std::shared_ptr<platform::audio::MusicPlayer> m_player;
};

} // namespace tamsic::media
