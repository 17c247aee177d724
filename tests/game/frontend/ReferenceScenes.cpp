#include "ReferenceScenes.h"

#include <cmath>

namespace frontendtest::scenes {

namespace {

// The city panels hidden, one at a time (the visible first): they cover the cities at the globe's edge.
std::string hideTheSixCityPanels()
{
    std::string script;
    for (int panel = 0; panel < 6; ++panel)
        script += "hide CityInfo.gfx\n";
    return script;
}

// The pointer rests at (320,96): on a 640 x 480 window the local player's own city, on a larger one
// no city at all, so his attacks go nowhere and the missiles that fly are the bots'; then it waits a
// number of steps with the pointer off the globe and takes a shot.
std::string attackTheTopIslandAndShoot(int attacks, int steps, const std::string& shot)
{
    std::string script = "hide SetCountDownTime.gfx\nhide ResourceBar.gfx\nwait steps 30\nmouse move 320 96\nwait steps 10\n";
    for (int i = 0; i < attacks; ++i)
        script += "send ResourceAbilityMenuPC.gfx Attack\nwait steps 20\n";
    return script + "mouse move 8 8\nwait steps " + std::to_string(steps) + "\nshot " + shot + "\n";
}

// The player's city falls to Vera's missile, he reads how the dead-puzzler challenge goes and his
// board plays on in it; the shot is taken the given steps after its HUD shows.
std::string intoTheDeadPuzzlerChallengeOfVerasGame(int steps, const std::string& shot)
{
    return toTheLanList() + "wait call ServerList.gfx AddGame Vera's game\n"
                            "send ServerList.gfx JoinGame $1,$2\n"
                            "wait shown GameLobbyMenu.gfx\n"
                            "send GameLobbyMenu.gfx Ready\n"
                            "wait call SetCountDownTime.gfx SetCountDownTime 0\n"
                            "mouse move 600 440\n"
                            "wait shown HowToDPC.gfx\n"
                            "send HowToDPC.gfx StartDPC\n"
                            "wait shown DPCChallenges.gfx\n"
                            "wait steps " +
           std::to_string(steps) + "\nshot " + shot + "\n";
}

// Once the round is counted in, a row of the board dragged, shot before and after.
const std::string MOVE_ON_THE_BOARD = "wait call SetCountDownTime.gfx SetCountDownTime 0\nshot before_move\n"
                                      "mouse move 262 200\nwait steps 1\nmouse drag left 308 200 10\n"
                                      "wait steps 60\nshot after_move\n";

} // namespace

std::string pastTheIntro()
{
    return "wait shown Intro.gfx\n"
           "press 32\n";
}

std::string aProfileNamed(const std::string& name)
{
    return pastTheIntro() + "wait shown ProfileMenu.gfx\n"
                            "call ProfileMenu.gfx EnterProfileName " + name + "\n"
                            "send ProfileMenu.gfx AddProfile 2\n"
                            "send ProfileMenu.gfx ProfileChoosen 0,0\n"
                            "wait shown MainMenu.gfx\n";
}

std::string pilotsProfile() { return aProfileNamed("Pilot"); }

std::string intoTheTutorialsBasics()
{
    return pilotsProfile() + "send MainMenu.gfx Tutorial\n"
                             "wait shown Tutorial.gfx\n"
                             "send Tutorial.gfx TutorialBasics\n"
                             "wait shown GameLobbyMenu.gfx\n"
                             "send GameLobbyMenu.gfx Ready\n";
}

std::string intoASoloBrawlsRound()
{
    return "limit 120\n" + pilotsProfile() +
           "send MainMenu.gfx Singleplayer\n"
           "send GameCreationSinglePlayer.gfx HostGame 0\n"
           "wait shown GameLobbyMenu.gfx\n"
           "send GameLobbyMenu.gfx Ready\n"
           "wait call GameLobbyMenu.gfx SetPlayerReady ,1\n"
           "send GameLobbyMenu.gfx StartGame\n"
           "wait call SetCountDownTime.gfx SetCountDownTime 0\n";
}

// The player looks at the screen a moment before he clicks: long enough for a frame to show the button
// (a pass runs at most 40 steps) and for it to stand, in a fixed count of steps so shots come out alike.
std::string click(int x, int y)
{
    return "mouse move " + std::to_string(x) + " " + std::to_string(y) + "\nwait steps 60\nmouse down left\nmouse up left\n";
}

std::string toTheLanList(const ScreenSize& screen, const std::string& player)
{
    const double scale = screen.height / 480.0;
    return "limit 60\n" + aProfileNamed(player) +
           "send MainMenu.gfx Multiplayer\n"
           "wait shown MultiPlayerOptions.gfx\n"
           "send MultiPlayerOptions.gfx JoinGame\n"
           "wait shown ServerList.gfx\nwait steps 2\n" +
           click(static_cast<int>(std::lround(163 * scale)), static_cast<int>(std::lround(401 * scale)));
}

std::string fireTheOneMissileOfVerasGame(const WindowPixel& city, const WindowPixel& rest, const std::string& menuShot,
                                         const ScreenSize& screen)
{
    const auto moveTo = [](const WindowPixel& pixel) {
        return "mouse move " + std::to_string(pixel.x) + " " + std::to_string(pixel.y) + "\n";
    };
    return toTheLanList(screen) + "wait call ServerList.gfx AddGame Vera's game\n"
                                  "send ServerList.gfx JoinGame $1,$2\n"
                                  "wait shown GameLobbyMenu.gfx\n"
                                  "send GameLobbyMenu.gfx Ready\n"
                                  "wait call SetCountDownTime.gfx SetCountDownTime 0\n" +
           moveTo(city) + "wait call ResourceAbilityMenuPC.gfx ShowStrategyMenu\n" +
           (menuShot.empty() ? std::string() : "wait steps 10\nshot " + menuShot + "\n") +
           "send ResourceAbilityMenuPC.gfx Attack\n"
           "wait steps 5\n" +
           moveTo(rest);
}

std::string theMatchBoardAsTheRoundStarts() { return intoASoloBrawlsRound() + "wait steps 30\nshot match_board\n"; }

std::string theMenuBackdropTheGlobeAndTheBoardWhileASlideIsDraggedAndExplodes()
{
    return "limit 120\n"
           "speed 4\n" +
           pilotsProfile() +
           "mouse move 420 300\n"
           "wait steps 20\n"
           "shot menu_backdrop\n"
           "send MainMenu.gfx Singleplayer\n"
           "send GameCreationSinglePlayer.gfx HostGame 0\n"
           "wait shown GameLobbyMenu.gfx\n"
           "send GameLobbyMenu.gfx Ready\n"
           "wait call GameLobbyMenu.gfx SetPlayerReady ,1\n"
           "send GameLobbyMenu.gfx StartGame\n"
           "wait steps 20\n"
           "shot match_globe\n"
           "wait call SetCountDownTime.gfx SetCountDownTime 0\n"
           "hide SetCountDownTime.gfx\n"
           "hide ResourceBar.gfx\n"
           "wait steps 30\n"
           // The fifth row (red, blue, yellow, red, blue, red) slides right by one cell, so its blue
           // joins the blues above and below it into a group of nine.
           "mouse move 285 292\n"
           "wait steps 3\n"
           "mouse down left\n"
           "mouse move 297 292 4\n"
           "wait steps 8\n"
           "shot board_drag\n"
           "mouse move 309 292 4\n"
           "wait steps 8\n"
           "mouse up left\n"
           "wait steps 30\n"
           "mouse down right\n"
           "mouse up right\n"
           "wait steps 2\n"
           "shot board_combo\n";
}

std::string missilesInFlight()
{
    // The game runs four times faster than the wall clock: the missiles take a while on their way.
    return "speed 4\n" + intoASoloBrawlsRound() +
           "hide SetCountDownTime.gfx\n"
           "hide ResourceBar.gfx\n"
           "wait steps 30\n"
           "mouse move 320 372\n"
           "wait steps 10\n"
           "send ResourceAbilityMenuPC.gfx Attack\n"
           "wait steps 5\n"
           "mouse move 600 440\n"
           "wait steps 1000\n"
           "shot missiles_in_flight\n";
}

std::string eachAttackMissileKind(const std::string& shot, int steps)
{
    return "speed 4\n" + intoASoloBrawlsRound() + attackTheTopIslandAndShoot(2, steps, shot);
}

std::string aDeadCitysHalo() { return "speed 4\n" + intoASoloBrawlsRound() + attackTheTopIslandAndShoot(1, 1800, "dead_city_halo"); }

std::string theTutorialsShieldDomes()
{
    return "limit 120\n"
           "speed 4\n" +
           intoTheTutorialsBasics() +
           "wait call GameLobbyMenu.gfx SetPlayerReady ,1\n"
           "send GameLobbyMenu.gfx StartGame\n"
           "wait call CityInfo.gfx RepairShield 100\n"
           "wait call CityInfo.gfx RepairShield 100\n"
           "wait call TutorialBasics.gfx StartTutorialBasics\n"
           "mouse move 8 8\n"
           "wait steps 120\n"
           "shot shield_domes\n";
}

// Each lesson of the tutorial's basics done as it asks, up to the star generator's.
std::string theTutorialsStarSquare()
{
    // Each lesson is read a little longer than the half second it waits before it takes its Next.
    const std::string next = "wait call TutorialBasics.gfx ContinueTutorialBasics\nwait steps 80\npress 13\n";
    const auto clickCity = [](const std::string& city, const std::string& button) {
        return "mouse move " + city + "\nwait call ResourceAbilityMenuPC.gfx ShowStrategyMenu\nmouse down " + button +
               "\nmouse up " + button + "\nmouse move 320 258\n";
    };
    const std::string ownCity = "320 96";
    return "limit 120\n"
           "speed 16\n" +
           intoTheTutorialsBasics() +
           "wait call TutorialBasics.gfx StartTutorialBasics\nwait steps 80\npress 13\n"
           "board combo any\nmouse down right\nmouse up right\n" +
           next + "board earn attack 2000\nboard earn defense 2000\nboard earn boost 2000\nboard earn disrupt 2000\n" +
           next + clickCity("320 380", "left") + next + next + clickCity(ownCity, "right") + next +
           "wait call TargetingSystem.gfx AddMissile\n" + clickCity(ownCity, "right") + next + clickCity(ownCity, "left") +
           next +
           "mouse move 8 8\n"
           "wait steps 60\n"
           "shot tutorial_star_square\n";
}

std::string theEncyclopediasFirstAndEndPages()
{
    std::string everyPage;
    for (int page = 0; page < 12; ++page)
        everyPage += "call TutorialAbilityEncyclopediaProgressFeedback.gfx AddCompletedAbility " + std::to_string(page) + "\n";
    return "limit 120\n"
           "speed 4\n" +
           pilotsProfile() +
           "send MainMenu.gfx Tutorial\n"
           "wait shown Tutorial.gfx\n"
           "send Tutorial.gfx TutorialAbilityEncyclopedia\n"
           "wait shown GameLobbyMenu.gfx\n"
           "send GameLobbyMenu.gfx Ready\n"
           "wait call TutorialAbilityEncyclopedia.gfx StartTutorialAbilityEncyclopedia\n"
           "mouse move 8 8\n"
           "wait steps 300\n"
           "shot encyclopedia_start\n" +
           everyPage +
           "call TutorialAbilityEncyclopedia.gfx EndTutorialAbilityEncyclopedia\n"
           "wait steps 60\n"
           "shot encyclopedia_end\n";
}

std::string thePauseMenuOverTheTutorialsFirstLesson()
{
    return "limit 120\n"
           "speed 4\n" +
           intoTheTutorialsBasics() +
           "wait call TutorialBasics.gfx StartTutorialBasics\n"
           "mouse move 8 8\n"
           "wait steps 60\n"
           "press 27\n"
           "wait shown PauseMenu.gfx\n"
           "wait steps 10\n"
           "shot tutorial_paused\n";
}

std::string aBlackHole()
{
    return "speed 4\n" + intoASoloBrawlsRound() +
           "hide SetCountDownTime.gfx\n"
           "hide ResourceBar.gfx\n"
           "wait steps 30\n"
           "mouse move 199 306\n"
           "wait steps 10\n"
           "send ResourceAbilityMenuPC.gfx Disrupt\n"
           "wait steps 5\n"
           "mouse move 600 440\n"
           "wait steps 60\n"
           "shot black_hole\n";
}

std::string anInterceptorInFlight()
{
    return "speed 4\n" + intoASoloBrawlsRound() +
           "hide SetCountDownTime.gfx\n"
           "hide ResourceBar.gfx\n"
           "wait steps 1150\n"
           "mouse move 480 144\n"
           "wait steps 10\n"
           "send ResourceAbilityMenuPC.gfx Defense\n"
           "wait steps 5\n"
           "mouse move 8 8\n"
           "wait steps 105\n"
           "shot interceptor_in_flight\n";
}

std::string aReflectorOnTheLocalCity()
{
    return "speed 4\n" + intoASoloBrawlsRound() +
           "hide SetCountDownTime.gfx\n"
           "hide ResourceBar.gfx\n"
           "mouse move 8 8\n"
           "wait steps 30\n"
           "shot before_reflector\n"
           "mouse move 480 144\n"
           "wait call ResourceAbilityMenuPC.gfx ShowStrategyMenu\n"
           "wait steps 10\n"
           "send ResourceAbilityMenuPC.gfx Defense\n"
           "mouse move 8 8\n"
           "wait call ResourceBar.gfx ResourceUpdate defense,4000\n"
           "wait steps 4\n"
           "shot reflector\n";
}

std::string theMatchHud(const std::string& shot)
{
    return intoASoloBrawlsRound() + "limit 60\nwait call TargetingSystem.gfx AddMissile\nwait steps 20\nshot " + shot + "\n";
}

std::string theResourcePanel()
{
    return intoASoloBrawlsRound() + "hide SetCountDownTime.gfx\nmouse move 630 470\nwait steps 10\nshot resource_panel\n";
}

std::string aCityPanelInSuddenDeathAndTheDeadPuzzlerChallenge()
{
    return intoASoloBrawlsRound() +
           "wait steps 110\n"
           "call CityInfo.gfx SuddenDeathEnabled 1\n"
           "call CityInfo.gfx RepairHealth 5\n"
           "wait steps 2\nshot city_panel_sudden_death\n"
           "call CityInfo.gfx ShowDPCLOI 1\n"
           "call CityInfo.gfx IncreaseDPCScore 1250\n"
           "call CityInfo.gfx DecreaseDPCScore 3\n"
           "wait steps 2\nshot city_panel_dead_puzzler\n";
}

std::string aWideMatchAtTwoTimes()
{
    return intoASoloBrawlsRound() + "hide SetCountDownTime.gfx\n" + hideTheSixCityPanels() +
           "mouse move 8 8\nwait steps 10\nshot wide_match\nwait steps 80\nshot wide_match_later\n";
}

std::string aPuzzleLock()
{
    return "speed 4\n" + intoASoloBrawlsRound() +
           "hide SetCountDownTime.gfx\n"
           "hide ResourceBar.gfx\n" +
           hideTheSixCityPanels() +
           "mouse move 8 8\n"
           "wait steps 30\n"
           "shot before_lock\n"
           "mouse move 262 402\n"
           "wait steps 10\n"
           "send ResourceAbilityMenuPC.gfx Disrupt\n"
           "wait steps 5\n"
           "mouse move 8 8\n"
           "wait steps 100\n"
           "shot puzzle_lock\n";
}

std::string theStarRain()
{
    // The rain is announced after 3750 steps of play and lasts 250.
    return "speed 4\n" + intoASoloBrawlsRound() +
           "hide SetCountDownTime.gfx\n"
           "hide ResourceBar.gfx\n" +
           hideTheSixCityPanels() +
           "mouse move 8 8\n"
           "wait steps 3700\n"
           "shot before_rain\n"
           "wait steps 140\n"
           "shot star_rain\n";
}

std::string theIslandOfTheLocalCity()
{
    return intoASoloBrawlsRound() + "hide SetCountDownTime.gfx\nhide ResourceBar.gfx\n" + hideTheSixCityPanels() +
           "mouse move 8 8\nwait steps 30\nshot island\n";
}

std::string theCloseUpOfADeadCity()
{
    return "speed 4\n" + intoASoloBrawlsRound() +
           "hide SetCountDownTime.gfx\n"
           "hide ResourceBar.gfx\n"
           "mouse move 640 700\n"
           "wait shown HowToDPC.gfx\n"
           "wait steps 20\n"
           "hide HowToDPC.gfx\n"
           "hide DPCDeathMatchRespawnTimer.gfx\n"
           "wait steps 2\n"
           "shot dead_city_close_up\n";
}

// The stars behind the menus turn with the steps, and the popup's half second counts from the frame
// that shows it: every step from the profile menu on is drawn, so the shots come the same number of
// steps after the start however loaded the machine.
std::string theMenusAndAPopupByClicksAndKeys()
{
    std::string script = "limit 60\n" + pastTheIntro() + "wait shown ProfileMenu.gfx\nlockstep\nwait steps 10\n";
    // A new profile under the offered name is refused with a popup over the menu; Enter closes it once
    // it has shown for half a second, counted from the frame that shows it.
    script += click(232, 432) + "wait steps 2\n" + click(428, 382);
    script += "wait shown InfoBox.gfx\nwait drawn\nwait steps 10\nshot popup_over_menu\nwait steps 30\npress 13\nwait steps 5\n";
    // The name field cleared with Backspace and a name typed.
    script += click(264, 382);
    for (int i = 0; i < 6; ++i)
        script += "press 8\n";
    script += "text Pilot\nwait steps 3\nshot profile_menu_typed\n";
    // Made, then played from its panel; the main menu and its options.
    script += click(428, 382) + "wait call ProfileMenu.gfx AddProfile Pilot\nwait steps 2\n" + click(320, 270);
    script += "wait shown MainMenu.gfx\nwait steps 40\nshot main_menu\n" + click(560, 420);
    script += "wait shown Options.gfx\nwait steps 10\nshot options\n";
    return script;
}

std::string aProfileEditedInGerman()
{
    std::string script = "limit 60\n" + pastTheIntro() + "wait shown ProfileMenu.gfx\nwait steps 10\n";
    script += click(232, 432) + "wait steps 2\ntext Pilot\n" + click(428, 382);
    // The new profile's panel, saying it was made, German picked for it.
    script += "wait call ProfileMenu.gfx ShowEditMenu\nwait steps 3\n" + click(364, 188) + "wait steps 3\nshot profile_menu_edit\n";
    script += click(204, 270) + "wait call ProfileMenu.gfx EditProfileFunction\nwait steps 3\n" + click(436, 270);
    script += "wait steps 3\nshot profile_menu_language\n";
    // Delete on the profile's row asks, naming it; Cancel keeps it.
    script += click(459, 99) + "wait shown InfoBox.gfx\nwait steps 10\nshot profile_remove_confirm\nwait steps 30\n" +
              click(395, 312);
    script += "wait steps 5\n" + click(254, 99) + "wait shown MainMenu.gfx\nwait steps 40\nshot main_menu_de\n";
    return script;
}

std::string theHowToPages()
{
    return std::string("limit 60\n") + pilotsProfile() + "send MainMenu.gfx Howto\nwait shown HowTo.gfx\nwait steps 5\nshot howto\n";
}

std::string aMoveByCommands()
{
    return "limit 60\n" + pilotsProfile() +
           "send MainMenu.gfx Singleplayer\n"
           "wait shown GameCreationSinglePlayer.gfx\n"
           "send GameCreationSinglePlayer.gfx HostGame 0,0,5,3,0,0\n"
           // The world behind the lobby moves with its steps: the commands wait there as long as the
           // window's player looks before each of his two clicks.
           "wait shown GameLobbyMenu.gfx\nwait steps 62\nsend GameLobbyMenu.gfx Ready\n"
           "wait call GameLobbyMenu.gfx SetPlayerReady ,1\n"
           "wait steps 60\nsend GameLobbyMenu.gfx StartGame\n" +
           MOVE_ON_THE_BOARD;
}

std::string aMoveThroughTheWindow()
{
    std::string window = "limit 60\n" + pastTheIntro() + "wait shown ProfileMenu.gfx\nwait steps 10\n";
    window += click(232, 432) + "wait steps 2\n" + click(264, 382);
    for (int i = 0; i < 6; ++i)
        window += "press 8\n";
    // Made, then chosen on its row as the commands choose it.
    window += "text Pilot\n" + click(428, 382) + "wait call ProfileMenu.gfx AddProfile Pilot\nwait steps 2\n" +
              click(436, 270) + "wait steps 2\n" + click(254, 99);
    window += "wait shown MainMenu.gfx\nwait steps 2\n" + click(75, 420);
    window += "wait shown GameCreationSinglePlayer.gfx\nwait steps 2\n" + click(242, 347);
    window += "wait shown GameLobbyMenu.gfx\nwait steps 2\n" + click(141, 332);
    // The start button shows once the host's own ready has come back.
    window += "wait call GameLobbyMenu.gfx SetPlayerReady 0,1\n" + click(379, 332) + MOVE_ON_THE_BOARD;
    return window;
}

std::string theServerListOfThreeLanGames()
{
    return toTheLanList() +
           "wait call ServerList.gfx AddGame Ada's game\n"
           "wait call ServerList.gfx AddGame Bea's game\n"
           "wait call ServerList.gfx AddGame Cleo's game\n"
           "wait steps 10\nshot server_list\n";
}

// The host's messages that follow the join (the spectators' state, the match's time) may come a
// pass after the lobby shows; from the join on every step is drawn, so that is a step or two later
// however loaded the machine, and well inside the steps the scenes count from the lobby.
std::string inTheLobbyOfSix(const std::string& onceTheLobbyShows)
{
    return toTheLanList() +
           "wait call ServerList.gfx AddGame Ada's game\n"
           "send ServerList.gfx JoinGame $1,$2\n"
           "lockstep\n"
           "wait shown GameLobbyMenu.gfx\n" +
           onceTheLobbyShows;
}

// The world behind the see-through lobby moves with the steps since the join, and the chat's round
// trip to the host takes a few of them: the line is typed as the lobby shows and the shot taken a
// fixed number of steps later, well after it came back.
std::string aChatLineInTheLobby()
{
    return inTheLobbyOfSix("text hello everyone\npress 13\n"
                           "wait steps 120\n"
                           "wait call Chat.gfx AddChatMessage hello everyone\n"
                           "wait call DeathmatchCounter.gfx UpdateDeathmatchTimer\n"
                           "shot lobby\n");
}

// Each shoots once the answer has come back to it, then says so by its Ready, which the chat does not
// show. The host waits for the joiner's (his island is the third after hers), then adds two bots, which
// fill the game, and each shoots the chat once both have joined; the joiner says so by taking back his
// Ready, after which the host kicks the second bot and adds another. The host, whose leaving closes the
// game, waits for the joiner to leave first.
std::string aLongChatLineHosted()
{
    return "limit 60\n" + aProfileNamed("Vera") +
           "send MainMenu.gfx Multiplayer\n"
           "wait shown MultiPlayerOptions.gfx\n"
           "send MultiPlayerOptions.gfx CreateGame\n"
           "wait shown GameCreationMultiPlayer.gfx\n"
           "send GameCreationMultiPlayer.gfx HostGame true\n"
           "lockstep\n"
           "wait shown GameLobbyMenu.gfx\n"
           "wait call Chat.gfx AddStatusMessage Magnus\n"
           "text Welcome, Magnus! Ready for a round?\npress 13\n"
           "wait call Chat.gfx AddChatMessage Good game, everyone!\n"
           "wait steps 30\n"
           "shot chat_long_line_host_frame\n"
           "send GameLobbyMenu.gfx Ready\n"
           "wait call GameLobbyMenu.gfx SetPlayerReady 3,1\n"
           "send PauseMenu.gfx AddAI 0\n"
           "wait call Chat.gfx AddStatusMessage ,5\n"
           "send PauseMenu.gfx AddAI 0\n"
           "wait call Chat.gfx AddStatusMessage ,5\n"
           "call PauseMenu.gfx SelectKickedPlayer $1\n"
           "wait steps 30\n"
           "shot chat_join_lines_host_frame\n"
           "wait call GameLobbyMenu.gfx SetPlayerReady 3,0\n"
           "send PauseMenu.gfx KickPlayer\n"
           "wait call Chat.gfx AddStatusMessage ,2\n"
           "send PauseMenu.gfx AddAI 0\n"
           "wait call Chat.gfx AddStatusMessage ,5\n"
           "wait log A player has left the session\n";
}

// The joiner shoots his field full before he sends it, and at the end the chat turned back with the
// wheel to where his line shows whole.
std::string aLongChatLineJoined()
{
    return toTheLanList({}, "Magnus Wikstrom") +
           "wait call ServerList.gfx AddGame Vera's game\n"
           "send ServerList.gfx JoinGame $1,$2\n"
           "lockstep\n"
           "wait shown GameLobbyMenu.gfx\n"
           "wait call Chat.gfx AddChatMessage Welcome\n"
           "mouse move 600 200\n"
           "text " + LONG_CHAT_LINE + "\n"
           "wait steps 2\n"
           "shot chat_full_field_joiner_frame\n"
           "press 13\n"
           "wait call Chat.gfx AddChatMessage Good game, everyone!\n"
           "wait steps 30\n"
           "shot chat_long_line_joiner_frame\n"
           "send GameLobbyMenu.gfx Ready\n"
           "wait call Chat.gfx AddStatusMessage ,5\n"
           "wait call Chat.gfx AddStatusMessage ,5\n"
           "wait steps 30\n"
           "shot chat_join_lines_joiner_frame\n"
           "send GameLobbyMenu.gfx UnReady\n"
           "wait call Chat.gfx AddStatusMessage ,2\n"
           "wait call Chat.gfx AddStatusMessage ,5\n"
           "wait steps 30\n"
           "shot chat_kicked_after_joins_joiner_frame\n"
           "mouse move 100 420\n"
           "wait steps 2\n"
           "mouse wheel 1\n"
           "wait steps 5\n"
           "shot chat_scrolled_back_joiner_frame\n";
}

// The world's clock starts with the join that shows the lobby, so the shot is taken a fixed number of
// steps after it, the match's time in.
std::string theGlobeOfSixPlayers()
{
    return inTheLobbyOfSix("wait steps 20\nwait call DeathmatchCounter.gfx UpdateDeathmatchTimer\n"
                           "hide GameLobbyMenu.gfx\nhide Chat.gfx\nhide Spectate.gfx\nhide SpectateQuickmenu.gfx\n"
                           "wait steps 10\nshot six_player_globe\n");
}

std::string theScoreBoardOfAMatchWonWithOneKill()
{
    return fireTheOneMissileOfVerasGame({115, 160}, {600, 440}, "ability_menu_frame") +
           "limit 120\n"
           "wait call ScoreBoard_deathmatch.gfx ShowScoreBoard\n"
           "wait steps 150\n"
           "hide ResourceBar.gfx\n"
           "wait steps 2\n"
           "shot score_board_frame\n";
}

std::string theDeadPuzzlerHud() { return intoTheDeadPuzzlerChallengeOfVerasGame(60, "dead_puzzler_hud_frame"); }

std::string theDeadPuzzlersBoard() { return intoTheDeadPuzzlerChallengeOfVerasGame(90, "dead_puzzler_board_frame"); }

// The six city panels and the chat are hidden once the tombstone stands: they cover the cities at the
// globe's edge.
std::string aRivalsTombstone(const ScreenSize& screen)
{
    return fireTheOneMissileOfVerasGame({172, 240}, {8, 8}, "", screen) +
           "hide SetCountDownTime.gfx\nhide ResourceBar.gfx\nwait log " + TOMBSTONE_LOG_LINE + "\n" +
           hideTheSixCityPanels() + "hide Chat.gfx\nwait steps 120\nshot rival_tombstone\n";
}

} // namespace frontendtest::scenes
