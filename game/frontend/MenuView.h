#pragma once

#include "engine/media/SoundEvent.h"
#include "engine/core/Connection.h"
#include "engine/core/Signal.h"
#include "game/frontend/MultiplayerView.h"
#include "game/frontend/SinglePlayerGameSetup.h"
#include "game/ui/ScreenCommands.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::gui {
class GUI;
}

namespace qv {

class GameContext;
class OptionsView;
class PlayerProfile;

// When a requested quit ends the run: at the play state's next update, or after its quit delay.
enum class QuitTiming : std::uint8_t { NextUpdate, AfterDelay };

// The menus the player sees between games: the logo and main menu, the profile menu, single-player
// game creation, the tutorial menu, the how-to pages and the credits, with the multiplayer menus it
// owns and the menu music. The player's choices reach the play state through three signals.
class MenuView {
public:
    // The screen show() brings back after a game or at start.
    enum class Screen : std::int32_t {
        ProfileMenu = 0,
        MainMenu = 1,
        SingleplayerCreation = 2,
        MultiplayerHost = 3,
        ServerList = 4,
        MultiplayerMenu = 5,
        TutorialMenu = 6,
        HowTo = 7
    };

    static constexpr const char* THEME_MUSIC = "global/music/ThemeMusic";
    static constexpr const char* MENU_MUSIC = "global/music/MenuMusic";
    static constexpr const char* CREDITS_MUSIC = "global/music/Credits";
    static constexpr const char* DEFAULT_NAME_KEY = "ProfileMenu_Player";

    // Throws tamsic::util::Exception when a movie or the session finder cannot be made.
    explicit MenuView(GameContext& context);
    ~MenuView();
    MenuView(const MenuView&) = delete;
    MenuView& operator=(const MenuView&) = delete;

    tamsic::util::Signal<const SinglePlayerGameSetup&> m_startSingleplayerGame;
    tamsic::util::Signal<> m_menuRequested;
    tamsic::util::Signal<QuitTiming> m_quitRequested;

    void show();
    void hideAll();
    void update(float dt);
    void render(float alpha);
    void stopMusic();
    Screen getCurrentScreen() const { return m_screen; }
    void setScreen(Screen screen) { m_screen = screen; }
    std::shared_ptr<PlayerProfile> getSelectedProfile() const;
    std::wstring getSelectedProfileName() const;
    void resetAfterGame();

    // Restarts the main menu and the logo with their texts and shows them.
    void showMainMenu();
    void updateProfileTexts();
    void setLanguage(std::int32_t index);
    void refreshProfileMenu(std::int32_t index);

    MultiplayerView& getMultiplayerView() { return m_multiplayerView; }
    const std::vector<std::shared_ptr<PlayerProfile>>& getProfiles() const { return m_profiles; }
    // The profiles whose files are there but could not be read: their names stay taken.
    const std::vector<std::wstring>& getUnreadableProfiles() const { return m_unreadableProfiles; }
    std::int32_t getSelectedProfileIndex() const { return m_selectedProfile; }
    std::int32_t getLanguage() const { return m_language; }
    const std::map<std::int32_t, std::wstring>& getDefaultPlayerNames() const { return m_defaultPlayerNames; }

    tamsic::gui::GUI& getLogoMovie() const { return *m_logoMovie; }
    tamsic::gui::GUI& getMainMenuMovie() const { return *m_mainMenuMovie; }
    tamsic::gui::GUI& getHowToMovie() const { return *m_howToMovie; }
    tamsic::gui::GUI& getProfileMovie() const { return *m_profileMovie; }
    tamsic::gui::GUI& getSingleplayerMovie() const { return *m_singleplayerMovie; }
    tamsic::gui::GUI& getTutorialMovie() const { return *m_tutorialMovie; }
    tamsic::gui::GUI& getCreditsMovie() const { return *m_creditsMovie; }
    OptionsView& getOptionsView() const { return *m_optionsView; }

    // The files of the menus' own movies, in the order they are loaded.
    static std::vector<std::string> moviePaths();

    // The profile menu's commands that read an argument: the profiles' numbers and languages.
    static const ScreenCommands<MenuView>& profileCommands();
    // The single-player menu's: the game-mode icon the pointer is on.
    static const ScreenCommands<MenuView>& singleplayerCommands();
    // The how-to pages': the controls' scheme shown.
    static const ScreenCommands<MenuView>& howToCommands();

private:
    using Handler = void (MenuView::*)(tamsic::gui::GUI*, const std::string&, const std::string&);

    // One movie of the menus: its handle, its file, the handler of its commands (null: it sends none
    // the menu takes), where it stands (over the whole screen, or at its own size in the bottom left
    // corner), whether its frames play while it is hidden, and the characters it never gets typed.
    enum class Placement : std::uint8_t { WholeScreen, BottomLeft };
    enum class Frames : std::uint8_t { Pause, Play };
    struct MenuMovie {
        std::shared_ptr<tamsic::gui::GUI> MenuView::*movie;
        const char* path;
        Handler handler;
        Placement placement = Placement::WholeScreen;
        Frames frames = Frames::Pause;
        std::string blockedCharacters = {};
    };
    // The menus' movies, loaded, hidden and drawn in this order, the options screen drawn over them.
    static const std::vector<MenuMovie>& menuMovies();

    [[nodiscard]] bool loadGUIs();
    std::shared_ptr<tamsic::gui::GUI> loadMovie(const std::string& path, Handler handler);
    void loadDefaultPlayerNames();
    void playMusic(tamsic::media::SoundEvent& handle, const std::string& path);

    void onMainMenuCommand(tamsic::gui::GUI* gui, const std::string& command, const std::string& argument);
    void onHowToCommand(tamsic::gui::GUI* gui, const std::string& command, const std::string& argument);
    void onSingleplayerMenuCommand(tamsic::gui::GUI* gui, const std::string& command, const std::string& argument);
    void onTutorialMenuCommand(tamsic::gui::GUI* gui, const std::string& command, const std::string& argument);
    void onCreditsCommand(tamsic::gui::GUI* gui, const std::string& command, const std::string& argument);
    void playHoverSound(std::int32_t icon);
    // The how-to pages' controls: the method whose name is "SetControls" and the given end, called
    // with the scheme the settings name (0 the mouse, 1 the mouse with its buttons flipped, 2 the pad).
    void showControls(const std::string& methodEnd);
    void hideMainMenu();
    void showRestarted(tamsic::gui::GUI& gui);
    void closeCredits();
    void onCreditsMouseDown(int button, int x, int y, float nx, float ny);
    void onCreditsKeyUp(int key);
    void onCreditsPadButtonUp(int pad, int button);

    // The profile menu.
    void onProfileMenuCommand(tamsic::gui::GUI* gui, const std::string& command, const std::string& argument);
    // The movie that sent a profile command, where the typed name is asked for.
    tamsic::gui::GUI& profileSender(const ScreenCommands<MenuView>::Call& call) const;
    // What a profile's panel sends with Save and Play: the profile and the language picked (the menu's
    // language the panel also sends is not read: the profile knows its own).
    struct ProfileEdit {
        std::int32_t index = -1;
        std::int32_t newLanguage = 0;
    };
    static ProfileEdit readProfileEdit(const CommandArguments::Values& values);
    void selectProfile(std::int32_t index);
    // The language the player picked on the list becomes the profile's, kept for this run at least.
    void giveProfileLanguage(PlayerProfile& profile, std::int32_t language);
    void playProfile(tamsic::gui::GUI& gui, const ProfileEdit& edit);
    // What the panel holds (the name typed, the language picked) is not yet the profile's.
    bool isEditUnsaved(tamsic::gui::GUI& gui, const PlayerProfile& profile, std::int32_t newLanguage) const;
    void removeProfile(std::int32_t index);
    void onRemoveProfileConfirmed(std::int32_t response);
    void addProfile(tamsic::gui::GUI& gui, std::int32_t language);
    // True when the profile took the panel's name and language and was saved.
    bool editProfile(tamsic::gui::GUI& gui, const ProfileEdit& edit);
    // The menu's language picked, with where the player was: the profile he edits (-1 none) and
    // whether the panel that makes one is open.
    void setProfileLanguage(std::int32_t language, std::int32_t editedIndex, bool createPanelOpen);
    void showEditMenu(std::int32_t index);
    void addProfileRow(const PlayerProfile& profile);
    bool isDefaultPlayerName(const std::wstring& name) const;
    bool isProfileIndex(std::int32_t index) const;
    // A refused name: its popup and its Error line; false for a name that passes.
    bool refuseName(const std::wstring& name, const std::string& prefix);
    // A profile, readable or not, already has the name.
    bool isProfileNameTaken(const std::wstring& name) const;

    MultiplayerView m_multiplayerView;
    GameContext* m_context;
    tamsic::util::ConnectionList m_commandConnections;
    tamsic::util::ConnectionList m_inputConnections;
    tamsic::media::SoundEvent m_menuMusic;
    tamsic::media::SoundEvent m_creditsMusic;
    std::vector<std::shared_ptr<PlayerProfile>> m_profiles;
    std::vector<std::wstring> m_unreadableProfiles;
    std::int32_t m_selectedProfile = -1;
    std::int32_t m_profilePendingRemoval = -1;
    std::shared_ptr<tamsic::gui::GUI> m_logoMovie;
    std::shared_ptr<tamsic::gui::GUI> m_mainMenuMovie;
    std::shared_ptr<tamsic::gui::GUI> m_howToMovie;
    std::shared_ptr<tamsic::gui::GUI> m_profileMovie;
    std::shared_ptr<tamsic::gui::GUI> m_singleplayerMovie;
    std::shared_ptr<tamsic::gui::GUI> m_tutorialMovie;
    std::shared_ptr<tamsic::gui::GUI> m_creditsMovie;
    std::shared_ptr<OptionsView> m_optionsView;
    Screen m_screen = Screen::ProfileMenu;
    std::map<std::int32_t, std::wstring> m_defaultPlayerNames;
    tamsic::media::SoundEvent m_menuSound;
    std::int32_t m_language = 0;
    // The language the player picked on the list of profiles since it was shown, 0 for none. It goes
    // to one profile, the first he then makes, chooses, saves or plays, so he plays in the language he
    // picked; a profile's panel opened meanwhile offers it, saving nothing (Back leaves the profile as
    // it was).
    std::int32_t m_pickedLanguage = 0;
};

} // namespace qv
