#pragma once

#include "engine/media/SoundEvent.h"
#include "platform/audio/ReverbProperties.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace platform::audio {
class EventCategory;
class EventSystem;
class Project;
} // namespace platform::audio

namespace tamsic {

// Whether the sound system starts its event system at all; a disabled one stays silent.
enum class SoundMode : std::uint8_t { Disabled, Enabled };

// The game's sound: one project of events, categories with volume, pause and fades, and reverb.
// Sound never stops the game: when it is disabled or could not start, every call is a no-op that
// reports success, and run-time failures are an Error line and a false result.
class SoundSystem {
public:
    // Where the mix of the sound systems made from now on goes: the sound device, or a WAV file that
    // follows the game time of the updates. Until one is chosen it goes nowhere.
    static void playOnDevice();
    static void recordToFile(const std::string& path);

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

    bool isEnabled() const { return m_enabled; }
    // Null while sound is disabled. The engine's music and the tests look at the events through it;
    // the game plays and sets its sound through the calls above.
    platform::audio::EventSystem* getEventSystem() const { return m_eventSystem.get(); }

private:
    struct Fade {
        float from;
        float to;
        float elapsed;
        float duration;
    };

    bool initializeSoundLibrary();
    std::shared_ptr<platform::audio::EventCategory> findCategory(const std::string& name);
    void setCategoryPaused(const std::string& name, bool paused);
    void updateFades(float dt);

    std::unique_ptr<platform::audio::EventSystem> m_eventSystem;
    std::shared_ptr<platform::audio::Project> m_project;
    platform::audio::ReverbProperties m_savedReverb;
    bool m_enabled = false;
    std::map<std::string, Fade> m_fades;
};

} // namespace tamsic
