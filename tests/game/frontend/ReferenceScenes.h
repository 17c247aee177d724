#pragma once

#include <string>

// The scripts ReferenceShotsTest plays through quarvel-scripted (its commands are in
// docs/formats/scripted-driver.md), each scene under its name. A scene is the whole script of one run
// from the game's start, built from the shared steps that reach a menu or a match; the test says which
// rules and window it runs with and what it checks of its shots.
namespace frontendtest::scenes {

// The window the game draws into, and the samples it draws each pixel with (its anti-aliasing level;
// 0 for one sample).
struct ScreenSize {
    int width = 640;
    int height = 480;
    int multiSampleLevel = 0;
};

// A pixel of the game's window.
struct WindowPixel {
    int x = 0;
    int y = 0;
};

// Steps the scenes share.

// The intro skipped with a key as soon as it shows, as a player may: its eight seconds are the same in
// every run and no shot is taken of them.
std::string pastTheIntro();
// A profile of that name made and chosen, and the main menu shown.
std::string aProfileNamed(const std::string& name);
// A profile named Pilot made and chosen, and the main menu shown.
std::string pilotsProfile();
// The profile made, the basics of the tutorial chosen from the menus and the player ready in its lobby.
std::string intoTheTutorialsBasics();
// A profile made and chosen, a solo brawl against three bots hosted from the menus, readied and
// started from its lobby, and its round counted in.
std::string intoASoloBrawlsRound();
// A click where the pointer was moved a step before: the game's cursor follows the window's pointer
// once a step, and a button goes where the cursor is.
std::string click(int x, int y);
// From the game's start, with a profile of that name, to the list of LAN games answering on loopback.
// The list's own button turns it to the LAN games, so it names them; the button's place grows with a
// 4:3 window.
std::string toTheLanList(const ScreenSize& screen = {}, const std::string& player = "Pilot");
// From the LAN list into Vera's game, readied; once the round is counted in the player points at a
// rival's city and fires the match's one missile from the menu that opens there, as soon as it opens
// (once the city may be targeted), then rests the pointer off the globe.
std::string fireTheOneMissileOfVerasGame(const WindowPixel& city, const WindowPixel& rest,
                                         const std::string& menuShot = "", const ScreenSize& screen = {});

// Single-player matches and the tutorial.

std::string theMatchBoardAsTheRoundStarts();
std::string theMenuBackdropTheGlobeAndTheBoardWhileASlideIsDraggedAndExplodes();
std::string missilesInFlight();
std::string eachAttackMissileKind(const std::string& shot, int steps);
std::string aDeadCitysHalo();
std::string theTutorialsShieldDomes();
std::string theTutorialsStarSquare();
// The encyclopedia's first page; then its tally given every page and its end page opened.
std::string theEncyclopediasFirstAndEndPages();
// The tutorial's first lesson, its robot talking, with the pause menu opened over it by Escape.
std::string thePauseMenuOverTheTutorialsFirstLesson();
std::string aBlackHole();
std::string anInterceptorInFlight();
// The local player's reflector used on his own city (the top island of a 960 x 720 window) from the menu
// that opens there; a shot before, and one as the reflector flashes.
std::string aReflectorOnTheLocalCity();
std::string theMatchHud(const std::string& shot);
// The resource panel as the round starts, the pointer out in space below on the right.
std::string theResourcePanel();
std::string aCityPanelInSuddenDeathAndTheDeadPuzzlerChallenge();
std::string aWideMatchAtTwoTimes();
std::string aPuzzleLock();
std::string theStarRain();
std::string theIslandOfTheLocalCity();
std::string theCloseUpOfADeadCity();

// The menus.

std::string theMenusAndAPopupByClicksAndKeys();
std::string aProfileEditedInGerman();
std::string theHowToPages();
// A single-player match reached and a move played through the movies' commands, and the same through
// the window's events only (clicks, Backspace, typed characters and a drag on the board).
std::string aMoveByCommands();
std::string aMoveThroughTheWindow();

// LAN games hosted in the test.

std::string theServerListOfThreeLanGames();
// Joins the LAN game of five bots (Ada's) as the sixth player; the given steps follow once its lobby
// shows.
std::string inTheLobbyOfSix(const std::string& onceTheLobbyShows);
std::string aChatLineInTheLobby();
// A LAN game hosted from the menus by Vera and joined from the LAN list by Magnus Wikstrom: she welcomes
// him in the lobby's chat, he answers with a line as long as the chat's field takes, and each shoots
// the chat once the answer has come back from the host, and again once two bots have joined after it;
// then the second bot is kicked and another joins, and the joiner shoots his chat, then turns the wheel
// over it back to his line.
inline const std::string LONG_CHAT_LINE =
    "Good game, everyone! Shall we play one more round against the hard bots, or would anyone else like to host the next one?";
std::string aLongChatLineHosted();
std::string aLongChatLineJoined();
std::string theGlobeOfSixPlayers();
std::string theScoreBoardOfAMatchWonWithOneKill();
std::string theDeadPuzzlerHud();
std::string theDeadPuzzlersBoard();
// The line the game logs as a tombstone stands for a player, whose name follows it.
inline const std::string TOMBSTONE_LOG_LINE = "a tombstone stands for player: ";
std::string aRivalsTombstone(const ScreenSize& screen);

} // namespace frontendtest::scenes
