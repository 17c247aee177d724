#include "game/frontend/MenuView.h"

#include "MenuViewFixture.h"
#include "engine/core/Exception.h"
#include "game/frontend/OptionsView.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/PlayerProfileFiles.h"
#include "platform/gfx/Window.h"
#include "platform/gui/MovieDef.h"
#include "platform/os/FileSystem.h"
#include "support/ParsedMovie.h"
#include "support/ShippedSoundProject.h"
#include "support/StandingButtons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using menutest::MenuFixture;
using qv::MenuView;
using Screen = qv::MenuView::Screen;

class MenuViewTest : public MenuFixture {
protected:
    MenuView& makeWatchedMenu()
    {
        MenuView& menu = makeMenu();
        m_connections.push_back(menu.m_startSingleplayerGame.connect(
            [this](const qv::SinglePlayerGameSetup& s) {
                m_started.push_back({qv::toWire(s.type), s.modifiers, s.value, s.easyBots, s.mediumBots, s.hardBots});
            }));
        m_connections.push_back(
            menu.m_quitRequested.connect([this](qv::QuitTiming timing) { m_quits.push_back(timing); }));
        return menu;
    }

    // Types the name into the profile menu and sends the command.
    void typeAndSend(const std::wstring& name, const std::string& command, const std::string& argument)
    {
        m_menu->getProfileMovie().invokeMethod("EnterProfileName", "%ls", name);
        send(m_menu->getProfileMovie(), command, argument);
    }

    void addProfiles(const std::vector<std::wstring>& names)
    {
        for (const std::wstring& name : names) {
            typeAndSend(name, "AddProfile", "2");
            ASSERT_EQ(m_menu->getProfiles().back()->getName(), name);
        }
    }

    tamsic::util::ConnectionList m_connections;
    std::vector<std::vector<std::int32_t>> m_started;
    std::vector<qv::QuitTiming> m_quits;
};

// The menus' music and hover sounds are in the project the game ships, not only in the fixture's own.
TEST(MenuViewShippedSounds, TheSoundProjectHoldsEverySoundTheMenusPlay)
{
    platform::audio::ProjectDefinition project;
    ASSERT_TRUE(testsupport::readShippedSoundProject(project));
    for (const std::string& sound : menutest::MENU_SOUNDS)
        EXPECT_NE(testsupport::findSoundEvent(project, sound), nullptr) << sound;
}

TEST_F(MenuViewTest, AMissingMovieStopsTheMenu)
{
    ASSERT_TRUE(std::filesystem::remove("data/gui/Tutorial.gfx"));
    EXPECT_THROW(makeMenu(), tamsic::util::Exception);
    EXPECT_TRUE(m_log.contains(tamsic::util::LogLevel::Error, L"MenuView::loadGUIs() - Unable to load gui: data/gui/Tutorial.gfx"));
}

TEST_F(MenuViewTest, FirstShowIsTheProfileMenuAndChoosingOneGoesToTheMainMenu)
{
    MenuView& menu = makeWatchedMenu();
    EXPECT_EQ(menu.getSelectedProfileName(), L"");
    EXPECT_EQ(menu.getDefaultPlayerNames().at(2), L"Player");
    menu.show();
    EXPECT_TRUE(menu.getProfileMovie().isVisible());
    EXPECT_TRUE(isPlaying(MenuView::MENU_MUSIC));
    addProfiles({L"Ann"});
    send(menu.getProfileMovie(), "ProfileChoosen", "0,0");
    EXPECT_EQ(menu.getSelectedProfileName(), L"Ann");
    EXPECT_FALSE(menu.getProfileMovie().isVisible());
    EXPECT_TRUE(menu.getMainMenuMovie().isVisible());
    EXPECT_TRUE(menu.getLogoMovie().isVisible());
    EXPECT_EQ(calls(menu.getMainMenuMovie(), "SetProfileName").back(), "Ann");
    EXPECT_EQ(calls(menu.getLogoMovie(), "SetBuildText").back(), "1.0.0");
    EXPECT_TRUE(isPlaying(MenuView::THEME_MUSIC));
    EXPECT_FALSE(isPlaying(MenuView::MENU_MUSIC));
}

TEST_F(MenuViewTest, MainMenuCommandsLeadToTheirScreens)
{
    struct Case {
        const char* command;
        Screen screen;
        tamsic::gui::GUI& (MenuView::*movie)() const; // shown afterwards; null: none of the menu's own
        const char* music;                            // playing afterwards; null: none
        bool quits;
    };
    const Case cases[] = {
        {"Singleplayer", Screen::SingleplayerCreation, &MenuView::getSingleplayerMovie, MenuView::THEME_MUSIC, false},
        {"Tutorial", Screen::TutorialMenu, &MenuView::getTutorialMovie, MenuView::THEME_MUSIC, false},
        {"Howto", Screen::HowTo, &MenuView::getHowToMovie, MenuView::THEME_MUSIC, false},
        {"Credits", Screen::MainMenu, &MenuView::getCreditsMovie, MenuView::CREDITS_MUSIC, false},
        {"Multiplayer", Screen::MainMenu, nullptr, MenuView::THEME_MUSIC, false},
        {"Options", Screen::MainMenu, nullptr, MenuView::THEME_MUSIC, false},
        {"Quit", Screen::MainMenu, nullptr, nullptr, true},
        {"ProfileMenu", Screen::ProfileMenu, &MenuView::getProfileMovie, MenuView::MENU_MUSIC, false},
    };
    // Every button of the shipped main menu has its row here.
    const platform::gui::MovieData mainMenu =
        testsupport::parsedMovie(std::string(QV_SOURCE_DIR) + "/data/gui/MainMenu.gfx");
    for (const platform::gui::ElementDefinition& element : mainMenu.elements) {
        const std::string& sent = element.command.command;
        EXPECT_TRUE(sent.empty() || std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) {
                        return sent == c.command;
                    })) << element.id << " sends " << sent << ", which has no row here";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        m_menu.reset();
        m_quits.clear();
        MenuView& menu = makeWatchedMenu();
        menu.setScreen(Screen::MainMenu);
        menu.show();
        ASSERT_TRUE(isPlaying(MenuView::THEME_MUSIC));
        send(menu.getMainMenuMovie(), c.command);
        EXPECT_FALSE(menu.getMainMenuMovie().isVisible());
        EXPECT_EQ(menu.getCurrentScreen(), c.screen);
        if (c.movie != nullptr) {
            EXPECT_TRUE((menu.*c.movie)().isVisible());
        }
        EXPECT_EQ(menu.getMultiplayerView().getMenuMovie().isVisible(), std::string(c.command) == "Multiplayer");
        EXPECT_EQ(menu.getOptionsView().isVisible(), std::string(c.command) == "Options");
        for (const char* music : {MenuView::THEME_MUSIC, MenuView::MENU_MUSIC, MenuView::CREDITS_MUSIC})
            EXPECT_EQ(isPlaying(music), c.music != nullptr && std::string(music) == c.music) << music;
        EXPECT_EQ(m_quits, c.quits ? std::vector{qv::QuitTiming::NextUpdate} : std::vector<qv::QuitTiming>{});
    }
}

TEST_F(MenuViewTest, GamesStartWithTheirFixedSettingsAndHowToReturnsToTheMainMenu)
{
    MenuView& menu = makeWatchedMenu();
    menu.setScreen(Screen::MainMenu);
    menu.show();
    send(menu.getMainMenuMovie(), "Singleplayer");
    // The icon under the pointer: 1 is Poison Peril's, any other (a text that is no number too) Solo Brawl's.
    for (const auto& [icon, sound] : {std::pair{"1", "PoisonPeril"}, {"0", "SoloBrawl"}, {"1", "PoisonPeril"},
                                      {"x", "SoloBrawl"}, {"1", "PoisonPeril"}, {"1,0", "SoloBrawl"}}) {
        SCOPED_TRACE(icon);
        send(menu.getSingleplayerMovie(), "StartHoverSound", icon);
        for (const std::string kind : {"PoisonPeril", "SoloBrawl"})
            EXPECT_EQ(isPlaying("global/sfx/gui/" + kind + "IconHover"), kind == sound) << kind;
    }
    send(menu.getSingleplayerMovie(), "StartHoverSound", "1");
    send(menu.getSingleplayerMovie(), "HostGame", "2,1,9");
    send(menu.getTutorialMovie(), "TutorialBasics");
    send(menu.getTutorialMovie(), "TutorialAbilityEncyclopedia");
    EXPECT_EQ(m_started, (std::vector<std::vector<std::int32_t>>{{0, 0, 5, 3, 0, 0}, {3, 0, 0, 1, 0, 0}, {3, 0, 1, 1, 0, 0}}));
    EXPECT_FALSE(isPlaying(MenuView::THEME_MUSIC));
    EXPECT_FALSE(isPlaying("global/sfx/gui/PoisonPerilIconHover"));

    // The how-to pages come back as the main menu after a game, with its music.
    m_userSettings.m_mouseControllerDisabled = true;
    send(menu.getMainMenuMovie(), "Howto");
    send(menu.getHowToMovie(), "SetControls", "");
    EXPECT_EQ(calls(menu.getHowToMovie(), "SetControls").back(), "2");
    menu.show();
    EXPECT_TRUE(menu.getMainMenuMovie().isVisible());
    EXPECT_FALSE(menu.getHowToMovie().isVisible());
    EXPECT_TRUE(isPlaying(MenuView::THEME_MUSIC));
}

TEST_F(MenuViewTest, ClosingTheOptionsReturnsToTheMainMenuAndSoDoesTheNextShow)
{
    MenuView& menu = makeWatchedMenu();
    menu.setScreen(Screen::MainMenu);
    menu.show();
    send(menu.getMainMenuMovie(), "Options");
    ASSERT_TRUE(menu.getOptionsView().isVisible());
    for (tamsic::gui::GUI* gui : m_gui->getGUIs())
        if (gui->getName().find("Options.gfx") != std::string::npos)
            send(*gui, "Back");
    EXPECT_FALSE(menu.getOptionsView().isVisible());
    EXPECT_TRUE(menu.getMainMenuMovie().isVisible());
    menu.show();
    EXPECT_EQ(menu.getCurrentScreen(), Screen::MainMenu);
    EXPECT_TRUE(menu.getMainMenuMovie().isVisible());
}

TEST_F(MenuViewTest, CreditsCloseOnInputOfTheFirstPadOnly)
{
    MenuView& menu = makeWatchedMenu();
    menu.setScreen(Screen::MainMenu);
    menu.show();
    send(menu.getMainMenuMovie(), "Credits");
    m_input->padButtonUp.emit(2, 0);
    EXPECT_TRUE(menu.getCreditsMovie().isVisible());
    m_input->padButtonUp.emit(0, 0);
    EXPECT_FALSE(menu.getCreditsMovie().isVisible());
    EXPECT_TRUE(menu.getMainMenuMovie().isVisible());
    EXPECT_FALSE(isPlaying(MenuView::CREDITS_MUSIC));
    EXPECT_TRUE(isPlaying(MenuView::THEME_MUSIC));
    // Not visible: input changes nothing.
    m_input->keyUp.emit(27);
    EXPECT_TRUE(menu.getMainMenuMovie().isVisible());
}

TEST_F(MenuViewTest, ProfileNamesAreCheckedWithPopupsAndErrorLines)
{
    ASSERT_TRUE(testsupport::writeDataFile("data/localization/translate_de.lang", "ProfileMenu_Player = \"Spieler\"\n"));
    MenuView& menu = makeWatchedMenu();
    menu.show();
    addProfiles({L"Ann"});
    struct Case {
        const wchar_t* typed;
        const char* command;
        const char* argument;
        int popup; // 0: accepted
        const wchar_t* error;
    };
    const Case cases[] = {
        {L" Bea\r\n", "AddProfile", "2", 0, nullptr},
        {L"Fifteen15Letter", "AddProfile", "2", 0, nullptr},
        {L"Sixteen16Letters", "AddProfile", "2", 13, L"Cannot add profile: Sixteen16Letters. Name too long."},
        {L"C", "AddProfile", "2", 12, L"Cannot add profile: C. Name too short."},
        {L"1234", "AddProfile", "2", 14, L"Cannot add profile: 1234. No letters."},
        {L"Player", "AddProfile", "2", 26, L"Cannot add profile: Player. Name is not changed"},
        {L"Spieler", "AddProfile", "2", 26, L"Cannot add profile: Spieler. Name is not changed"},
        {L"Ann", "AddProfile", "2", 15, L"Cannot add profile: Ann. It already exists..."},
        // A control character no profile keeps is the name's fault, not the profiles' folder's.
        {L"Tab\tName", "AddProfile", "2", 29, L"Cannot add profile: Tab\\tName. Name holds a character a player name cannot have."},
        {L"Esc\x1bName", "EditProfile", "0,2,3", 29,
            L"Cannot edit profile: Esc\\x1BName. Name holds a character a player name cannot have."},
        {L"ann", "AddProfile", "2", 0, nullptr},
        {L"C", "AddProfile", "x", 12, L"Cannot add profile: C. Name too short."},
        {L"Dan", "AddProfile", "x", 0, L"Cannot add profile: Dan. Invalid country"},
        {L"Dan", "AddProfile", "0", 0, L"Cannot add profile: Dan. Invalid country"},
        {L"Bea", "EditProfile", "0,2,3", 15, L"Cannot change profile: Ann. New name already taken."},
        {L"X", "EditProfile", "0,2,3", 12, L"Cannot edit profile: X. Name too short."},
        {L"Player", "EditProfile", "0,2,3", 26, L"Cannot add profile: Player. Name is not changed"},
        {L"Ann", "EditProfile", "0,2,0", 0, L"Cannot change profile: 0. Invalid language."},
        {L"Ann", "EditProfile", "0,2,x", 0, L"Cannot change profile: 0. Invalid language."},
        {L"Ann", "EditProfile", "4,2,3", 0, L"Cannot change profile: 4. Old profile does not exist."},
        {L"Ann", "EditProfile", "0,2,3", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.argument);
        m_log.clear();
        typeAndSend(c.typed, c.command, c.argument);
        EXPECT_EQ(currentPopup(), c.popup);
        closeAllPopups();
        const std::vector<std::wstring> errors = c.error != nullptr ? std::vector<std::wstring>{c.error}
                                                                     : std::vector<std::wstring>{};
        EXPECT_EQ(m_log.at(tamsic::util::LogLevel::Error), errors);
    }
    std::vector<std::wstring> names;
    for (const auto& profile : menu.getProfiles())
        names.push_back(profile->getName());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Ann", L"Bea", L"Fifteen15Letter", L"ann"}));
    // Renaming to its own name with another language switches the game to it.
    EXPECT_EQ(menu.getProfiles()[0]->getLanguage(), 3);
    EXPECT_EQ(menu.getLanguage(), 3);
    EXPECT_EQ(m_userSettingsFile.getValue("Language", ""), "de");

    // A profile made in this run is read back by the next.
    m_menu.reset();
    EXPECT_EQ(makeMenu().getProfiles().size(), 4u);
}

// A profile whose file cannot be read is not lost without a word: the player is told once, by name,
// the file stays as it was, and the name is not offered as free.
TEST_F(MenuViewTest, AnUnreadableProfileIsToldOnceKeptAndItsNameStaysTaken)
{
    const std::filesystem::path folder = platform::os::userFolder();
    const std::string garbage = "not a profile at all";
    ASSERT_TRUE(testsupport::writeDataFile((folder / "Broken.profile").string(), garbage));
    {
        qv::PlayerProfile good(L"Good", 2);
        ASSERT_TRUE(qv::savePlayerProfile(folder.string(), good));
    }
    MenuView& menu = makeWatchedMenu();
    menu.show();
    EXPECT_EQ(menu.getUnreadableProfiles(), std::vector<std::wstring>{L"Broken"});
    ASSERT_EQ(menu.getProfiles().size(), 1u);
    EXPECT_EQ(currentPopup(), 27);
    EXPECT_EQ(infoBox().getMovieView().getVariable("argument"), std::optional<std::u16string>(u"Broken"));
    EXPECT_EQ(answerPopup("Ok"), 0);

    m_log.clear();
    typeAndSend(L"Broken", "AddProfile", "2");
    EXPECT_EQ(currentPopup(), 15);
    closeAllPopups();
    EXPECT_EQ(m_log.at(tamsic::util::LogLevel::Error), std::vector<std::wstring>{L"Cannot add profile: Broken. It already exists..."});
    typeAndSend(L"Broken", "EditProfile", "0,2,2");
    EXPECT_EQ(currentPopup(), 15);
    closeAllPopups();
    EXPECT_EQ(menu.getProfiles()[0]->getName(), L"Good");
    EXPECT_EQ(testsupport::readDataFile((folder / "Broken.profile").string()), garbage);
    EXPECT_EQ(menu.getProfiles().size(), 1u);
}

// A profile that cannot reach the disk is not taken as made: the player sees why, the log says where.
// A user folder that is merely missing is made by the first save.
TEST_F(MenuViewTest, AProfileThatCannotBeSavedIsToldAndAMissingFolderIsMade)
{
    const std::filesystem::path folder = platform::os::userFolder();
    MenuView& menu = makeWatchedMenu();
    menu.show();
    std::filesystem::remove_all(folder);
    addProfiles({L"Ann"});
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "Ann.profile"));

    std::filesystem::remove_all(folder);
    ASSERT_TRUE(testsupport::writeDataFile(folder.string(), "a file where the folder belongs"));
    m_log.clear();
    typeAndSend(L"Eve", "AddProfile", "2");
    EXPECT_EQ(currentPopup(), 28);
    closeAllPopups();
    EXPECT_EQ(m_log.at(tamsic::util::LogLevel::Error),
              (std::vector<std::wstring>{L"Could not make the folder for player profiles: " + folder.wstring(),
                                         L"Cannot add profile: Eve. It could not be saved."}));
    ASSERT_EQ(menu.getProfiles().size(), 1u);

    m_log.clear();
    typeAndSend(L"Bea", "EditProfile", "0,2,2");
    EXPECT_EQ(currentPopup(), 28);
    closeAllPopups();
    EXPECT_EQ(m_log.at(tamsic::util::LogLevel::Error).back(), L"Cannot change profile: Ann. It could not be saved.");
    EXPECT_EQ(menu.getProfiles()[0]->getName(), L"Ann");
}

TEST_F(MenuViewTest, ConfirmedRemovalKeepsTheSelectionOnItsProfile)
{
    MenuView& menu = makeWatchedMenu();
    menu.show();
    addProfiles({L"Ann", L"Bea", L"Cid"});
    send(menu.getProfileMovie(), "ProfileChoosen", "2,0");
    ASSERT_EQ(menu.getSelectedProfileName(), L"Cid");

    // Cancel keeps the profile and its file.
    send(menu.getProfileMovie(), "RemoveProfile", "0");
    ASSERT_EQ(currentPopup(), 16);
    EXPECT_EQ(answerPopup("Cancel"), 0);
    ASSERT_EQ(menu.getProfiles().size(), 3u);

    // Removing one before it moves the selection down with its profile.
    send(menu.getProfileMovie(), "RemoveProfile", "0");
    ASSERT_EQ(currentPopup(), 16);
    EXPECT_EQ(answerPopup("Ok"), 0);
    ASSERT_EQ(menu.getProfiles().size(), 2u);
    EXPECT_EQ(menu.getSelectedProfileName(), L"Cid");
    EXPECT_EQ(calls(menu.getProfileMovie(), "RemoveProfile").back(), "Ann");

    // Removing the selected one leaves none selected.
    send(menu.getProfileMovie(), "RemoveProfile", "1");
    ASSERT_EQ(currentPopup(), 16);
    EXPECT_EQ(answerPopup("Ok"), 0);
    EXPECT_EQ(menu.getSelectedProfile(), nullptr);
    EXPECT_EQ(menu.getSelectedProfileName(), L"");

    // An index that names no profile asks nothing.
    send(menu.getProfileMovie(), "RemoveProfile", "5");
    EXPECT_EQ(currentPopup(), 0);
    m_menu.reset();
    EXPECT_EQ(makeMenu().getProfiles().size(), 1u);
}

TEST_F(MenuViewTest, ChangingTheLanguageKeepsAnUntouchedDefaultName)
{
    MenuView& menu = makeWatchedMenu();
    menu.show();
    menu.getProfileMovie().invokeMethod("EnterProfileName", "%ls", std::wstring(L"Player"));
    send(menu.getProfileMovie(), "SetLanguage", "1,4,1");
    // Only English ships: Swedish has no default name of its own.
    EXPECT_EQ(calls(menu.getProfileMovie(), "ResetProfileMenu").back(), "1,4,");
    EXPECT_EQ(calls(menu.getProfileMovie(), "SetLanguage").back(), "1");
    EXPECT_EQ(m_userSettingsFile.getValue("Language", ""), "sv");
}

} // namespace

namespace {

std::u16string textOf(const tamsic::gui::GUI& movie, const std::string& name)
{
    return movie.getMovieView().getText(name).value_or(u"");
}

TEST_F(MenuViewTest, AProfilesLanguageSwitchesTheTextsOfEveryMenu)
{
    ASSERT_TRUE(testsupport::copyGameDataFile("data/localization/translate_de.lang"));
    m_gui->setTranslationFile("data/localization/translate_en.lang");
    MenuView& menu = makeWatchedMenu();
    menu.show();
    // A button for each language whose translation loads: English and German here.
    EXPECT_EQ(calls(menu.getProfileMovie(), "ShowLanguage"), (std::vector<std::string>{"2,1", "3,1"}));
    addProfiles({L"Ann"});
    EXPECT_EQ(textOf(menu.getMainMenuMovie(), "Singleplayer"), u"Single player");

    typeAndSend(L"Ann", "EditProfile", "0,2,3");
    EXPECT_EQ(menu.getProfiles()[0]->getLanguage(), 3);
    EXPECT_EQ(m_userSettingsFile.getValue("Language", ""), "de");
    EXPECT_EQ(textOf(menu.getProfileMovie(), "Title"), u"Wer spielt?");
    EXPECT_EQ(textOf(menu.getMainMenuMovie(), "Singleplayer"), u"Einzelspieler");
    // The edit panel opens again on the profile, under its name.
    EXPECT_EQ(menu.getProfileMovie().getMovieView().getVariable("typedName"), u"Ann");

    // The menu back in English; what was typed stays.
    send(menu.getProfileMovie(), "SetLanguage", "2,-1,0");
    EXPECT_EQ(textOf(menu.getMainMenuMovie(), "Singleplayer"), u"Single player");
    EXPECT_EQ(menu.getProfileMovie().getMovieView().getVariable("typedName"), u"Ann");
}

} // namespace

namespace {

// The player at the profile menu with the mouse and the keyboard, through the window.
class ProfileMenuPlayerTest : public MenuViewTest {
protected:
    void step() { m_input->update(menutest::STEP); }

    // The profile movie's element of that id; the movie's element count when it has none.
    std::size_t elementIndex(const std::string& id) const
    {
        const auto& elements = m_menu->getProfileMovie().getMovieView().definition().data().elements;
        const auto found = std::find_if(elements.begin(), elements.end(),
                                        [&](const platform::gui::ElementDefinition& element) { return element.id == id; });
        return static_cast<std::size_t>(found - elements.begin());
    }

    bool shows(const std::string& id) const
    {
        const platform::gui::MovieView& view = m_menu->getProfileMovie().getMovieView();
        const std::size_t index = elementIndex(id);
        return index < view.definition().data().elements.size() && view.isShown(index);
    }

    // A click on the element (on a list, on its first row).
    void click(const std::string& id)
    {
        platform::gui::MovieView& view = m_menu->getProfileMovie().getMovieView();
        // The player looks at what his last answer brought up before he clicks.
        testsupport::letButtonsStand(view);
        const auto& elements = view.definition().data().elements;
        const std::size_t index = elementIndex(id);
        ASSERT_LT(index, elements.size()) << id;
        const auto found = elements.begin() + static_cast<std::ptrdiff_t>(index);
        ASSERT_TRUE(view.isShown(index)) << id;
        platform::gui::Viewport viewport;
        view.getViewport(viewport);
        const platform::gui::PixelRect rect = view.layout()[index];
        const float rowHeight = found->kind == platform::gui::ElementKind::List ? 0.5f * rect.height / 7.0f : 0.0f;
        const int x = static_cast<int>(rect.centreX()) + viewport.left;
        const int y = static_cast<int>(rowHeight > 0.0f ? rect.y + rowHeight : rect.centreY()) + viewport.top;
        platform::gfx::Window& window = *m_render->getWindowHandle();
        window.injectMouseMove(x, y);
        step();
        window.injectMouseButton(0, platform::gfx::Window::Press::Down, x, y);
        window.injectMouseButton(0, platform::gfx::Window::Press::Up, x, y);
        step();
    }

    void type(const std::wstring& text)
    {
        m_render->getWindowHandle()->injectText(text);
        step();
    }

    void pressEnter()
    {
        m_render->getWindowHandle()->injectKeyDown(platform::gui::MovieView::KEY_ENTER);
        m_render->getWindowHandle()->injectKeyUp(platform::gui::MovieView::KEY_ENTER);
        step();
    }

    std::u16string typedName() const
    {
        return m_menu->getProfileMovie().getMovieView().getVariable("typedName").value_or(u"?");
    }
};

// A row of the list chooses its profile by its number and name (a name may hold commas); a choice
// without the name, or whose number is no number, is not taken.
TEST_F(ProfileMenuPlayerTest, ARowChoosesItsProfileAndAChoiceWithoutItsNameIsNotTaken)
{
    MenuView& menu = makeWatchedMenu();
    menu.show();
    addProfiles({L"Smith, Ann"});
    click("back");
    const std::pair<const char*, const wchar_t*> refused[] = {
        {"0", L"MenuView - ProfileChoosen refused its argument \"0\""},
        {"x,Smith, Ann", L"Invalid choose profile gui command: not a whole number: \"x\""},
    };
    for (const auto& [argument, error] : refused) {
        SCOPED_TRACE(argument);
        m_log.clear();
        send(menu.getProfileMovie(), "ProfileChoosen", argument);
        EXPECT_EQ(menu.getSelectedProfileIndex(), -1);
        EXPECT_TRUE(menu.getProfileMovie().isVisible());
        EXPECT_EQ(m_log.at(tamsic::util::LogLevel::Error), std::vector<std::wstring>{error});
    }
    click("profiles");
    EXPECT_EQ(menu.getSelectedProfileName(), L"Smith, Ann");
    EXPECT_TRUE(menu.getMainMenuMovie().isVisible());
}

// However the player came back to the list, New profile offers the default name again: what he types
// replaces it, as it did the first time, and never adds to a name shown before.
TEST_F(ProfileMenuPlayerTest, NewProfileStartsFromTheDefaultNameEveryTime)
{
    MenuView& menu = makeWatchedMenu();
    menu.show();
    const struct {
        const char* path;
        std::function<void()> before;
    } cases[] = {
        {"after making one", [&] {
             click("new");
             type(L"Anna Bjorn");
             pressEnter();
             ASSERT_EQ(menu.getProfiles().size(), 1u);
             EXPECT_EQ(typedName(), u"Anna Bjorn") << "the new profile's panel opens";
             click("back");
         }},
        {"after editing one", [&] {
             click("edits");
             EXPECT_EQ(typedName(), u"Anna Bjorn");
             click("back");
         }},
        {"after renaming one", [&] {
             click("edits");
             type(L"x");
             click("save");
             click("back");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::size_t before = menu.getProfiles().size();
        c.before();
        click("new");
        EXPECT_EQ(typedName(), u"Player");
        const std::wstring name = L"Zed" + std::to_wstring(before);
        type(name);
        pressEnter();
        ASSERT_EQ(currentPopup(), 0);
        EXPECT_EQ(menu.getProfiles().back()->getName(), name);
        click("back");
    }
}

// Create opens the new profile's panel saying that the profile was made; a profile's panel opened
// later with Edit says nothing of the kind.
TEST_F(ProfileMenuPlayerTest, TheNewProfilesPanelSaysThatTheProfileWasMade)
{
    MenuView& menu = makeWatchedMenu();
    menu.show();
    click("new");
    type(L"Anna Bjorn");
    click("createProfile");
    ASSERT_EQ(menu.getProfiles().size(), 1u);
    EXPECT_TRUE(shows("editName"));
    EXPECT_TRUE(shows("made"));
    EXPECT_EQ(menu.getProfileMovie().getMovieView().getText("Made"), u"Profile created.");
    click("back");
    click("edits");
    EXPECT_TRUE(shows("editName"));
    EXPECT_FALSE(shows("made"));
}

// Play on a profile's panel keeps what the player did there: a language picked or a name changed is
// the profile's from then on, on disk too, as Save makes it, and the menus speak that language. A name
// Save would refuse keeps him on the panel with Save's popup; a profile left as it was plays even where
// nothing can be written.
TEST_F(ProfileMenuPlayerTest, PlayOnAProfilesPanelKeepsWhatThePlayerDidThere)
{
    ASSERT_TRUE(testsupport::copyGameDataFile("data/localization/translate_de.lang"));
    MenuView& menu = makeWatchedMenu();
    menu.show();
    addProfiles({L"Ann"});
    const std::filesystem::path folder = platform::os::userFolder();
    const struct {
        const char* did;
        std::function<void()> onThePanel;
        const wchar_t* name; // the profile's afterwards
        std::int32_t language;
        int popup; // 0: the profile plays
        bool written;
    } cases[] = {
        {"German picked", [&] { click("profileLanguage3"); }, L"Ann", 3, 0, true},
        {"the name changed", [&] { type(L"e"); }, L"Anne", 3, 0, true},
        {"English picked and the default name typed",
         [&] {
             click("profileLanguage2");
             menu.getProfileMovie().invokeMethod("EnterProfileName", "%ls", std::wstring(L"Player"));
         },
         L"Anne", 3, 26, false},
        {"nothing changed where nothing can be written",
         [&] {
             std::filesystem::remove_all(folder);
             ASSERT_TRUE(testsupport::writeDataFile(folder.string(), "a file where the folder belongs"));
         },
         L"Anne", 3, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.did);
        menu.setScreen(Screen::ProfileMenu);
        menu.show();
        click("edits");
        c.onThePanel();
        click("play");
        EXPECT_EQ(currentPopup(), c.popup);
        closeAllPopups();
        const qv::PlayerProfile& profile = *menu.getProfiles()[0];
        EXPECT_EQ(profile.getName(), c.name);
        EXPECT_EQ(profile.getLanguage(), c.language);
        EXPECT_EQ(menu.getProfileMovie().isVisible(), c.popup != 0);
        EXPECT_EQ(menu.getMainMenuMovie().isVisible(), c.popup == 0);
        if (c.popup == 0) {
            EXPECT_EQ(menu.getSelectedProfileName(), c.name);
            EXPECT_EQ(textOf(menu.getMainMenuMovie(), "Singleplayer"), u"Einzelspieler");
            EXPECT_EQ(m_userSettingsFile.getValue("Language", ""), "de");
        }
        if (c.written) {
            std::vector<std::shared_ptr<qv::PlayerProfile>> read;
            qv::loadPlayerProfiles(folder.string(), read);
            ASSERT_EQ(read.size(), 1u);
            EXPECT_EQ(read[0]->getName(), c.name);
            EXPECT_EQ(read[0]->getLanguage(), c.language);
        }
    }
}

// The language a player picks on the list is the one he plays in: the profile he chooses next takes
// it, on disk too, and the menus and the list shown again speak it. A profile's panel opened after a pick
// speaks it and offers it; the panel's own pick is the last word. A profile chosen with nothing picked
// brings its own language, whatever the list spoke.
TEST_F(ProfileMenuPlayerTest, TheLanguagePickedOnTheListIsTheOneThePlayerPlaysIn)
{
    for (const char* const code : {"de", "fr"})
        ASSERT_TRUE(testsupport::copyGameDataFile(std::string("data/localization/translate_") + code + ".lang"));
    MenuView& menu = makeWatchedMenu();
    menu.show();
    addProfiles({L"Ann"});
    const std::string folder = platform::os::userFolder();
    const auto languageOnDisk = [&] {
        std::vector<std::shared_ptr<qv::PlayerProfile>> read;
        qv::loadPlayerProfiles(folder, read);
        return read.size() == 1 ? read[0]->getLanguage() : -1;
    };
    const auto showList = [&] {
        menu.setScreen(Screen::ProfileMenu);
        menu.show();
    };

    showList();
    click("language6");
    EXPECT_EQ(textOf(menu.getProfileMovie(), "Title"), u"Qui joue ?");
    click("profiles");
    EXPECT_EQ(menu.getSelectedProfileName(), L"Ann");
    EXPECT_EQ(textOf(menu.getMainMenuMovie(), "Singleplayer"), u"Solo");
    EXPECT_EQ(m_userSettingsFile.getValue("Language", ""), "fr");
    EXPECT_EQ(menu.getProfiles()[0]->getLanguage(), 6);
    EXPECT_EQ(languageOnDisk(), 6);
    // Written over its own file.
    EXPECT_TRUE(platform::os::isFile(folder + "/Ann.profile"));
    showList();
    EXPECT_EQ(textOf(menu.getProfileMovie(), "Title"), u"Qui joue ?");

    // German picked, then the profile's panel: in German, German offered; English picked there and played.
    click("language3");
    click("edits");
    EXPECT_EQ(textOf(menu.getProfileMovie(), "Title"), u"Wer spielt?");
    EXPECT_EQ(menu.getProfileMovie().getMovieView().getVariable("newLanguage"), u"3");
    click("profileLanguage2");
    click("play");
    EXPECT_EQ(menu.getProfiles()[0]->getLanguage(), 2);
    EXPECT_EQ(languageOnDisk(), 2);
    EXPECT_EQ(textOf(menu.getMainMenuMovie(), "Singleplayer"), u"Single player");

    // The list in French from the settings, nothing picked: Ann plays in her English.
    m_menu.reset();
    m_userSettingsFile.setValue("Language", std::string("fr"));
    MenuView& again = makeWatchedMenu();
    again.show();
    EXPECT_EQ(textOf(again.getProfileMovie(), "Title"), u"Qui joue ?");
    click("profiles");
    EXPECT_EQ(textOf(again.getMainMenuMovie(), "Singleplayer"), u"Single player");
    EXPECT_EQ(again.getProfiles()[0]->getLanguage(), 2);
}

// A language picked on the list to make a profile goes to that profile alone: a profile he chooses
// after it plays in its own language, on disk too.
TEST_F(ProfileMenuPlayerTest, TheLanguagePickedToMakeAProfileGoesToThatProfileAlone)
{
    ASSERT_TRUE(testsupport::copyGameDataFile("data/localization/translate_de.lang"));
    MenuView& menu = makeWatchedMenu();
    menu.show();
    addProfiles({L"Bob"});
    menu.setScreen(Screen::ProfileMenu);
    menu.show();
    click("language3");
    click("new");
    type(L"Ann");
    click("createProfile");
    ASSERT_EQ(menu.getProfiles().size(), 2u);
    EXPECT_EQ(menu.getProfiles()[1]->getName(), L"Ann");
    EXPECT_EQ(menu.getProfiles()[1]->getLanguage(), 3);
    click("back");
    click("profiles");
    ASSERT_EQ(menu.getSelectedProfileName(), L"Bob");
    EXPECT_EQ(menu.getProfiles()[0]->getLanguage(), 2);
    EXPECT_EQ(textOf(menu.getMainMenuMovie(), "Singleplayer"), u"Single player");
    std::vector<std::shared_ptr<qv::PlayerProfile>> read;
    qv::loadPlayerProfiles(platform::os::userFolder(), read);
    const auto bob = std::find_if(read.begin(), read.end(), [](const auto& profile) { return profile->getName() == L"Bob"; });
    ASSERT_NE(bob, read.end());
    EXPECT_EQ((*bob)->getLanguage(), 2);
}

void press(const tamsic::gui::GUI& movie, std::int32_t key)
{
    platform::gui::InputEvent event;
    event.type = platform::gui::EventType::KeyDown;
    event.keyCode = key;
    movie.getMovieView().handleEvent(event);
}

// The keys alone (and so the pad, whose directions and A are these keys) reach every part of the
// profile menu: a profile's Edit and Delete, its panel's name, language and Save, and the language row.
TEST_F(MenuViewTest, TheKeysReachEditRemovalAndTheLanguageOfAProfile)
{
    using platform::gui::MovieView;
    ASSERT_TRUE(testsupport::copyGameDataFile("data/localization/translate_de.lang"));
    MenuView& menu = makeWatchedMenu();
    menu.show();
    addProfiles({L"Ann", L"Bea"});
    send(menu.getProfileMovie(), "ProfileChoosen", "1,0");
    menu.setScreen(Screen::ProfileMenu);
    menu.show();
    const tamsic::gui::GUI& movie = menu.getProfileMovie();

    // Down onto the names, down to Bea, right onto her Delete: the popup asks.
    for (const std::int32_t key : {MovieView::KEY_DOWN, MovieView::KEY_DOWN, MovieView::KEY_RIGHT, MovieView::KEY_RIGHT,
                                   MovieView::KEY_ENTER})
        press(movie, key);
    EXPECT_EQ(currentPopup(), 16);
    EXPECT_EQ(answerPopup("Cancel"), 0);
    // Left onto her Edit: her panel, her name in its field.
    press(movie, MovieView::KEY_LEFT);
    press(movie, MovieView::KEY_ENTER);
    EXPECT_EQ(movie.getMovieView().getVariable("editIndex"), u"1");
    EXPECT_EQ(movie.getMovieView().getVariable("typedName"), u"Bea");
    // Into the panel: its name field first, then German below it, then Save.
    press(movie, MovieView::KEY_DOWN);
    press(movie, MovieView::KEY_DOWN);
    press(movie, MovieView::KEY_RIGHT);
    press(movie, MovieView::KEY_ENTER);
    EXPECT_EQ(movie.getMovieView().getVariable("newLanguage"), u"3");
    press(movie, MovieView::KEY_DOWN);
    press(movie, MovieView::KEY_DOWN);
    press(movie, MovieView::KEY_LEFT);
    press(movie, MovieView::KEY_ENTER);
    EXPECT_EQ(menu.getProfiles()[1]->getLanguage(), 3);
    EXPECT_EQ(m_userSettingsFile.getValue("Language", ""), "de");
}

} // namespace
