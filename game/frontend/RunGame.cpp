#include "game/frontend/RunGame.h"

#include "engine/app/MessageBox.h"
#include "engine/core/Log.h"
#include "game/context/UserSettings.h"
#include "game/frontend/QuarvelGame.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/media/SoundSystem.h"
#include "game/profile/PlayerProfileFiles.h"
#include "platform/input/PadDriverScope.h"
#include "platform/os/InstanceLock.h"
#include "platform/sdlinput/SdlPads.h"

#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <optional>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

const char* const INSTANCE_LOCK_NAME = "QuarvelMutex";
const char* const CAPTION = "Quarvel";
// Names a WAV file the run writes its sound into, following game time, instead of playing it.
const char* const SOUND_FILE_VARIABLE = "QUARVEL_SOUND_FILE";

void selectSoundFile()
{
    const char* const file = std::getenv(SOUND_FILE_VARIABLE);
    if (file != nullptr && *file != '\0')
        tamsic::SoundSystem::recordToFile(file);
}

enum class PadSource { Headless, GameControllers };

platform::sdlinput::SdlPadSettings padSettings()
{
    platform::sdlinput::SdlPadSettings settings;
    settings.warn = [](const std::string& line) { log(LogLevel::Warning, line); };
    return settings;
}

// Runs the game it is given; the game object, and with it the log, outlives every report below.
int runInstance(QuarvelGame& game)
{
    try {
        if (!game.initialize()) {
            std::cerr << "Quarvel could not start; tamsic.log says why." << std::endl;
            return 1;
        }
        game.run();
        return 0;
    } catch (const std::exception& error) {
        log(LogLevel::Fatal, "Unhandled exception: ", error.what());
        tamsic::showErrorBox("There is a problem with your game. Please contact support.", CAPTION);
    } catch (...) {
        log(LogLevel::Fatal, "Unhandled unknown exception!");
        std::cerr << "Quarvel ended on an unknown error; tamsic.log holds the last steps." << std::endl;
    }
    return 1;
}

int runWith(const std::function<std::unique_ptr<QuarvelGame>()>& makeGame, PadSource pads)
{
    // Checked before the game object exists, so a running instance's log is left alone.
    const platform::os::InstanceLock lock(INSTANCE_LOCK_NAME);
    switch (lock.getState()) {
    case platform::os::InstanceLockState::Held:
        break;
    case platform::os::InstanceLockState::HeldElsewhere:
        tamsic::showErrorBox("An instance of Quarvel is already running, aborting...", CAPTION);
        return 0;
    case platform::os::InstanceLockState::Failed:
        std::cerr << "Quarvel could not make its single-instance lock"
                  << (lock.getPath().empty() ? std::string() : ": " + lock.getPath()) << std::endl;
        return 1;
    }

    // Anything an earlier instance left half-written is older than this moment.
    const std::time_t instanceStart = std::time(nullptr);
    tamsic::graphics::RenderSystem::closeWindowOnSignals();
    selectSoundFile();
    try {
        const std::unique_ptr<QuarvelGame> game = makeGame();
        // The controllers come after the game, so what they warn about reaches its log, and go
        // before it, their rumble stopped.
        std::optional<platform::sdlinput::SdlPads> controllers;
        std::optional<platform::input::PadDriverScope> controllerScope;
        if (pads == PadSource::GameControllers) {
            controllers.emplace(padSettings());
            controllerScope.emplace(*controllers);
        }
        // With the game's log open, so what goes is on record.
        removeLeftoverSaves(instanceStart, {USER_SETTINGS_FILE_NAME});
        return runInstance(*game);
    } catch (const std::exception& error) {
        std::cerr << "Quarvel could not start: " << error.what() << std::endl;
    }
    return 1;
}

} // namespace

int runGame()
{
    tamsic::SoundSystem::playOnDevice();
    return runWith([] { return std::make_unique<QuarvelGame>(); }, PadSource::GameControllers);
}

int runGame(const std::function<std::unique_ptr<QuarvelGame>()>& makeGame)
{
    return runWith(makeGame, PadSource::Headless);
}

} // namespace qv
