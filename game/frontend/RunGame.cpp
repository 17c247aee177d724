#include "game/frontend/RunGame.h"

#include "engine/app/MessageBox.h"
#include "engine/core/Log.h"
#include "game/frontend/QuarvelGame.h"
#include "game/profile/PlayerProfileFiles.h"
#include "platform/gfx/CloseSignals.h"
#include "platform/os/InstanceLock.h"

#include <ctime>
#include <exception>
#include <iostream>

namespace qv {

using tamsic::util::log;
using tamsic::util::LOG_FATAL;

namespace {

const char* const INSTANCE_LOCK_NAME = "QuarvelMutex";
const char* const CAPTION = "Quarvel";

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
        log(LOG_FATAL, "Unhandled exception: ", error.what());
        tamsic::showErrorBox("There is a problem with your game. Please contact support.", CAPTION);
    } catch (...) {
        log(LOG_FATAL, "Unhandled unknown exception!");
        std::cerr << "Quarvel ended on an unknown error; tamsic.log holds the last steps." << std::endl;
    }
    return 1;
}

} // namespace

int runGame()
{
    return runGame([] { return std::make_unique<QuarvelGame>(); });
}

int runGame(const std::function<std::unique_ptr<QuarvelGame>()>& makeGame)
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
    platform::gfx::installCloseSignalHandlers();
    try {
        const std::unique_ptr<QuarvelGame> game = makeGame();
        // With the game's log open, so what goes is on record.
        removeLeftoverProfileSaves(instanceStart);
        return runInstance(*game);
    } catch (const std::exception& error) {
        std::cerr << "Quarvel could not start: " << error.what() << std::endl;
    }
    return 1;
}

} // namespace qv
