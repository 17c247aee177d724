/*
 * Declares a sound system whose members hold one event system it owns alone, one project it
 * shares, and the running fades by name. A fade stores its start, target, elapsed time and
 * duration, so a step can work out the volume from these four values.
 */
#pragma once

#include "engine/media/SoundEvent.h"
#include "engine/media/SoundSystem.h"
#include "platform/audio/EventSystem.h"
#include "platform/audio/ReverbProperties.h"

#include <map>
#include <memory>
#include <string>

namespace tamsic {

class SoundSystemImpl {
public:
    SoundSystemImpl(const std::string& mediaFolder, SoundMode mode);
    ~SoundSystemImpl();
    SoundSystemImpl(const SoundSystemImpl&) = delete;
    SoundSystemImpl& operator=(const SoundSystemImpl&) = delete;

    [[nodiscard]] bool loadProject(const std::string& path);
    bool getEvent(const std::string& path, SoundEvent& event);
    void loadEventGroup(const std::string& path);
    bool setCategoryVolume(const std::string& name, float volume);
    bool getCategoryVolume(const std::string& name, float& volume);
    // The flag picks between pausing and resuming, so one call serves both.
    void pauseCategory(const std::string& name, bool paused);
    bool fadeCategoryVolume(const std::string& name, float target, float duration);
    bool setReverbPreset(const std::string& name);
    void restoreReverb();
    void update(float dt);

    bool isEnabled() const { return m_enabled; }
    // Lent, not handed over: the pointer is dead once this object is destroyed.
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
    void updateFades(float dt);

    // Declared before the project, so it is destroyed after it, as members go in reverse order.
    std::unique_ptr<platform::audio::EventSystem> m_eventSystem;
    std::shared_ptr<platform::audio::Project> m_project;
    platform::audio::ReverbProperties m_savedReverb;
    bool m_enabled = false;
    // One entry per name, so two fades cannot run under the same one.
    std::map<std::string, Fade> m_fades;
};

} // namespace tamsic
