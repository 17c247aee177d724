#pragma once

#include "platform/audio/AudioResult.h"

#include <cstdint>
#include <memory>

namespace platform::audio {

class MusicPlayer;

// A music cue made ready to begin and end on the caller's command.
class MusicPrompt {
public:
    MusicPrompt(std::int32_t cueId, std::weak_ptr<MusicPlayer> player);

    Result begin();
    Result end();
    Result isActive(bool& active) const;

    std::int32_t getCueId() const { return m_cueId; }

private:
    std::int32_t m_cueId;
    std::weak_ptr<MusicPlayer> m_player;
    bool m_active = false;
};

} // namespace platform::audio
