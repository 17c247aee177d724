/*
 * Brings the whole game from start-up to a live round without a person at the controls, for
 * benchmarks that draw real match frames. BenchGameRun acts as the movies would, sending their
 * commands in menu order, and steps the game between them until each stage shows its result. A
 * stage that never arrives ends the set-up early with live still false, so callers must check live
 * before measuring. After that, step advances the game, while frame only draws it.
 */
#pragma once

#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/gui/GUI.h"
#include "game/client/modes/BaseGameModeClient.h"
#include "game/context/GameContext.h"
#include "game/frontend/GameState.h"
#include "game/frontend/MenuView.h"
#include "game/frontend/PlayState.h"
#include "game/frontend/QuarvelGame.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"
#include "platform/gui/MovieView.h"
#include "platform/os/FileSystem.h"
#include "support/TempWorkspace.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace qvbench {

namespace fs = std::filesystem;

constexpr float STEP = tamsic::app::Application::STEP_SECONDS;

// Hands over to the play state at its first update.
class HandOver : public qv::GameState {
public:
    explicit HandOver(qv::GameState& next) : m_next(next) {}
    bool enter() override { return true; }
    void exit() override {}
    qv::GameState* update(float) override { return &m_next; }
    void preUpdate() override {}
    void render(float, float) override {}

private:
    qv::GameState& m_next;
};

// The using declarations make the base's constructor and step methods callable from outside, so a
// benchmark can drive the game without the application's loop.
class BenchGame : public qv::QuarvelGame {
public:
    using QuarvelGame::QuarvelGame;
    using QuarvelGame::preUpdate;
    using QuarvelGame::render;
    using QuarvelGame::update;

    void step()
    {
        preUpdate();
        update(STEP);
        render(STEP, 0.5f);
    }

    // One whole frame as the application draws it: the scene, then present.
    void frame()
    {
        // There is no update here, so repeated calls draw the same game state and their times can
        // be compared.
        getRenderSystem()->beginScene();
        render(STEP, 0.5f);
        getRenderSystem()->endScene();
        getRenderSystem()->present();
    }
};

// The shipped game (headless unless a display is installed), in a workspace of its own: a profile chosen and a single-player
// deathmatch hosted against five bots on 127.0.0.1, its round live.
class BenchGameRun {
public:
    static fs::path shippedData() { return fs::path(QV_SOURCE_DIR) / "data"; }

    // The game reads the data folder given: the shipped one, or another look's to compare a frame with.
    explicit BenchGameRun(const fs::path& data = shippedData())
    {
        // A symlink's relative target is resolved from the folder that holds the link, so the data
        // path should be absolute.
        fs::create_directory_symlink(data, "data");
        fs::copy_file(data / "gameRules.cfg", "gameRules.cfg");
        platform::os::createFolder("home/Documents");
        platform::os::createFolder(platform::os::userFolder());
        qv::QuarvelGame::StateFactory factory;
        factory.makePlayState = [](qv::GameContext& context) { return std::make_unique<qv::PlayState>(context); };
        // Puts HandOver in the intro's place, so no steps are spent on playing an intro.
        factory.makeIntroState = [](qv::GameState& next, qv::GameContext&) { return std::make_unique<HandOver>(next); };
        m_game = std::make_unique<BenchGame>(factory);
        if (!m_game->initialize() || !stepUntil([this] { return m_game->isLoadingScreenActive(); }))
            return;
        tamsic::util::setLogLevel(tamsic::util::LogLevel::Warning);
        // The loading screen's two signals, fade first and completion second. The spelling is part
        // of the command names and must stay as it is.
        send(*m_game->getLoadingScreen(), "LoadingSecuenseFadeStarted");
        send(*m_game->getLoadingScreen(), "LoadingSecuenseComplete");
        qv::MenuView& menu = *play().getMenuView();
        menu.getProfileMovie().invokeMethod("EnterProfileName", "%ls", std::wstring(L"Bench"));
        send(menu.getProfileMovie(), "AddProfile", "2");
        // Picks the last profile in the list, the one just added: with a single profile the
        // argument is "0,0".
        send(menu.getProfileMovie(), "ProfileChoosen", std::to_string(menu.getProfiles().size() - 1) + ",0");
        play().onStartSingleplayerGame({.type = qv::GameModeType::Deathmatch, .value = 10, .easyBots = 5});
        if (!stepUntil([this] { return lobby() != nullptr && lobby()->isVisible(); }))
            return;
        send(*lobby(), "Ready");
        // The server runs in this same process, so its view of the host player can be read
        // directly. The start command waits until the ready state has arrived there.
        if (!stepUntil([this] { return m_game->getContext()->m_gameServer->getHostPlayer()->isReady(); }))
            return;
        send(*lobby(), "StartGame");
        live = stepUntil([this] { return play().getGameMode()->isRoundLive(); });
    }
    ~BenchGameRun() { m_game.reset(); }
    BenchGameRun(const BenchGameRun&) = delete;
    BenchGameRun& operator=(const BenchGameRun&) = delete;

    void step() { m_game->step(); }
    void frame() { m_game->frame(); }
    BenchGame& game() { return *m_game; }

    bool live = false;

private:
    qv::PlayState& play() const { return *m_game->getPlayState(); }
    // Null until the play state has a mode and that mode has a lobby movie, which is why the wait
    // for the lobby tests it first. The pointer does not own the movie, so it is fetched anew for
    // each use.
    tamsic::gui::GUI* lobby() const
    {
        const qv::BaseGameModeClient* mode = play().getGameMode();
        return mode != nullptr ? mode->getLobbyMovie().get() : nullptr;
    }
    static void send(tamsic::gui::GUI& movie, const std::string& command, const std::string& argument = "")
    {
        movie.getMovieView().sendCommand(command, argument);
    }
    bool stepUntil(const std::function<bool()>& done)
    {
        // The limit turns a stalled stage into a failure instead of an endless loop: 3000 steps of
        // 16 ms are 48 s of game time. The condition is tested after each step, so at least one
        // step runs even if it already held.
        for (int i = 0; i < 3000; ++i) {
            step();
            if (done())
                return true;
        }
        return false;
    }

    // Declared before the game, so the workspace exists when the constructor starts to fill it and
    // is still there while the game shuts down.
    testsupport::TempWorkspace m_workspace;
    std::unique_ptr<BenchGame> m_game;
};

} // namespace qvbench
