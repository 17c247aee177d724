#pragma once

#include "engine/app/MessageBox.h"
#include "engine/core/Exception.h"
#include "engine/graphics/RenderMode.h"
#include "game/frontend/GameState.h"
#include "game/frontend/PlayState.h"
#include "game/frontend/QuarvelGame.h"
#include "platform/audio/AudioMachine.h"
#include "platform/gfx/HeadlessMachine.h"
#include "platform/input/PadMachine.h"
#include "support/ScopedPadMachine.h"
#include "support/ScopedHeadlessMachine.h"
#include "support/ScopedAudioMachine.h"
#include "support/GameDataFiles.h"
#include "support/LogCapture.h"
#include "support/TempWorkspace.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace frontendtest {

// The files the game reads at start, copied from the project into the test's working directory.
inline void copyFrontEndData()
{
    for (const char* file : {"data/textures/error_texture.dds", "data/shaders/error_effect.fx",
                             "data/shaders/default_particle.fx", "data/shaders/dummy_shared_state.fx",
                             "data/gui/fonts_en.gfx", "data/gui/IntroLoadingScreen.gfx",
                             "data/localization/translate_en.lang", "data/sounds/master/QuarvelSoundProject.fev",
                             "data/particles/particle_materials.psm", "data/textures/world_glow_particle.dds",
                             "data/textures/puzzle_resource_particle.dds", "data/textures/missile_particle.dds",
                             "data/gui/InfoBox.gfx",
                             "data/textures/cursor_normal.dds", "data/textures/cursor_row_grab.dds",
                             "data/textures/cursor_row_release.dds", "data/textures/cursor_aim.dds"})
        ASSERT_TRUE(testsupport::copyGameDataFile(file)) << file;
    ASSERT_TRUE(testsupport::writeDataFile(
        "gameRules.cfg", testsupport::readDataFile(std::string(QV_SOURCE_DIR) + "/data/gameRules.cfg")));
}

// A state of a script: it writes what is done to it into the shared journal and answers as told.
struct Script {
    std::vector<std::string> journal;
};

template <typename Base>
class ScriptedStateOf : public Base {
public:
    template <typename... Args>
    ScriptedStateOf(Script& script, std::string name, Args&&... args)
        : Base(std::forward<Args>(args)...), m_script(script), m_name(std::move(name))
    {
    }

    ~ScriptedStateOf() override
    {
        note("destroyed");
        if (onDestroy)
            onDestroy();
    }

    bool enter() override
    {
        note("enter");
        if (onEnter)
            onEnter();
        if (throwOnEnter)
            throw tamsic::util::Exception("scripted enter failure");
        return enterResult;
    }
    void exit() override { note("exit"); }
    qv::GameState* update(float) override
    {
        note("update");
        // Every script ends: a state that would stay for ever ends the program after its last update.
        if (--updatesLeft <= 0)
            return nullptr;
        return stay ? this : next;
    }
    void preUpdate() override { note("preUpdate"); }
    void render(float, float) override { note("render"); }

    bool enterResult = true;
    bool throwOnEnter = false;
    bool stay = true;
    qv::GameState* next = nullptr;
    int updatesLeft = 20;
    std::function<void()> onEnter;
    std::function<void()> onDestroy;

private:
    void note(const std::string& what) { m_script.journal.push_back(m_name + "." + what); }

    Script& m_script;
    std::string m_name;
};

// The intro is a plain state; the play state keeps PlayState's record of the menu calls.
class ScriptedIntro : public ScriptedStateOf<qv::GameState> {
public:
    ScriptedIntro(Script& script) : ScriptedStateOf<qv::GameState>(script, "intro") {}
};

class ScriptedPlay : public ScriptedStateOf<qv::PlayState> {
public:
    ScriptedPlay(Script& script, qv::GameContext& context) : ScriptedStateOf<qv::PlayState>(script, "play", context) {}
};

// The game with its steps in reach and hooks a test can make fail.
class TestGame : public qv::QuarvelGame {
public:
    using QuarvelGame::QuarvelGame;
    using QuarvelGame::preUpdate;
    using QuarvelGame::render;
    using QuarvelGame::update;

    // One pass of the loop as the application runs it: a step, then a frame.
    void step()
    {
        preUpdate();
        update(tamsic::app::Application::STEP_SECONDS);
        render(tamsic::app::Application::STEP_SECONDS, 0.5f);
    }

    std::vector<std::string> hooks;
    std::string failingHook;
    // Called with each hook's name before it runs; may throw.
    std::function<void(const std::string&)> onHook;
    std::function<void()> afterParticleEngine;

    // Runs the main loop with a clock that moves one step per pass, until a state ends the program.
    void runScripted()
    {
        setClock([this] { return static_cast<std::uint32_t>(getPassCount()) * STEP_MILLISECONDS; });
        run();
    }

    // One pass of the main loop, its steps and its frame, once the given steps' time has passed on the
    // passes' own clock, which the loop keeps from the first such pass on.
    void passAfter(int steps)
    {
        if (!m_onPassClock) {
            setClock([this] { return m_passClock; });
            resetFrameTimer();
            m_onPassClock = true;
        }
        m_passClock += static_cast<std::uint32_t>(steps * STEP_MILLISECONDS);
        runPass();
    }

protected:
    bool createGraphicsSystem(const tamsic::graphics::RenderMode& mode) override
    {
        return hook("graphics") && QuarvelGame::createGraphicsSystem(mode);
    }
    bool createInputSystem() override { return hook("input") && QuarvelGame::createInputSystem(); }
    bool createSoundSystem(tamsic::media::SoundMode mode) override { return hook("sound") && QuarvelGame::createSoundSystem(mode); }
    bool createGUISystem() override { return hook("gui") && QuarvelGame::createGUISystem(); }
    bool createParticleSystemEngine() override
    {
        const bool made = hook("particles") && QuarvelGame::createParticleSystemEngine();
        if (made && afterParticleEngine)
            afterParticleEngine();
        return made;
    }
    bool createResourceManager() override { return hook("resources") && QuarvelGame::createResourceManager(); }

private:
    bool hook(const std::string& name)
    {
        hooks.push_back(name);
        if (onHook)
            onHook(name);
        return name != failingHook;
    }

    std::uint32_t m_passClock = 0;
    bool m_onPassClock = false;
};

class FrontEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        copyFrontEndData();
        tamsic::app::setMessageBoxSink([this](const std::string& text, const std::string& caption) {
            m_boxes.push_back(caption + ": " + text);
        });
    }

    void TearDown() override
    {
        tamsic::app::setMessageBoxSink({});
    }

    // A game whose states come from the script.
    std::unique_ptr<TestGame> makeScriptedGame()
    {
        qv::QuarvelGame::StateFactory factory;
        factory.makePlayState = [this](qv::GameContext& context) {
            auto play = std::make_unique<ScriptedPlay>(m_script, context);
            m_play = play.get();
            return play;
        };
        factory.makeIntroState = [this](qv::GameState&, qv::GameContext&) {
            auto intro = std::make_unique<ScriptedIntro>(m_script);
            intro->throwOnEnter = m_throwOnIntroEnter;
            m_intro = intro.get();
            return intro;
        };
        return std::make_unique<TestGame>(factory);
    }

    // A game with the real play state, reached through a scripted intro that passes straight on.
    std::unique_ptr<TestGame> makePlayingGame()
    {
        qv::QuarvelGame::StateFactory factory;
        factory.makePlayState = [](qv::GameContext& context) { return std::make_unique<qv::PlayState>(context); };
        factory.makeIntroState = [this](qv::GameState& next, qv::GameContext&) {
            auto intro = std::make_unique<ScriptedIntro>(m_script);
            intro->stay = false;
            intro->next = &next;
            return intro;
        };
        return std::make_unique<TestGame>(factory);
    }

    // First, so a test's game goes before the machines it ran on are set back.
    testsupport::ScopedHeadlessMachine m_headless;
    testsupport::ScopedAudioMachine m_audioMachine;
    testsupport::ScopedPadMachine m_pads;
    testsupport::TempWorkspace m_workspace;
    testsupport::LogCapture m_log{tamsic::util::LogLevel::Trace};
    std::vector<std::string> m_boxes;
    Script m_script;
    ScriptedIntro* m_intro = nullptr;
    ScriptedPlay* m_play = nullptr;
    bool m_throwOnIntroEnter = false;
};

} // namespace frontendtest
