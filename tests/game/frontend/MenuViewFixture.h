#pragma once

#include "engine/core/TextConversion.h"
#include "engine/gui/GUI.h"
#include "game/context/GameContext.h"
#include "game/context/UserSettings.h"
#include "game/frontend/MenuView.h"
#include "game/ui/PopupSystem.h"
#include "platform/gui/MovieView.h"
#include "platform/net/NetSettings.h"
#include "platform/os/FileSystem.h"
#include "support/EngineStack.h"
#include "support/GameDataFiles.h"
#include "support/LogCapture.h"
#include "support/TempWorkspace.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace menutest {

inline constexpr float STEP = 1.0f / 60.0f;

// The movies the menus load: the menu's own, from its table, then the multiplayer menus' and the
// options screen's.
inline const std::vector<std::string> MENU_MOVIES = [] {
    std::vector<std::string> movies = qv::MenuView::moviePaths();
    movies.insert(movies.end(), {"data/gui/GameCreationMultiPlayer.gfx", "data/gui/MultiPlayerOptions.gfx",
                                 "data/gui/ServerList.gfx", "data/gui/AutoMatchMenu.gfx", "data/gui/Options.gfx"});
    return movies;
}();

inline const std::vector<std::string> MENU_SOUNDS = {
    qv::MenuView::THEME_MUSIC, qv::MenuView::MENU_MUSIC, qv::MenuView::CREDITS_MUSIC,
    "global/sfx/gui/PoisonPerilIconHover", "global/sfx/gui/SoloBrawlIconHover"};

// The engine systems the menus run on, over the headless device, sound library and movie player, in
// a workspace of the test's own with the shipped movies, texts and rules; the game context with its
// popup system over them. The menu itself is made by the test (its constructor may throw).
class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::net::setBroadcastTarget("127.255.255.255");
        for (const std::string& movie : MENU_MOVIES)
            ASSERT_TRUE(testsupport::copyGameDataFile(movie)) << movie;
        ASSERT_TRUE(testsupport::copyGameDataFile("data/gui/InfoBox.gfx"));
        ASSERT_TRUE(testsupport::copyGameDataFile("data/localization/translate_en.lang"));
        ASSERT_TRUE(platform::os::createFolder("home/Documents") || platform::os::isFolder("home/Documents"));
        ASSERT_TRUE(platform::os::createFolder(platform::os::userFolder()));

        platform::audio::ProjectDefinition project;
        project.groups = {"global/music", "global/sfx/gui"};
        for (const std::string& sound : MENU_SOUNDS)
            project.events.push_back({sound, "master", 32, 1.0f, {}});
        testsupport::EngineStack::Settings settings;
        settings.soundProject = "master/Menus.fev";
        settings.soundDefinition = project;
        settings.rulesFile = std::string(QV_SOURCE_DIR) + "/data/gameRules.cfg";
        settings.userSettingsFile = &m_userSettingsFile;
        settings.userSettings = &m_userSettings;
        m_engine = std::make_unique<testsupport::EngineStack>(settings);
        m_rules = &m_engine->rules;
        m_render = m_engine->render.get();
        m_input = m_engine->input.get();
        m_sound = m_engine->sound.get();
        m_gui = m_engine->gui.get();
        m_context = m_engine->context.get();
        m_context->m_popupSystem = std::make_shared<qv::PopupSystem>(*m_gui, *m_context);
    }

    void TearDown() override
    {
        m_menu.reset();
        m_engine.reset();
    }

    qv::MenuView& makeMenu()
    {
        m_menu = std::make_unique<qv::MenuView>(*m_context);
        return *m_menu;
    }

    static void send(tamsic::gui::GUI& movie, const std::string& command, const std::string& argument = "")
    {
        movie.getMovieView().sendCommand(command, argument);
    }

    // The arguments of every call of the method, oldest first, as the movie joined them.
    static std::vector<std::string> calls(const tamsic::gui::GUI& movie, const std::string& method)
    {
        std::vector<std::string> found;
        for (const auto& call : movie.getMovieView().methodCalls())
            if (call.method == method)
                found.push_back(call.succeeded ? join(call.arguments) : "failed");
        return found;
    }

    static std::string join(const std::vector<platform::gui::Value>& values)
    {
        std::string text;
        for (const platform::gui::Value& value : values) {
            if (!text.empty())
                text += ",";
            text += tamsic::util::wideToUtf8(tamsic::util::fromUtf16(platform::gui::valueText(value)));
        }
        return text;
    }

    tamsic::gui::GUI& infoBox() const
    {
        for (tamsic::gui::GUI* gui : m_gui->getGUIs())
            if (gui->getName().find("InfoBox") != std::string::npos)
                return *gui;
        throw std::runtime_error("no info box");
    }

    // The popup on screen after the popup system's next step; 0 for none.
    int currentPopup()
    {
        m_context->m_popupSystem->update(STEP);
        if (!m_context->m_popupSystem->isShowing())
            return 0;
        return std::stoi(tamsic::util::wideToUtf8(tamsic::util::fromUtf16(infoBox().getMovieView().getVariable("screen").value_or(u"0"))));
    }

    // Answers the popup on screen ("Ok" or "Cancel") and returns the next one, 0 for none.
    int answerPopup(const std::string& answer)
    {
        send(infoBox(), answer);
        return currentPopup();
    }

    void closeAllPopups()
    {
        while (currentPopup() != 0)
            m_context->m_popupSystem->closeCurrent();
    }

    bool isPlaying(const std::string& event) const { return m_engine->isPlaying(event); }

    testsupport::TempWorkspace m_workspace;
    testsupport::LogCapture m_log{tamsic::util::LogLevel::Trace};
    tamsic::util::ConfigFile m_userSettingsFile;
    qv::UserSettings m_userSettings;
    std::unique_ptr<testsupport::EngineStack> m_engine;
    // The stack's systems, by the names the tests use.
    tamsic::util::ConfigFile* m_rules = nullptr;
    tamsic::graphics::RenderSystem* m_render = nullptr;
    tamsic::media::InputSystem* m_input = nullptr;
    tamsic::media::SoundSystem* m_sound = nullptr;
    tamsic::gui::GUISystem* m_gui = nullptr;
    qv::GameContext* m_context = nullptr;
    std::unique_ptr<qv::MenuView> m_menu;
};

} // namespace menutest
