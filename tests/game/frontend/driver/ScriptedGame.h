#pragma once

#include "MovieScript.h"

#include "engine/core/LogTarget.h"
#include "game/frontend/QuarvelGame.h"

#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

namespace qvdriver {

// How a scripted run ended, beyond the game's own exit code.
enum class ScriptOutcome { Running, Done, OutOfTime, GameEnded, ShotFailed };

// The shipped game whose player follows a movie script: after each game step the next lines run as
// far as their waits allow. Every movie call is written to "movieCalls.log" in the working directory.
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

    MovieScript m_script;
    ScriptOutcome& m_outcome;
    std::size_t m_next = 0;
    std::int32_t m_stepsWaited = 0;
    std::int32_t m_limitSeconds = 20;
    std::int32_t m_speed = 1;
    // The steps the running line may still wait.
    std::int64_t m_stepsLeft = 0;
    std::vector<Event> m_calls;
    std::size_t m_callsSeen = 0;
    std::vector<std::string> m_matchedArguments;
    std::vector<std::string> m_logLines;
    std::size_t m_logLinesSeen = 0;
    std::ofstream m_journal;
    // The name of the shot the next frame is for; the game holds still until it is drawn.
    std::string m_pendingShot;
    // Where the pointer was when the running mouse line began.
    std::int32_t m_mouseFromX = 0;
    std::int32_t m_mouseFromY = 0;
};

} // namespace qvdriver
