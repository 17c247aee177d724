/*
 * Runs the game loop on a clock of fixed steps and owns the engine systems for as long as the
 * application lives. Each pass adds the time since the last pass to m_accumulator, spends it in 16
 * ms steps, then draws one frame with a factor taken from what is left over. Between passes the
 * loop sleeps until that remainder would fill another step. The create methods depend on order:
 * input, GUI, particles and resources need the render system first, and the GUI takes the input
 * and sound systems as they stand when it is made.
 */
#include "engine/app/Application.h"

#include "engine/app/MessageBox.h"
#include "engine/core/MathUtil.h"
#include "engine/gui/GUISystem.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/particles/ParticleSystemLoader.h"
#include "engine/resources/ResourceManager.h"

#include "engine/core/Exception.h"
#include "engine/core/FileAccess.h"
#include "engine/media/InputSystem.h"
#include "engine/core/Log.h"
#include "engine/core/LogFile.h"
#include "engine/media/MusicSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/graphics/RenderSystem.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <thread>

namespace tamsic::app {

using namespace tamsic::util;

namespace {

const char* const MEDIA_FOLDER = "data/sounds/";
const char* const MASTER_CATEGORY = "master";

const char* const ERROR_CAPTION = "Initialization error";

// The Fatal line, then the same text in an error box.
void reportStartFailure(const char* prefix, const std::exception& error)
{
    log(LogLevel::Fatal, prefix, error.what());
    showErrorBox(std::string(prefix) + error.what(), ERROR_CAPTION);
}

} // namespace

Application::Application()
{
    try {
        m_logFile = std::make_shared<LogFile>("tamsic.log", LogLevel::Trace);
    } catch (const LogFileException&) {
        // Not an error: the game runs without its log file.
    }
    beginTimerPeriod();
}

// Resets by hand because the members' own reverse order would drop the render system before the
// input system. Input, GUI, particles and resources were built on the render system, so they go
// first; music was built on sound, so it goes before it.
Application::~Application()
{
    endTimerPeriod();
    m_inputSystem.reset();
    m_guiSystem.reset();
    m_particleSystemEngine.reset();
    m_emitterCreators.reset();
    m_affectorCreators.reset();
    m_resourceManager.reset();
    m_renderSystem.reset();
    m_logFile.reset();
    m_musicSystem.reset();
    m_soundSystem.reset();
}

// Kept apart from the constructor, where a virtual call could not reach the derived class's
// onInitialize().
bool Application::initialize()
{
    log(LogLevel::Info, "Initializing application.");
    return onInitialize();
}

// A swap leaves m_lastTime at the old clock's reading; run() and resetFrameTimer() take a fresh
// one.
void Application::setClock(Clock clock, Sleep sleep)
{
    m_clock = std::move(clock);
    m_sleep = std::move(sleep);
}

std::uint32_t Application::now() const
{
    return m_clock ? m_clock() : platform::os::clockMilliseconds();
}

void Application::run()
{
    // Set here, so a quit() before run() has no effect.
    m_running = true;
    m_lastTime = now();
    while (m_running) {
        runPass();
        // After a quit() the loop ends at once instead of sleeping first.
        if (m_running)
            waitForNextStep();
    }
}

void Application::waitForNextStep()
{
    // m_lastTime is the start of the pass, so this counts the time its steps and frame took. With
    // 5 ms banked and a pass of 3 ms, the wait is 16 - 5 - 3 = 8 ms.
    const auto sincePass = static_cast<std::int32_t>(now() - m_lastTime);
    const std::int32_t due = STEP_MILLISECONDS - m_accumulator - std::max(sincePass, 0);
    m_lastWait = std::max(due, 0);
    if (m_lastWait == 0)
        return;
    // A replaced clock without a sleep takes neither branch, yet m_lastWait still holds the wait
    // that was due.
    if (!m_clock)
        platform::os::sleepMilliseconds(static_cast<std::uint32_t>(m_lastWait));
    else if (m_sleep)
        m_sleep(static_cast<std::uint32_t>(m_lastWait));
}

void Application::runPass()
{
    const std::uint32_t passStart = now();
    ++m_passCount;
    // The clock wraps at 32 bits; a reading earlier than the last one counts as no time at all.
    std::int32_t elapsed = static_cast<std::int32_t>(passStart - m_lastTime);
    // The signed difference survives the wrap: from 0xFFFFFFF8 to 0x00000008 it is 16. After a
    // backward reading, m_lastTime still moves to it, so counting resumes from there.
    if (elapsed < 0)
        elapsed = 0;
    m_lastElapsed = elapsed;
    m_lastTime = passStart;
    const float elapsedSeconds = static_cast<float>(elapsed) * 0.001f;

    const std::uint32_t updateStart = now();
    m_accumulator += elapsed;
    // At most 40 steps, 640 ms, run in one pass. After a gap of 1000 ms the other 360 ms stay
    // banked for the next pass, which follows without a wait.
    for (std::int32_t steps = 0; m_accumulator >= STEP_MILLISECONDS && steps < MAX_STEPS_PER_PASS; ++steps) {
        preUpdate();
        update(STEP_SECONDS);
        std::this_thread::yield();
        // If update() calls resetFrameTimer(), this still subtracts and leaves -16: the loop
        // stops, and the clamp below holds the factor at 0.
        m_accumulator -= STEP_MILLISECONDS;
    }
    m_updateTime = static_cast<std::int32_t>(now() - updateStart);

    const std::uint32_t renderStart = now();
    // 0.0625 is 1/16, so 4 ms banked gives 0.25. The upper bound matters when the step limit
    // leaves more than a whole step banked.
    float factor = std::clamp(static_cast<float>(m_accumulator) * 0.0625f, 0.0f, 1.0f);
    if (m_fixedInterpolationFactor)
        factor = *m_fixedInterpolationFactor;
    m_interpolationFactor = factor;
    frame(elapsedSeconds, factor);
    m_renderTime = static_cast<std::int32_t>(now() - renderStart);
}

void Application::frame(float elapsedSeconds, float interpolationFactor)
{
    // Without a render system the steps still run, but nothing is presented, so only a call to
    // quit() ends the loop.
    if (m_renderSystem == nullptr)
        return;

    if (m_renderSystem->canRender()) {
        if (m_musicSystem != nullptr)
            m_musicSystem->resume();
        if (m_soundSystem != nullptr)
            m_soundSystem->resumeCategory(MASTER_CATEGORY);
        m_renderSystem->beginScene();
        render(elapsedSeconds, interpolationFactor);
        m_renderSystem->endScene();
        m_millisecondsThisSecond += util::truncateToInt32(elapsedSeconds * 1000.0);
        ++m_framesThisSecond;
        // The rate is the count of drawn frames once their time passes 1000 ms: at 16 ms each, the
        // 63rd reaches 1008 and the rate becomes 63. Passes that cannot render add neither time
        // nor frames.
        if (m_millisecondsThisSecond > 1000) {
            m_framesPerSecond = m_framesThisSecond;
            m_framesThisSecond = 0;
            m_millisecondsThisSecond = 0;
        }
    } else {
        // Nothing to show, so nothing to hear: the game keeps stepping silently.
        if (m_musicSystem != nullptr)
            m_musicSystem->pause();
        if (m_soundSystem != nullptr)
            m_soundSystem->pauseCategory(MASTER_CATEGORY);
    }

    // Presents even when nothing was drawn, so a false result can end the loop in that state too.
    if (!m_renderSystem->present())
        quit();
}

void Application::quit()
{
    if (!m_running)
        return;
    log(LogLevel::Info, "Quitting application...");
    m_running = false;
}

void Application::resetFrameTimer()
{
    m_lastTime = now();
    m_accumulator = 0;
}

bool Application::createGraphicsSystem(const graphics::RenderMode& mode)
{
    try {
        m_renderSystem = std::make_unique<graphics::RenderSystem>(mode);
        // Inside the try, so an Exception from the first present is reported as a start failure as
        // well.
        m_renderSystem->present();
        return true;
    } catch (const Exception& error) {
        reportStartFailure("Could not initialize graphics system: ", error);
        return false;
    }
}

bool Application::createInputSystem()
{
    log(LogLevel::Info, "Initializing input system...");
    // A missing render system returns false with no error box; the caller has to create the
    // graphics first.
    if (m_renderSystem == nullptr)
        return false;
    try {
        m_inputSystem = std::make_shared<media::InputSystem>(*m_renderSystem);
        return true;
    } catch (const Exception& error) {
        reportStartFailure("Could not initialize input system: ", error);
        return false;
    }
}

bool Application::createSoundSystem(media::SoundMode mode)
{
    log(LogLevel::Info, "Initializing sound system...");
    try {
        m_soundSystem = std::make_shared<media::SoundSystem>(MEDIA_FOLDER, mode);
        m_musicSystem = std::make_shared<media::MusicSystem>(*m_soundSystem);
        return true;
    } catch (const Exception& error) {
        // Music may fail after sound has succeeded; dropping the sound system keeps it from
        // staying behind without music.
        m_soundSystem.reset();
        reportStartFailure("Could not initialize sound system: ", error);
        return false;
    }
}

bool Application::createGUISystem()
{
    log(LogLevel::Info, "Initializing GUI system...");
    if (m_renderSystem == nullptr)
        return false;
    try {
        // Input and sound are optional here: one not created yet is passed as null.
        m_guiSystem = std::make_unique<gui::GUISystem>(*m_renderSystem, m_inputSystem.get(), m_soundSystem.get());
        return true;
    } catch (const Exception& error) {
        reportStartFailure("Could not initialize GUI system: ", error);
        return false;
    }
}

bool Application::createParticleSystemEngine()
{
    log(LogLevel::Info, "Initializing particle system engine...");
    if (m_renderSystem == nullptr)
        return false;
    try {
        m_particleSystemEngine = std::make_unique<particles::ParticleSystemEngine>(*m_renderSystem);
        return true;
    } catch (const Exception& error) {
        // Unlike the other systems, a failure here goes to the log alone, without an error box.
        log(LogLevel::Fatal, "Could not initialize particle system engine: ", error.what());
        return false;
    }
}

bool Application::createResourceManager()
{
    if (m_renderSystem == nullptr)
        return false;
    m_resourceManager = std::make_unique<resources::ResourceManager>(*m_renderSystem);
    m_emitterCreators = std::make_unique<particles::EmitterCreatorRegistry>();
    m_affectorCreators = std::make_unique<particles::AffectorCreatorRegistry>();
    // The registries are filled before the loader gets them. It receives plain pointers, and
    // ownership stays with this class.
    particles::registerParticleCreators(*m_emitterCreators, *m_affectorCreators);
    const std::shared_ptr<particles::ParticleSystemLoader> loader =
        particles::ParticleSystemLoader::installFolder(*m_resourceManager);
    loader->setEmitterCreators(m_emitterCreators.get());
    loader->setAffectorCreators(m_affectorCreators.get());
    return true;
}

} // namespace tamsic::app
