#pragma once

#include "engine/particles/ParticleCreator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tamsic::util {
class LogFile;
}

namespace tamsic::particles {
class ParticleSystemEngine;
}

namespace tamsic::graphics {
class RenderSystem;
struct RenderMode;
} // namespace tamsic::graphics

namespace tamsic::gui {
class GUISystem;
}

namespace tamsic::media {
class InputSystem;
class MusicSystem;
class SoundSystem;
enum class SoundMode : std::uint8_t;
} // namespace tamsic::media

namespace tamsic::resources {
class ResourceManager;
}

namespace tamsic::app {

// The engine's application: it owns the engine systems for the whole run and drives one game clock of
// fixed 16 ms steps, rendering one frame per pass between the last two steps. The game derives from
// it, creates the systems it needs from onInitialize and fills in the step and the frame.
class Application {
public:
    // Milliseconds of a 32-bit wrapping clock; only differences between readings count.
    using Clock = std::function<std::uint32_t()>;
    // Gives up the processor for the milliseconds given, on the clock's time.
    using Sleep = std::function<void(std::uint32_t milliseconds)>;

    static constexpr std::int32_t STEP_MILLISECONDS = 16;
    static constexpr float STEP_SECONDS = 0.016f;
    static constexpr std::int32_t MAX_STEPS_PER_PASS = 40;

    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    [[nodiscard]] bool initialize();
    void run();
    // Ends the loop after the current pass.
    void quit();
    // Forgets the time since the last pass, so a long load is not caught up in steps.
    void resetFrameTimer();
    // Replaces the system clock and the wait for the next step that goes with it (tests and tools). A
    // clock without a wait never waits: its time does not pass while the loop sleeps. An empty clock
    // restores the system's clock and its sleep.
    void setClock(Clock clock, Sleep sleep = {});
    // Every frame is drawn at this point between the last two steps instead of the clock's (runs that
    // must draw the same frames every time); nothing restores the clock's.
    void setFixedInterpolationFactor(std::optional<float> factor) { m_fixedInterpolationFactor = factor; }

    graphics::RenderSystem* getRenderSystem() const { return m_renderSystem.get(); }
    const std::shared_ptr<media::InputSystem>& getInputSystem() const { return m_inputSystem; }
    const std::shared_ptr<media::SoundSystem>& getSoundSystem() const { return m_soundSystem; }
    const std::shared_ptr<media::MusicSystem>& getMusicSystem() const { return m_musicSystem; }
    gui::GUISystem* getGUISystem() const { return m_guiSystem.get(); }
    particles::ParticleSystemEngine* getParticleSystemEngine() const { return m_particleSystemEngine.get(); }
    resources::ResourceManager* getResourceManager() const { return m_resourceManager.get(); }
    const particles::EmitterCreatorRegistry* getEmitterCreators() const { return m_emitterCreators.get(); }
    const particles::AffectorCreatorRegistry* getAffectorCreators() const { return m_affectorCreators.get(); }

    std::int32_t getFramesPerSecond() const { return m_framesPerSecond; }
    std::int32_t getPassCount() const { return m_passCount; }
    std::int32_t getLastElapsed() const { return m_lastElapsed; }
    std::int32_t getUpdateTime() const { return m_updateTime; }
    std::int32_t getRenderTime() const { return m_renderTime; }
    std::int32_t getBankedMilliseconds() const { return m_accumulator; }
    // The milliseconds run() last waited for the next step after a pass (0: none, it was behind).
    std::int32_t getLastWait() const { return m_lastWait; }
    float getInterpolationFactor() const { return m_interpolationFactor; }
    bool isRunning() const { return m_running; }

protected:
    virtual bool onInitialize() = 0;
    virtual void update(float dt) = 0;
    virtual void preUpdate() = 0;
    virtual void render(float elapsedSeconds, float interpolationFactor) = 0;

    virtual bool createGraphicsSystem(const graphics::RenderMode& mode);
    virtual bool createInputSystem();
    virtual bool createSoundSystem(media::SoundMode mode);
    virtual bool createGUISystem();
    virtual bool createParticleSystemEngine();
    // The resource manager, the particle creators and the particle-system folder ("data/particles/").
    virtual bool createResourceManager();

    // One pass of the loop: the steps the banked time allows, then one frame. run() repeats it.
    void runPass();

private:
    void frame(float elapsedSeconds, float interpolationFactor);
    // After a pass, gives the processor up until the next step is due; a loop that is behind goes on.
    void waitForNextStep();
    std::uint32_t now() const;

    std::shared_ptr<media::InputSystem> m_inputSystem;
    std::shared_ptr<media::SoundSystem> m_soundSystem;
    std::shared_ptr<media::MusicSystem> m_musicSystem;
    std::unique_ptr<graphics::RenderSystem> m_renderSystem;
    std::unique_ptr<gui::GUISystem> m_guiSystem;
    std::unique_ptr<particles::ParticleSystemEngine> m_particleSystemEngine;
    std::unique_ptr<particles::EmitterCreatorRegistry> m_emitterCreators;
    std::unique_ptr<particles::AffectorCreatorRegistry> m_affectorCreators;
    std::unique_ptr<resources::ResourceManager> m_resourceManager;
    std::shared_ptr<util::LogFile> m_logFile;
    std::int32_t m_framesPerSecond = 0;
    std::int32_t m_framesThisSecond = 0;
    std::int32_t m_passCount = 0;
    std::int32_t m_lastElapsed = 0;
    std::int32_t m_updateTime = 0;
    std::int32_t m_renderTime = 0;
    std::int32_t m_millisecondsThisSecond = 0;
    bool m_running = false;
    float m_interpolationFactor = 0.0f;
    std::optional<float> m_fixedInterpolationFactor;
    std::int32_t m_accumulator = 0;
    std::uint32_t m_lastTime = 0;
    std::int32_t m_lastWait = 0;
    Clock m_clock;
    Sleep m_sleep;
};

} // namespace tamsic::app
