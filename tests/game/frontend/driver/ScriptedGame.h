#pragma once

#include "MovieScript.h"

#include "engine/core/LogTarget.h"
#include "game/board/Board.h"
#include "game/frontend/QuarvelGame.h"

#include <cstddef>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qvdriver {

// How a scripted run ended, beyond the game's own exit code.
enum class ScriptOutcome { Running, Done, OutOfTime, GameEnded, ShotFailed };

// The shipped game whose player follows a movie script: after each game step the next lines run as
// far as their waits allow. Every movie call is written to "movieCalls.log" in the working directory,
// and every command a movie sends to "movieCommands.log", after the number of the game step it came in.
// A wait that outlasts its limit ends the run with an Error line; so does the game ending before the
// last line. The limit counts game steps, the steps its seconds hold at the run's speed, so a machine
// too busy to keep the game's pace runs the script more slowly instead of failing it. A shot holds the game still from its line to the end of the next frame, which it writes.
class ScriptedGame : public qv::QuarvelGame, private tamsic::util::LogTarget {
public:
    ScriptedGame(MovieScript script, ScriptOutcome& outcome);
    ~ScriptedGame() override;

protected:
    void update(float dt) override;
    void render(float elapsedSeconds, float interpolationFactor) override;

private:
    struct Event {
        std::string movie;
        std::string method;
        std::vector<std::string> arguments;
    };

    void write(const std::wstring& line, tamsic::util::LogLevel level) override;
    void recordCalls();
    // True when the current line is done and the next may run.
    bool runLine(const ScriptLine& line);
    bool findCall(const ScriptLine& line);
    bool findLogLine(const ScriptLine& line);
    tamsic::gui::GUI* findMovie(const std::string& fileName) const;
    std::string substitute(const std::string& text) const;
    void startLine();
    void fail(ScriptOutcome outcome, const std::string& why);
    void takeShot();
    // True when the mouse line is done; a line over steps moves the pointer once a step.
    bool runMouseLine(const ScriptLine& line);
    // A key pressed and released, or characters typed, through the window.
    bool runWindowLine(const ScriptLine& line);
    // Presses the key of every answer whose movie has shown long enough.
    void answerMovies();
    // One step of a board line; true once its aim is met.
    bool runBoardLine(const ScriptLine& line);
    // The next move of the player's hand towards the aim, from a board at rest.
    void lookAtBoard(const ScriptLine& line, const qv::Board& board);
    // The window pixel of a point of the board given in cells, (0, 0) its top left corner.
    std::optional<std::pair<std::int32_t, std::int32_t>> boardPixel(float cellX, float cellY) const;

    MovieScript m_script;
    ScriptOutcome& m_outcome;
    std::size_t m_next = 0;
    std::int32_t m_stepsWaited = 0;
    std::int32_t m_limitSeconds = 20;
    std::int32_t m_speed = 1;
    // Under a lockstep line: the pass that ran the last step; a pass runs no second one.
    std::optional<std::int32_t> m_lockstepPass;
    // Off under "draw off": the passes draw no frame.
    bool m_drawing = true;
    // The frames drawn so far, and when the running line began.
    std::int64_t m_framesDrawn = 0;
    std::int64_t m_framesAtLineStart = 0;
    // The steps the running line may still wait.
    std::int64_t m_stepsLeft = 0;
    std::vector<Event> m_calls;
    std::size_t m_callsSeen = 0;
    std::vector<std::string> m_matchedArguments;
    std::vector<std::string> m_logLines;
    std::size_t m_logLinesSeen = 0;
    std::ofstream m_journal;
    std::ofstream m_commandJournal;
    // The game steps run so far.
    std::int64_t m_step = 0;
    // The name of the shot the next frame is for; the game holds still until it is drawn.
    std::string m_pendingShot;
    // Where the pointer was when the running mouse line began.
    std::int32_t m_mouseFromX = 0;
    std::int32_t m_mouseFromY = 0;
    // The player's hand on his board during a board line: looking, pointing at the cell to grab,
    // dragging with the left button (held still at the end for the line to follow, then let go),
    // blowing up with the right button, and waiting for the board to come to rest.
    struct BoardHand {
        enum class Phase { Look, Point, Drag, Blow, Settle };
        Phase phase = Phase::Look;
        std::int32_t steps = 0;
        std::int32_t fromX = 0;
        std::int32_t fromY = 0;
        std::int32_t toX = 0;
        std::int32_t toY = 0;
        std::int32_t dragSteps = 0;
    };
    BoardHand m_hand;
    // The screens answered whenever they show, with the steps each has shown since its last answer.
    struct Answer {
        std::string movie;
        std::uint32_t key = 0;
        std::int32_t shownSteps = 0;
    };
    std::vector<Answer> m_answers;
    // The slides the running board line made since it last blew a combo up.
    std::int32_t m_slidesWithoutCombo = 0;
};

} // namespace qvdriver
