#pragma once

#include "engine/media/InputSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "platform/audio/AudioMachine.h"
#include "platform/gui/InputEvent.h"
#include "platform/gui/MovieView.h"
#include "platform/os/FileSystem.h"
#include "support/MovieFiles.h"
#include "support/ScopedAudioMachine.h"
#include "support/ScopedGuiMachine.h"
#include "support/ScopedHeadlessMachine.h"
#include "support/ScopedPadMachine.h"
#include "support/TempWorkspace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace guitest {

inline const std::string CLICK = "sfx/ui/click";

// A window of the given size with the input, sound and GUI systems over it; movies are written to
// data/gui/ in a working folder of the test's own, so tests that run at once never read each other's.
class GuiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::os::createFolder("data/gui"));
        platform::audio::ProjectDefinition project;
        project.groups = {"sfx/ui"};
        project.events = {platform::audio::EventDefinition{CLICK, "master", 4, 1.0f, {"volume", "pitch"}}};
        platform::audio::AudioMachine machine;
        machine.projectFiles["data/sounds/master/Test.fev"] = project;
        m_audioMachine.use(machine);
    }

    void TearDown() override { stop(); }

    void start(std::uint32_t width = 1280, std::uint32_t height = 1024)
    {
        tamsic::graphics::RenderMode mode;
        mode.width = width;
        mode.height = height;
        m_render = std::make_unique<tamsic::graphics::RenderSystem>(mode);
        m_input = std::make_unique<tamsic::media::InputSystem>(*m_render);
        m_sound = std::make_unique<tamsic::media::SoundSystem>("data/sounds/", tamsic::media::SoundMode::Enabled);
        ASSERT_TRUE(m_sound->loadProject("master/Test.fev"));
        m_guiSystem = std::make_unique<tamsic::gui::GUISystem>(*m_render, m_input.get(), m_sound.get());
    }

    // Releases the systems in the application's order: input, GUI, sound, render system.
    void stop()
    {
        m_input.reset();
        m_guiSystem.reset();
        m_sound.reset();
        m_render.reset();
    }

    std::unique_ptr<tamsic::gui::GUI> load(const std::string& name, const testsupport::MovieSource& source,
                                           tamsic::gui::AspectMode aspect = tamsic::gui::AspectMode::Stretch)
    {
        testsupport::writeMovie("data/gui/" + name, source);
        return m_guiSystem->loadGUI("data/gui/" + name, aspect);
    }

    // Before the systems, so they go first.
    testsupport::ScopedHeadlessMachine m_headless;
    testsupport::ScopedGuiMachine m_guiMachine;
    testsupport::ScopedAudioMachine m_audioMachine;
    testsupport::ScopedPadMachine m_pads;
    testsupport::TempWorkspace m_workspace;
    std::unique_ptr<tamsic::graphics::RenderSystem> m_render;
    std::unique_ptr<tamsic::media::InputSystem> m_input;
    std::unique_ptr<tamsic::media::SoundSystem> m_sound;
    std::unique_ptr<tamsic::gui::GUISystem> m_guiSystem;
};

} // namespace guitest
