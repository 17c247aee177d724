#pragma once

#include "FrontEndFixture.h"

#include "engine/media/SoundSystem.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "game/context/GameContext.h"
#include "platform/audio/Event.h"
#include "platform/audio/EventCategory.h"
#include "platform/audio/EventSystem.h"
#include "platform/gui/MovieView.h"

#include <memory>
#include <string>
#include <vector>

namespace frontendtest {

// A started game with the shipped menu movies, the log open down to Trace, and ways to reach a
// movie by its file, send its commands and read the sound back from the audio library.
class MenuTest : public FrontEndTest {
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        for (const char* file : {"data/gui/Options.gfx", "data/gui/PauseMenu.gfx"})
            ASSERT_TRUE(testsupport::copyGameDataFile(file)) << file;
        m_game = makeScriptedGame();
        ASSERT_TRUE(m_game->initialize());
        tamsic::util::setLogLevel(tamsic::util::LogLevel::Trace);
        m_log.clear();
    }

    void TearDown() override
    {
        m_game.reset();
        FrontEndTest::TearDown();
    }

    qv::GameContext& context() const { return *m_game->getContext(); }
    qv::UserSettings& live() const { return m_game->getUserSettings(); }

    // The one living movie loaded from that file.
    tamsic::gui::GUI* movie(const std::string& file) const
    {
        for (tamsic::gui::GUI* gui : m_game->getGUISystem()->getGUIs())
            if (gui->getName() == "data/gui/" + file)
                return gui;
        return nullptr;
    }
    platform::gui::MovieView& view(const std::string& file) const { return movie(file)->getMovieView(); }
    void send(const std::string& file, const std::string& command, const std::string& argument = "") const
    {
        view(file).sendCommand(command, argument);
    }
    // The successful calls of a method, oldest first.
    std::vector<platform::gui::MovieView::MethodCall> calls(const std::string& file, const std::string& method) const
    {
        std::vector<platform::gui::MovieView::MethodCall> found;
        for (const auto& call : view(file).methodCalls())
            if (call.method == method && call.succeeded)
                found.push_back(call);
        return found;
    }
    // The call's values as the movie shows them, joined by ", ".
    static std::string text(const platform::gui::MovieView::MethodCall& call)
    {
        std::string out;
        for (const platform::gui::Value& value : call.arguments) {
            if (!out.empty())
                out += ", ";
            for (const char16_t unit : platform::gui::valueText(value))
                out += static_cast<char>(unit);
        }
        return out;
    }

    // The category's own volume and the volume its events are heard at, after the fades ran out.
    float volume(const std::string& category) const
    {
        float value = -1.0f;
        m_game->getSoundSystem()->getCategoryVolume(category, value);
        return value;
    }
    float audible(const std::string& category) const
    {
        std::shared_ptr<platform::audio::EventCategory> node;
        m_game->getSoundSystem()->getEventSystem()->getCategory(category, node);
        return node ? node->getVolumeInTree() : -1.0f;
    }
    void finishFades() const { m_game->getSoundSystem()->update(2.0f); }
    bool playing(const std::string& event) const
    {
        for (const auto& instance : m_game->getSoundSystem()->getEventSystem()->getInstances(event))
            if (instance->isPlaying())
                return true;
        return false;
    }

    std::string userFileText() const { return testsupport::readDataFile((m_workspace.userFolder() / "userSettings.cfg").string()); }

    std::unique_ptr<TestGame> m_game;
};

} // namespace frontendtest
