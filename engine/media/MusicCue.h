#pragma once

#include <memory>

namespace platform::audio {
class MusicPrompt;
}

namespace tamsic::media {

// A prepared music cue; an empty cue (no music) does nothing and is never active.
class MusicCue {
public:
    MusicCue() = default;
    explicit MusicCue(std::shared_ptr<platform::audio::MusicPrompt> prompt) : m_prompt(std::move(prompt)) {}

    void begin() const;
    void end() const;
    bool isActive() const;
    bool isEmpty() const { return m_prompt == nullptr; }

private:
    std::shared_ptr<platform::audio::MusicPrompt> m_prompt;
};

} // namespace tamsic::media
