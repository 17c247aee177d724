#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvdriver {

// A script of what the player does to the game's movies, one line each, run in order; empty lines and
// lines starting with '#' are skipped:
//   limit <seconds>                      the bound of every wait from here on (default 20), counted in the
//                                        game steps the seconds hold at the run's speed
//   speed <factor>                       game time runs this many times faster than the wall clock (1..16);
//                                        a run ahead of it sleeps, as the game does
//   lockstep                             from here on a pass of the game runs one step at most and draws
//                                        it: a loaded machine slows the game's time instead of banking
//                                        steps, so what comes over the network between two passes
//                                        lands within a step or two, not a whole pass of steps later
//   draw off|on                          from off on the game steps without drawing a frame, as the
//                                        steps a slow frame made up for run one after another, until on
//   wait steps <n>                       n game steps
//   wait drawn                           until the game draws a frame: what the lines before brought up
//                                        is on the screen
//   wait shown <movie>                   until the movie is visible
//   wait call <movie> <method> [<text>]  until the movie is asked for the method (its arguments holding
//                                        the text), after the call the previous such wait matched
//   wait log <text>                      until a log line holds the text, after the previous one matched
//   send <movie> <command> [<argument>]  the movie sends the command (once the movie exists)
//   call <movie> <method> [<text>]       the method of the movie is called with the text (once it exists)
//   key <code>                           a key is released
//   pad <button>                         a button of pad 0 is released
//   press <code>                         a key is pressed and released through the window's queue
//   text <characters>                    the characters (UTF-8, the rest of the line) are typed as the
//                                        window's text input delivers them
//   mouse move <x> <y> [<steps>]         the pointer moves to the window pixel, at once or in even
//                                        moves over that many game steps
//   mouse down|up left|right             a button is pressed or released where the pointer is
//   mouse drag left|right <x> <y> <steps>  pressed where the pointer is, moved over the steps, released
//   mouse wheel <notches>                the wheel is turned where the pointer is, -100..100 notches but
//                                        0, away from the player when above 0
//   hide <movie>                         the movie is hidden (once it exists), so a shot shows what is
//                                        behind it
//   shot <name>                          the frame presented last is written to <name>.png (letters,
//                                        digits, '-' and '_'); the run must draw (--screen)
//   board combo <kind> [star]            the player slides rows and columns of his board, each a drag of
//                                        the mouse's left button, until a group of at least the combo
//                                        size of the kind (attack, defense, boost, disrupt or any)
//                                        forms, with a star in it when asked
//   board square                         the same until four blocks of one kind fill the marked square
//   board earn <kind> <amount>           combos of the kind made and blown up (the right button over
//                                        the board) until the player holds at least the amount of it
//   answer <movie> <code>                from here on, whenever the movie has shown for a moment (a third
//                                        of a second of game time) the key is pressed through the window's
//                                        queue, again each such moment it stays, as a player answers
//                                        a screen that comes up at no fixed time
//   answer <movie> off                   from here on the movie is answered no more, so a screen the
//                                        script answers itself, or watches stay, is left to it
// Movies are named by their file name ("ServerList.gfx"). In an argument or text, $1 to $9 stand for
// the arguments of the call the last "wait call" matched. The run ends in order after the last line.
struct ScriptLine {
    enum class Kind { Limit, Speed, Lockstep, Draw, WaitSteps, WaitDrawn, WaitShown, WaitCall, WaitLog, Send, Call, Key, Pad, Press, Text, Shot, Mouse, Hide, Board, Answer };
    enum class MouseAction { Move, Down, Up, Drag, Wheel };
    enum class MouseButton { Left, Right };
    enum class BoardAim { Combo, Square, Earn };
    // The kinds a board line names, in the order of the board's block kinds.
    static constexpr const char* BLOCK_KIND_WORDS[] = {"attack", "defense", "boost", "disrupt"};
    static constexpr std::int32_t ANY_KIND = -1;
    // An answer line's number when it ends the movie's answers.
    static constexpr std::int32_t NO_ANSWER = -1;

    Kind kind = Kind::WaitSteps;
    std::int32_t number = 0;
    std::string movie;
    std::string name;
    std::string text;
    // A mouse line: what it does, with which button, to which pixel; its number is the steps it takes,
    // or the wheel's notches.
    MouseAction mouseAction = MouseAction::Move;
    MouseButton mouseButton = MouseButton::Left;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // A board line: its aim, the kind (ANY_KIND for any) and whether the group must hold a star; the
    // amount to earn is its number.
    BoardAim boardAim = BoardAim::Combo;
    std::int32_t blockKind = ANY_KIND;
    bool withStar = false;
    std::int32_t lineNumber = 0;
    std::string source;
};

struct MovieScript {
    std::vector<ScriptLine> lines;
    // Empty when the whole text was read; else the first fault with its line number.
    std::string error;
};

MovieScript parseMovieScript(const std::string& text);

} // namespace qvdriver
