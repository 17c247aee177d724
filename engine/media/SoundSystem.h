#pragma once

#include "engine/media/SoundEvent.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::audio {
class EventSystem;
}

namespace tamsic {

class SoundSystemImpl;

// Whether the sound system starts its event system at all; a disabled one stays silent.
enum class SoundMode : std::uint8_t { Disabled, Enabled };

// The game's sound: one project of events, categories with volume, pause and fades, and reverb.
// Sound never stops the game: when it is disabled or could not start, every call is a no-op that
// reports success, and run-time failures are an Error line and a false result.
class SoundSystem {
public:
    SoundSystem(const std::string& mediaFolder, SoundMode mode);
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    [[nodiscard]] bool loadProject(const std::string& path);
    bool getEvent(const std::string& path, SoundEvent& event);
    void loadEventGroup(const std::string& path);

    bool setCategoryVolume(const std::string& name, float volume);
    bool getCategoryVolume(const std::string& name, float& volume);
    void pauseCategory(const std::string& name);
    void resumeCategory(const std::string& name);
    // Moves the category's volume to the target over the duration, replacing a running fade of it.
    bool fadeCategoryVolume(const std::string& name, float target, float duration);

    bool setReverbPreset(const std::string& name);
    void restoreReverb();

    void update(float dt);

    bool isEnabled() const;
    // Null while sound is disabled.
    platform::audio::EventSystem* getEventSystem() const;

private:
    std::unique_ptr<SoundSystemImpl> m_impl;
};

} // namespace tamsic
