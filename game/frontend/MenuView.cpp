/*
 * Runs the menus from a table of movies that says what to load, where to place it and which method
 * answers its commands; loading, hiding and drawing all walk that table. A movie's command reaches
 * its handler, which swaps one screen for another or emits a signal to start a game or quit.
 * m_screen remembers which screen show() brings back, and show() hides everything before it picks
 * one. The multiplayer and options views are separate objects, hidden and drawn along with the
 * table's movies. The constructor loads the movies before anything else in its body, since later
 * code uses them unchecked.
 */
#include "game/frontend/MenuView.h"

#include "engine/media/InputSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "game/context/GameContext.h"
#include "game/context/Language.h"
#include "game/context/UserSettings.h"
#include "game/frontend/MenuText.h"
#include "game/frontend/OptionsView.h"
#include "game/frontend/PopupNumber.h"
#include "game/frontend/Version.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/PlayerProfileFiles.h"
#include "game/ui/PopupSystem.h"
#include "platform/os/FileSystem.h"

namespace qv {

using tamsic::gui::GUI;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

const char* const POISON_PERIL_HOVER = "global/sfx/gui/PoisonPerilIconHover";
const char* const SOLO_BRAWL_HOVER = "global/sfx/gui/SoloBrawlIconHover";

} // namespace

// The multiplayer view is handed this menu before the constructor's body runs, when no movie is
// loaded yet, so its own constructor must not reach for one.
MenuView::MenuView(GameContext& context) : m_multiplayerView(context, *this), m_context(&context)
{
    // A single missing movie makes the whole menu fail. Past this point every movie pointer of the
    // table is set, which is why the other methods dereference them without a test.
    if (!loadGUIs())
        throw tamsic::util::Exception("MenuView::MenuView() - Unable to load guis, see log for errors!");
    const std::string code = context.m_userSettingsFile != nullptr
                                 ? context.m_userSettingsFile->getValue("Language", DEFAULT_LANGUAGE_CODE)
                                 : std::string(DEFAULT_LANGUAGE_CODE);
    m_language = languageCodeToIndex(code);
    m_optionsView = std::make_shared<OptionsView>(context, OptionsView::Place::MainMenu);
    // The options view does not know what lies behind it; its closing signal is what brings the
    // main menu back.
    m_commandConnections.push_back(m_optionsView->m_closed.connect([this] { showMainMenu(); }));
    if (tamsic::media::InputSystem* input = context.m_inputSystem) {
        m_inputConnections.push_back(input->mouseButtonDown.connect(this, &MenuView::onCreditsMouseDown));
        m_inputConnections.push_back(input->keyUp.connect(this, &MenuView::onCreditsKeyUp));
        m_inputConnections.push_back(input->padButtonUp.connect(this, &MenuView::onCreditsPadButtonUp));
    }
    m_multiplayerView.setAutoMatchState(MultiplayerView::AutoMatchState::Idle);
    loadPlayerProfiles(m_profiles, &m_unreadableProfiles);
    // The player is told once of each profile he will not find; its file stays for him to look at.
    if (m_context->m_popupSystem)
        for (const std::wstring& name : m_unreadableProfiles)
            m_context->m_popupSystem->show(POPUP_PROFILE_UNREADABLE, {}, name);
    // Fills the map that refreshProfileMenu reads for its language buttons, so it must run before
    // the profile menu is first shown.
    loadDefaultPlayerNames();
}

MenuView::~MenuView()
{
    m_menuSound.stop();
    m_menuMusic.stop();
    m_creditsMusic.stop();
    // The connections are dropped while all members are still alive, so no input or movie command
    // can reach a menu that is half destroyed.
    m_inputConnections.clear();
    m_commandConnections.clear();
}

// Loads one movie and connects its commands to the handler, if it has one. A missing GUI system
// counts as a failed load: the path is logged and null returned, which loadGUIs turns into its own
// failure.
std::shared_ptr<GUI> MenuView::loadMovie(const std::string& path, Handler handler)
{
    std::shared_ptr<GUI> movie;
    if (m_context->m_guiSystem != nullptr)
        movie = m_context->m_guiSystem->loadGUI(path, tamsic::gui::AspectMode::Stretch);
    if (!movie) {
        log(LogLevel::Error, "MenuView::loadGUIs() - Unable to load gui: ", path);
        return nullptr;
    }
    if (handler != nullptr)
        m_commandConnections.push_back(movie->commandSignal.connect(this, handler));
    return movie;
}

// The logo stands under the main menu, which is drawn after it.
const std::vector<MenuView::MenuMovie>& MenuView::menuMovies()
{
    // The order of the rows is the order of drawing. A new row is loaded, hidden and drawn with no
    // further code, but it needs a handler or another method to show it.
    static const std::vector<MenuMovie> movies = {
        {&MenuView::m_logoMovie, "data/gui/MainMenuLogo.gfx", nullptr, Placement::WholeScreen, Frames::Play},
        {&MenuView::m_mainMenuMovie, "data/gui/MainMenu.gfx", &MenuView::onMainMenuCommand, Placement::BottomLeft},
        {&MenuView::m_howToMovie, "data/gui/HowTo.gfx", &MenuView::onHowToCommand},
        {&MenuView::m_profileMovie, "data/gui/ProfileMenu.gfx", &MenuView::onProfileMenuCommand,
         Placement::WholeScreen, Frames::Pause, "<>$"},
        {&MenuView::m_singleplayerMovie, "data/gui/GameCreationSinglePlayer.gfx", &MenuView::onSingleplayerMenuCommand},
        {&MenuView::m_tutorialMovie, "data/gui/Tutorial.gfx", &MenuView::onTutorialMenuCommand},
        {&MenuView::m_creditsMovie, "data/gui/Credits.gfx", &MenuView::onCreditsCommand},
    };
    return movies;
}

std::vector<std::string> MenuView::moviePaths()
{
    std::vector<std::string> paths;
    // Reads the table alone, so the paths can be listed without any movie being loaded.
    for (const MenuMovie& row : menuMovies())
        paths.emplace_back(row.path);
    return paths;
}

// Stops at the first movie that fails, leaving the pointers of the later rows unset; the
// constructor throws in that case.
bool MenuView::loadGUIs()
{
    for (const MenuMovie& row : menuMovies()) {
        std::shared_ptr<GUI>& movie = this->*row.movie;
        movie = loadMovie(row.path, row.handler);
        if (!movie)
            return false;
        // A movie at the bottom left keeps its own size and is moved so that its lower edge meets
        // 1.0: a height of 0.4 gives y = 0.6. The others are stretched over the whole screen.
        if (row.placement == Placement::BottomLeft)
            movie->setPosition(0.0f, 1.0f - movie->getHeight());
        else
            movie->setSize(1.0f, 1.0f);
        if (row.frames == Frames::Pause)
            movie->pause();
        // Each movie starts out hidden, and show() or a command handler brings up the one that is
        // wanted.
        movie->hide(tamsic::gui::HiddenMovie::Stops);
        if (!row.blockedCharacters.empty())
            movie->blockCharacters(row.blockedCharacters);
    }
    return true;
}

void MenuView::loadDefaultPlayerNames()
{
    // Language indexes run from 1 to LANGUAGE_COUNT inclusive; 0 stands for no language.
    for (std::int32_t index = 1; index <= LANGUAGE_COUNT; ++index) {
        // Only the languages that ship have a file; the others have no default name.
        const std::string path = translationFilePath(languageIndexToCode(index));
        tamsic::util::ConfigFile translation;
        // A translation that loads but lacks the name still gets an entry, with the key itself as
        // the name, so its language keeps its button in the profile menu.
        if (platform::os::isFile(path) && translation.load(path))
            m_defaultPlayerNames[index] =
                translation.getValue<std::wstring>(DEFAULT_NAME_KEY, tamsic::util::toWide(DEFAULT_NAME_KEY));
    }
}

// Stores the language's code under "Language" in the user settings file object and points the GUI
// system at that language's translation. Either part is skipped when its object is missing.
void MenuView::setLanguage(std::int32_t index)
{
    const std::string code = languageIndexToCode(index);
    if (m_context->m_userSettingsFile != nullptr)
        m_context->m_userSettingsFile->setValue("Language", code);
    if (m_context->m_guiSystem != nullptr)
        m_context->m_guiSystem->setTranslationFile(translationFilePath(code));
}

void MenuView::refreshProfileMenu(std::int32_t index)
{
    // The translation is switched before the movie is rewound and filled. After the rewind
    // everything the menu shows is sent again: the language, its buttons and one row for each
    // profile.
    m_language = index;
    setLanguage(index);
    m_profileMovie->restart();
    m_profileMovie->invokeMethod("SetLanguage", "%d", index);
    // A button for each language the player can switch to: those whose translation loads.
    for (const auto& entry : m_defaultPlayerNames)
        m_profileMovie->invokeMethod("ShowLanguage", "%d, %d", entry.first, 1);
    for (const auto& profile : m_profiles)
        addProfileRow(*profile);
}

void MenuView::updateProfileTexts()
{
    // Both movies are rewound before their texts are set, so the texts go to the restarted movie.
    // With no profile selected the name sent is empty.
    m_mainMenuMovie->restart();
    m_mainMenuMovie->invokeMethod("SetProfileName", "%ls", getSelectedProfileName());
    m_logoMovie->restart();
    m_logoMovie->invokeMethod("SetBuildText", "%ls", getVersionString());
}

void MenuView::showMainMenu()
{
    updateProfileTexts();
    m_mainMenuMovie->show();
    m_logoMovie->show();
}

void MenuView::showRestarted(GUI& gui)
{
    gui.restart();
    gui.show();
}

void MenuView::hideAll()
{
    m_multiplayerView.hide();
    for (const MenuMovie& row : menuMovies())
        (this->*row.movie)->hide(tamsic::gui::HiddenMovie::Stops);
    m_optionsView->hide();
}

void MenuView::show()
{
    // Starting from a blank screen lets the cases below show their own movie without knowing which
    // one was up before.
    hideAll();
    bool mainMenu = false;
    switch (m_screen) {
    case Screen::ProfileMenu:
        // Forgets an earlier pick; 0 is outside the language indexes, which start at 1.
        m_pickedLanguage = 0;
        refreshProfileMenu(m_language);
        m_profileMovie->show();
        break;
    case Screen::SingleplayerCreation:
        m_singleplayerMovie->show();
        break;
    case Screen::MultiplayerHost:
        m_multiplayerView.showHostGameScreen();
        break;
    case Screen::ServerList:
        m_multiplayerView.showServerList();
        break;
    case Screen::MultiplayerMenu:
        m_multiplayerView.showMultiplayerMenu();
        break;
    case Screen::TutorialMenu:
        showRestarted(*m_tutorialMovie);
        break;
    // Screens without a case of their own, such as HowTo, come back as the main menu.
    default:
        mainMenu = true;
        showMainMenu();
        break;
    }
    // The theme belongs to the main menu alone; each other screen shown from here gets the menu
    // music. The music starts anew at every show().
    playMusic(m_menuMusic, mainMenu ? THEME_MUSIC : MENU_MUSIC);
}

void MenuView::playMusic(tamsic::media::SoundEvent& handle, const std::string& path)
{
    handle.stop();
    // The handle is emptied before the lookup, so a path that is not found leaves silence and no
    // trace of the old event.
    handle = tamsic::media::SoundEvent();
    if (m_context->m_soundSystem != nullptr && m_context->m_soundSystem->getEvent(path, handle) && !handle.isEmpty())
        handle.start();
}

void MenuView::update(float dt) { m_multiplayerView.update(dt); }

void MenuView::render(float alpha)
{
    m_multiplayerView.render(alpha);
    using tamsic::gui::RenderTiming;
    using tamsic::gui::ViewportFlags;
    // Queued in table order between the multiplayer view and the options view, which is drawn
    // last.
    for (const MenuMovie& row : menuMovies())
        (this->*row.movie)->render(alpha, nullptr, ViewportFlags::Clear, RenderTiming::Queued);
    m_optionsView->render(alpha);
}

void MenuView::stopMusic() { m_menuMusic.stop(); }

std::shared_ptr<PlayerProfile> MenuView::getSelectedProfile() const
{
    // The index is tested before the cast, which would turn a negative one into a huge position.
    // Callers must expect null when no profile is selected.
    if (!isProfileIndex(m_selectedProfile))
        return nullptr;
    return m_profiles[static_cast<std::size_t>(m_selectedProfile)];
}

std::wstring MenuView::getSelectedProfileName() const
{
    const std::shared_ptr<PlayerProfile> profile = getSelectedProfile();
    return profile ? profile->getName() : std::wstring();
}

void MenuView::resetAfterGame() { m_multiplayerView.setAutoMatchState(MultiplayerView::AutoMatchState::Idle); }

void MenuView::hideMainMenu()
{
    m_logoMovie->hide(tamsic::gui::HiddenMovie::Stops);
    m_mainMenuMovie->hide(tamsic::gui::HiddenMovie::Stops);
}

void MenuView::onMainMenuCommand(GUI*, const std::string& command, const std::string&)
{
    if (command == "Singleplayer") {
        hideMainMenu();
        showRestarted(*m_singleplayerMovie);
        m_screen = Screen::SingleplayerCreation;
    } else if (command == "Multiplayer") {
        hideMainMenu();
        m_multiplayerView.showMultiplayerMenu();
    } else if (command == "Tutorial") {
        hideMainMenu();
        showRestarted(*m_tutorialMovie);
        m_screen = Screen::TutorialMenu;
    } else if (command == "Howto") {
        hideMainMenu();
        showRestarted(*m_howToMovie);
        m_screen = Screen::HowTo;
    } else if (command == "Options") {
        hideMainMenu();
        m_optionsView->show();
        // The options have no screen value of their own, so a show() while they are open returns
        // to the main menu.
        m_screen = Screen::MainMenu;
    } else if (command == "Credits") {
        // The credits play on a handle of their own, so the menu music has to be stopped by itself
        // first.
        stopMusic();
        hideMainMenu();
        showRestarted(*m_creditsMovie);
        playMusic(m_creditsMusic, CREDITS_MUSIC);
    } else if (command == "Quit") {
        hideMainMenu();
        stopMusic();
        m_quitRequested.emit(QuitTiming::NextUpdate);
    } else if (command == "FadeMainMenuLogo") {
        m_logoMovie->invokeMethod("FadeMainMenuLogo", "");
    } else if (command == "ProfileMenu") {
        // Back to the first screen, where another profile can be chosen.
        hideMainMenu();
        // Must be set before show(), which picks the screen from it.
        m_screen = Screen::ProfileMenu;
        show();
    }
}

const ScreenCommands<MenuView>& MenuView::singleplayerCommands()
{
    using Call = ScreenCommands<MenuView>::Call;
    // The game mode's icon under the pointer: 1 is Poison Peril's, any other (or a text that is no
    // number) Solo Brawl's.
    static const ScreenCommands<MenuView> commands(
        "MenuView", {{.name = "StartHoverSound",
                      .fields = {CommandArguments::Field::whole().orElse(-1)},
                      .handler = [](MenuView& menu, const Call& call) { menu.playHoverSound(call.values.whole(0)); }}});
    return commands;
}

void MenuView::onSingleplayerMenuCommand(GUI* gui, const std::string& command, const std::string& argument)
{
    // Commands that read an argument are tried in the table first; those it does not take are
    // compared by name below.
    if (singleplayerCommands().run(*this, gui, command, argument))
        return;
    if (command == "Back") {
        m_singleplayerMovie->hide(tamsic::gui::HiddenMovie::Stops);
        showMainMenu();
    } else if (command == "StopHoverSound") {
        m_menuSound.stop();
    } else if (command == "HostGame") {
        stopMusic();
        m_startSingleplayerGame.emit({.type = GameModeType::Deathmatch, .value = 5, .easyBots = 3});
        m_menuSound.stop();
    }
}

void MenuView::playHoverSound(std::int32_t icon)
{
    m_menuSound.stop();
    // Emptied for the same reason as in playMusic: moving from one icon to the other must not
    // leave the first sound in the handle when the lookup fails.
    m_menuSound = tamsic::media::SoundEvent();
    if (m_context->m_soundSystem != nullptr
        && m_context->m_soundSystem->getEvent(icon == 1 ? POISON_PERIL_HOVER : SOLO_BRAWL_HOVER, m_menuSound))
        m_menuSound.start();
}

void MenuView::onTutorialMenuCommand(GUI*, const std::string& command, const std::string&)
{
    if (command == "Back") {
        m_tutorialMovie->hide(tamsic::gui::HiddenMovie::Stops);
        showMainMenu();
    } else if (command == "TutorialBasics" || command == "TutorialAbilityEncyclopedia") {
        stopMusic();
        m_tutorialMovie->hide(tamsic::gui::HiddenMovie::Stops);
        // Both tutorials start the same kind of game and differ only in the value: 0 for
        // "TutorialBasics", 1 for "TutorialAbilityEncyclopedia".
        m_startSingleplayerGame.emit(
            {.type = GameModeType::Tutorial, .value = command == "TutorialBasics" ? 0 : 1, .easyBots = 1});
    }
}

const ScreenCommands<MenuView>& MenuView::howToCommands()
{
    using Call = ScreenCommands<MenuView>::Call;
    // The argument ends the name of the movie's method that shows the controls.
    static const ScreenCommands<MenuView> commands(
        "MenuView", {{.name = "SetControls",
                      .fields = {CommandArguments::Field::rest()},
                      .handler = [](MenuView& menu, const Call& call) { menu.showControls(call.values.text(0)); }}});
    return commands;
}

void MenuView::onHowToCommand(GUI* gui, const std::string& command, const std::string& argument)
{
    if (howToCommands().run(*this, gui, command, argument))
        return;
    if (command == "Back") {
        m_menuSound.stop();
        m_howToMovie->hide(tamsic::gui::HiddenMovie::Stops);
        showMainMenu();
    }
}

// The scheme sent to the movie is 2 with the mouse controller disabled, 1 with flipped buttons and
// 0 otherwise or without settings. A disabled mouse controller outranks flipped buttons, so both
// together give 2.
void MenuView::showControls(const std::string& methodEnd)
{
    std::int32_t scheme = 0;
    if (const UserSettings* settings = m_context->m_userSettings) {
        if (settings->m_mouseControllerDisabled)
            scheme = 2;
        else if (settings->m_flippedMouseButtons)
            scheme = 1;
    }
    // The command's argument completes the method's name: an argument of "Pad" would call
    // "SetControlsPad".
    m_howToMovie->invokeMethod("SetControls" + methodEnd, "%d", scheme);
}

void MenuView::onCreditsCommand(GUI*, const std::string& command, const std::string&)
{
    if (command != "Back")
        return;
    m_creditsMovie->hide(tamsic::gui::HiddenMovie::Stops);
    playMusic(m_menuMusic, THEME_MUSIC);
    showMainMenu();
}

void MenuView::closeCredits()
{
    // The input signals stay connected for the menu's whole life, so clicks and keys on other
    // screens arrive here too. Without this test each of them would restart the theme and bring up
    // the main menu.
    if (!m_creditsMovie->isVisible())
        return;
    m_creditsMovie->hide(tamsic::gui::HiddenMovie::Stops);
    m_creditsMusic.stop();
    playMusic(m_menuMusic, THEME_MUSIC);
    showMainMenu();
}

void MenuView::onCreditsMouseDown(int, int, int, float, float) { closeCredits(); }

void MenuView::onCreditsKeyUp(int) { closeCredits(); }

void MenuView::onCreditsPadButtonUp(int pad, int)
{
    // Only the first pad, numbered 0, closes the credits, as only it skips the intro.
    if (pad == 0)
        closeCredits();
}

} // namespace qv
