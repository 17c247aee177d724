/*
 * Brings up the engine systems, settings and game context in a fixed order, then runs the intro
 * and play states through the per-frame callbacks. Initialization reads the settings files first,
 * because the log level, render mode and sound mode come from them, and returns false at the first
 * required system that fails. Each update serves sound, input, cursor and GUI before the current
 * state, whose returned pointer decides whether to stay, switch or quit. The loading movie bridges
 * the switch from intro to play: its commands clear the flag that holds the play state still and
 * bring up the menu.
 */
#include "game/frontend/QuarvelGame.h"

#include "engine/media/InputSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/graphics/RenderMode.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "engine/particles/LoadParticleMaterials.h"
#include "engine/resources/ResourceFolder.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/ModelLoader.h"
#include "game/context/ApplySettings.h"
#include "game/context/GameContext.h"
#include "game/context/Language.h"
#include "game/frontend/IntroState.h"
#include "game/frontend/PlayState.h"
#include "game/frontend/Version.h"
#include "game/ui/Cursor.h"
#include "game/ui/PopupSystem.h"
#include "platform/os/FileSystem.h"

#include <algorithm>

namespace qv {

using tamsic::util::ConfigFile;
using tamsic::graphics::ClearBuffers;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// Compared exactly with the commands the loading movie sends; a spelling that differs from the
// movie's would leave the command ignored.
const char* const LOADING_FADE_STARTED = "LoadingSecuenseFadeStarted";
const char* const LOADING_COMPLETE = "LoadingSecuenseComplete";

QuarvelGame::StateFactory defaultStateFactory()
{
    QuarvelGame::StateFactory factory;
    factory.makePlayState = [](GameContext& context) { return std::make_unique<PlayState>(context); };
    factory.makeIntroState = [](GameState& next, GameContext& context) {
        return std::make_unique<IntroState>(next, context);
    };
    return factory;
}

// A mouse-feel value of the rules: finite, and never below the floor that keeps the cursor moving.
float mouseFeel(const ConfigFile& rules, const std::string& key, float defaultValue)
{
    // With the floor at 0.1, a rules value of 0 or -3 comes back as 0.1, while 20 passes
    // unchanged.
    return std::max(rules.getValue(key, defaultValue), QuarvelGame::MIN_MOUSE_FEEL);
}

} // namespace

QuarvelGame::QuarvelGame() : QuarvelGame(defaultStateFactory()) {}

QuarvelGame::QuarvelGame(StateFactory factory) : m_stateFactory(std::move(factory)) {}

QuarvelGame::~QuarvelGame()
{
    // The handlers call into this object, so their connections are dealt with before the members
    // they use are torn down.
    for (tamsic::util::Connection& connection : m_connections)
        connection.release();
    // Null when initialization never got as far as the settings, and then nothing is written. A
    // failed save can only be logged, since a destructor has no caller to tell.
    if (m_userSettingsFile) {
        saveUserSettings(*m_userSettingsFile, m_userSettings);
        if (!m_userSettingsFile->save())
            log(LogLevel::Error, "Could not save user settings to: ", m_userSettingsFile->getName());
    }
    // m_currentState only borrows one of the two states, so it is cleared first. The intro goes
    // before the play state it was given as its successor, and both go before the context they
    // were built on.
    m_currentState = nullptr;
    m_introState.reset();
    m_playState.reset();
    m_connections.clear();
    m_userSettings.m_displayResolutions.clear();
    m_loadingScreen.reset();
    m_userSettingsFile.reset();
    m_gameRules.reset();
    m_context.reset();
}

bool QuarvelGame::onInitialize()
{
    // Info holds while the settings are read, so the messages about which file was used are logged
    // before the file's own level applies.
    tamsic::util::setLogLevel(LogLevel::Info);
    tamsic::util::seedRandomFromTime();
    readSettings();
    // A file without the key gives Error, which is stricter than the level set above. A number
    // that toLogLevel does not accept leaves Info in force.
    const auto defaultLevel = static_cast<std::int32_t>(LogLevel::Error);
    if (const auto level = tamsic::util::toLogLevel(m_userSettingsFile->getValue<std::int32_t>("LogLevel", defaultLevel)))
        tamsic::util::setLogLevel(*level);
    log(LogLevel::Info, "Version: ", getVersionString(), " ", NETWORK_VERSION);

    if (!initializeGraphicsSystem())
        return false;
    if (!createInputSystem())
        return false;
    // Without a pad there is nothing but the mouse to play with, whatever the file chose.
    if (!getInputSystem()->isPadConnected(0))
        m_userSettings.m_mouseControllerDisabled = false;
    setMouseFeel();

    // Switching sound off still creates a sound system, in its disabled mode, so the project
    // loading and the context below work the same either way.
    const bool soundEnabled = m_userSettingsFile->getValue<bool>("SoundSystemEnabled", true);
    if (!createSoundSystem(soundEnabled ? tamsic::media::SoundMode::Enabled : tamsic::media::SoundMode::Disabled))
        return false;
    if (!createGUISystem() || !createParticleSystemEngine() || !createResourceManager())
        return false;
    // The world's models (globe, cities, shields) come from the model folder.
    tamsic::scene::ModelLoader::installFolder(*getRenderSystem(), *getResourceManager());

    loadFonts();
    getGUISystem()->setTranslationFile(translationFilePath(readLanguageCode(*m_userSettingsFile)));
    if (!getSoundSystem()->loadProject(SOUND_PROJECT))
        return false;
    getSoundSystem()->loadEventGroup(SOUND_EVENT_GROUP);
    loadLoadingScreen();
    tamsic::particles::loadParticleMaterials(PARTICLE_MATERIALS, *getResourceManager(), *getParticleSystemEngine());

    // The context takes raw pointers to the systems, so it is made after all of them, and the
    // settings calls that need it follow.
    createContext();
    applyInputSettings(*m_context);
    applySoundSettings(*m_context);
    applyRenderSettings(*m_context);
    readRenderSettings(*m_context);
    // Last, because the intro state is entered in there and may use whatever the context offers.
    return createStates();
}

bool QuarvelGame::readSettingsFile(const std::string& path)
{
    // Replaced before loading, so the pointer is set whatever the result. After a failed load the
    // object may hold part of the broken file, and the caller has to replace it.
    m_userSettingsFile = std::make_shared<ConfigFile>();
    if (platform::os::pathExists(path))
        return m_userSettingsFile->load(path);
    // No file yet is the first start: the defaults, without a word about the keys a new file lacks,
    // written to the file at exit.
    log(LogLevel::Info, "No user settings at: ", path, " yet, starting with the default settings");
    // The name is what the save at exit writes to, as no load has set it here.
    m_userSettingsFile->setName(path);
    m_userSettingsFile->setQuiet(true);
    return true;
}

// Uses the bare file name, so it looks in the working directory instead of the user folder. On
// return m_userSettingsFile is always set and named, whether it was read, missing or broken.
void QuarvelGame::readFallbackSettingsFile()
{
    if (readSettingsFile(USER_SETTINGS_FILE_NAME))
        return;
    // A broken file beside the game too: the defaults, and nothing of what ran of it.
    log(LogLevel::Error, "Could not read settings from: ", USER_SETTINGS_FILE_NAME, ", starting with the default settings");
    m_userSettingsFile = std::make_shared<ConfigFile>();
    m_userSettingsFile->setName(USER_SETTINGS_FILE_NAME);
    m_userSettingsFile->setQuiet(true);
}

void QuarvelGame::readSettings()
{
    m_gameRules = std::make_shared<ConfigFile>(GAME_RULES_FILE_NAME, ConfigFile::Warnings::Logged);
    std::string folder;
    if (getUserFolder(folder)) {
        const std::string path = folder + "/" + USER_SETTINGS_FILE_NAME;
        log(LogLevel::Info, "Reading user settings from: ", path);
        if (!readSettingsFile(path)) {
            log(LogLevel::Info, "Could not read settings from: ", path, ", falling back to default settings");
            // A fresh file: nothing of the part of the broken one that ran may come along.
            readFallbackSettingsFile();
        }
    } else {
        log(LogLevel::Error, "Could not make the user folder: ", platform::os::userFolder(),
            ", the settings and profiles cannot be saved there");
        readFallbackSettingsFile();
    }
    // Each path above leaves a settings file object, so this needs no null check.
    loadUserSettings(*m_userSettingsFile, m_userSettings);
    // The limits come from the rules file; without one the user's sensitivity stays as it was
    // loaded.
    if (platform::os::isFile(GAME_RULES_FILE_NAME))
        clampMouseSensitivity(*m_gameRules, m_userSettings);
}

bool QuarvelGame::initializeGraphicsSystem()
{
    tamsic::graphics::RenderMode mode;
    toRenderMode(m_userSettings, mode);
    if (!createGraphicsSystem(mode)) {
        log(LogLevel::Error, "QuarvelGame::initializeGraphicsSystem() - failed");
        return false;
    }
    tamsic::graphics::RenderSystem& renderSystem = *getRenderSystem();
    if (m_userSettings.m_graphicsDebugOutput)
        renderSystem.setDebugOutput(tamsic::graphics::DebugOutput::On);
    // The system was created before anything listened to its signal, so the first copy is made by
    // hand. Later mode changes repeat it through onRenderModeChanged().
    copyRenderSettings(m_userSettings, renderSystem);
    m_connections.push_back(renderSystem.renderModeChanged.connect(
        [this](const tamsic::graphics::RenderMode&) { onRenderModeChanged(); }));
    renderSystem.getDisplayResolutions(m_userSettings.m_displayResolutions);
    return true;
}

void QuarvelGame::onRenderModeChanged()
{
    log(LogLevel::Trace, "QuarvelGame::onRenderModeChanged()");
    copyRenderSettings(m_userSettings, *getRenderSystem());
}

void QuarvelGame::setMouseFeel()
{
    // Starts from the current settings, so the fields not assigned below keep their values. Needs
    // both the rules and the input system to exist.
    tamsic::media::MouseSettings mouse = getInputSystem()->getMouseSettings();
    mouse.moveScale = mouseFeel(*m_gameRules, "MouseMoveScale", 20.0f);
    mouse.acceleration = mouseFeel(*m_gameRules, "MouseMoveAcceleration", 5.0f);
    mouse.accelerationScale = mouseFeel(*m_gameRules, "MouseMoveAccelerationScale", 1.5f);
    getInputSystem()->setMouseSettings(mouse);
}

void QuarvelGame::loadFonts()
{
    tamsic::gui::GUISystem& gui = *getGUISystem();
    gui.loadFontLibrary(FONT_LIBRARY);
    gui.mapFont("$Body", "Teen", 1.0f);
    gui.mapFont("$Body_1", "AlphaFridgeMagnets ", 1.0f);
}

void QuarvelGame::loadLoadingScreen()
{
    // The movie is optional: without it the pointer stays null, and updateState() shows the menu
    // itself.
    m_loadingScreen = getGUISystem()->loadGUI(LOADING_SCREEN_MOVIE, tamsic::gui::AspectMode::Stretch);
    if (!m_loadingScreen)
        return;
    // Centres the movie on a screen measured from 0 to 1: a width of 0.8 gives a left edge of 0.1.
    m_loadingScreen->setPosition(0.5f - m_loadingScreen->getWidth() / 2.0f,
                                 0.5f - m_loadingScreen->getHeight() / 2.0f);
    // Kept hidden and stopped until the intro ends, so it does not play out unseen.
    m_loadingScreen->hide(tamsic::gui::HiddenMovie::Stops);
    m_connections.push_back(m_loadingScreen->commandSignal.connect(this, &QuarvelGame::onLoadingSequenceEvent));
}

void QuarvelGame::createContext()
{
    GameContext::Systems systems;
    systems.game = this;
    systems.renderSystem = getRenderSystem();
    systems.inputSystem = getInputSystem().get();
    systems.soundSystem = getSoundSystem().get();
    systems.musicSystem = getMusicSystem().get();
    systems.guiSystem = getGUISystem();
    systems.particleSystemEngine = getParticleSystemEngine();
    systems.resourceManager = getResourceManager();
    systems.gameRules = m_gameRules.get();
    systems.userSettingsFile = m_userSettingsFile.get();
    // A pointer to the game's own settings, so changes made through the context are what the
    // destructor saves.
    systems.userSettings = &m_userSettings;
    m_context = std::make_shared<GameContext>(systems);
    m_context->m_sharedEffectState = getResourceManager()->getShaderFolder().get(SHARED_STATE_EFFECT);
    m_context->m_cursor = std::make_shared<Cursor>(*getRenderSystem(), *getResourceManager(), *getInputSystem());
    // The popups take the context itself, so they can only be added once it exists.
    m_context->m_popupSystem = std::make_shared<PopupSystem>(*getGUISystem(), *m_context);
}

bool QuarvelGame::createStates()
{
    try {
        // The play state comes first, because the intro takes a reference to it as the state to
        // follow.
        m_playState = m_stateFactory.makePlayState(*m_context);
        m_introState = m_stateFactory.makeIntroState(*m_playState, *m_context);
        m_currentState = m_introState.get();
        m_currentState->enter();
    } catch (const tamsic::util::Exception&) {
        // An engine exception from making or entering a state becomes a failed start; other
        // exception types pass on to the caller.
        return false;
    }
    return true;
}

void QuarvelGame::update(float dt)
{
    if (getSoundSystem())
        getSoundSystem()->update(dt);
    if (getInputSystem())
        getInputSystem()->update(dt);
    // After the input system, so the cursor works from this step's input.
    if (m_context && m_context->m_cursor)
        m_context->m_cursor->update();
    updateGui(dt);
    updateState(dt);
}

void QuarvelGame::updateGui(float dt)
{
    if (getGUISystem() != nullptr)
        getGUISystem()->update(dt);
}

void QuarvelGame::preUpdate()
{
    if (m_currentState != nullptr)
        m_currentState->preUpdate();
    if (m_context && m_context->m_cursor)
        m_context->m_cursor->preUpdate();
}

void QuarvelGame::render(float elapsedSeconds, float interpolationFactor)
{
    if (m_loadingScreenActive)
        getRenderSystem()->clear(ClearBuffers::Target | ClearBuffers::Depth);
    // The state is drawn even while the loading flag holds back its updates; the movie then goes
    // over it.
    if (m_currentState != nullptr)
        m_currentState->render(elapsedSeconds, interpolationFactor);
    if (m_loadingScreen)
        m_loadingScreen->render(elapsedSeconds, nullptr, tamsic::gui::ViewportFlags::Clear,
                                tamsic::gui::RenderTiming::Immediate);
    // Last, so the cursor is drawn over everything.
    if (m_context && m_context->m_cursor)
        m_context->m_cursor->render(interpolationFactor);
}

void QuarvelGame::updateState(float dt)
{
    if (m_currentState == nullptr)
        return;
    // While the loading flag is set, the play state is already current, so next equals
    // m_currentState and the step ends below without updating it. Otherwise the state names its
    // successor: itself to stay, null to quit.
    GameState* const next = m_loadingScreenActive ? m_playState.get() : m_currentState->update(dt);
    if (next == nullptr) {
        m_currentState->exit();
        quit();
        return;
    }
    if (next == m_currentState)
        return;
    m_currentState->exit();

    // Worked out before m_currentState changes. Only the step from intro to play gets the loading
    // movie.
    const bool leavingIntro = next == m_playState.get() && m_currentState == m_introState.get();
    // Entering the play state happens within this one call, so a loading frame is put on the
    // screen first to stay there meanwhile.
    if (leavingIntro && m_loadingScreen && getRenderSystem()->canRender())
        drawLoadingFrame();

    // On failure m_currentState is left on the old state, already exited, and the game is told to
    // quit.
    if (!next->enter()) {
        log(LogLevel::Fatal, "Could not change game state!");
        quit();
        return;
    }
    if (leavingIntro) {
        if (m_loadingScreen) {
            // From here the play state stands still until the movie reports its fade or its end to
            // onLoadingSequenceEvent().
            m_loadingScreen->show();
            m_loadingScreenActive = true;
        } else {
            // Without the loading movie nothing else would ever bring the menu up.
            m_playState->showMenu();
        }
    }
    m_currentState = next;
}

void QuarvelGame::drawLoadingFrame()
{
    // Draws and presents one whole frame by itself, outside the normal render() pass. The elapsed
    // time of 0 adds nothing to the movie's clock, and hiding it again leaves the real showing to
    // updateState().
    tamsic::graphics::RenderSystem& renderSystem = *getRenderSystem();
    m_loadingScreen->show();
    renderSystem.clear(ClearBuffers::Target | ClearBuffers::Depth);
    renderSystem.beginScene();
    m_loadingScreen->render(0.0f, nullptr, tamsic::gui::ViewportFlags::Clear, tamsic::gui::RenderTiming::Immediate);
    renderSystem.endScene();
    renderSystem.present();
    m_loadingScreen->hide(tamsic::gui::HiddenMovie::Stops);
}

// Only the loading movie sends these, without an argument.
void QuarvelGame::onLoadingSequenceEvent(tamsic::gui::GUI* /*gui*/, const std::string& command,
                                         const std::string& /*argument*/)
{
    // The play state starts updating while the movie is still fading over it; the menu waits for
    // the completion command.
    if (command == LOADING_FADE_STARTED) {
        m_loadingScreenActive = false;
        return;
    }
    if (command != LOADING_COMPLETE)
        return;
    // The fade may never have been reported; the play state must not stay frozen then.
    m_loadingScreenActive = false;
    if (m_loadingScreen)
        m_loadingScreen->hide(tamsic::gui::HiddenMovie::Stops);
    if (m_playState)
        m_playState->showMenu();
}

} // namespace qv
