/*
 * Reads the command line and parses the whole script before anything of the game starts, so a
 * mistake in either ends the run early with 64. The parsed script then moves into the ScriptedGame
 * that runGame asks for, which also gets a reference to main's outcome. After the run the game's
 * own exit code comes first, and the outcome picks the code when that is 0.
 */
#include "MovieScript.h"
#include "ScriptedGame.h"

#include "engine/core/Random.h"
#include "game/frontend/RunGame.h"
#include "game/frontend/main/StartDrawing.h"
#include "platform/gl/DrawingSide.h"
#include "platform/net/NetSettings.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace {

const char* const USAGE =
    "usage: quarvel-scripted [--screen] [--seed N] [--interpolation F] SCRIPT\n"
    "  --screen           draw through OpenGL when a display opens (shots need it); headless otherwise\n"
    "  --seed N           every seed the game takes from the clock is N\n"
    "  --interpolation F  every frame is drawn at F (0..1) between the last two steps";

struct Options {
    bool screen = false;
    std::optional<std::uint32_t> seed;
    std::optional<float> interpolation;
    std::string script;
};

// The number must fill the whole text: "12x" and an empty text fail, and so does "-1" for the
// unsigned seed.
template <typename Number>
bool readNumber(const char* text, Number& number)
{
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, number);
    return error == std::errc() && stop == end;
}

bool readOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option that needs a value but comes last matches no branch below and is refused.
        const bool hasValue = i + 1 < argc;
        if (argument == "--screen") {
            options.screen = true;
        } else if (argument == "--seed" && hasValue) {
            std::uint32_t seed = 0;
            if (!readNumber(argv[++i], seed))
                return false;
            options.seed = seed;
        } else if (argument == "--interpolation" && hasValue) {
            float factor = 0.0f;
            // The negated range also refuses NaN, which from_chars reads from "nan" and which
            // fails both comparisons.
            if (!readNumber(argv[++i], factor) || !(factor >= 0.0f && factor <= 1.0f))
                return false;
            options.interpolation = factor;
        } else if (options.script.empty() && !argument.starts_with("--")) {
            // A second argument without dashes finds the script already named and ends in the
            // refusal.
            options.script = argument;
        } else {
            return false;
        }
    }
    return !options.script.empty();
}

} // namespace

// The game run from a script of movie commands, for tests of whole runs: the shipped game in the
// working directory, headless unless asked to draw, with its LAN broadcast kept on the loopback
// network. Exit codes: the game's own (0, 1), 2 when a wait outlasted its limit, 3 when the game ended
// before the script did, 4 when a shot could not be taken, 64 for a bad command line or script.
int main(int argc, char** argv)
{
    Options options;
    if (!readOptions(argc, argv, options)) {
        std::cerr << USAGE << std::endl;
        return 64;
    }
    std::ifstream file(options.script);
    if (!file) {
        std::cerr << "cannot read the script: " << options.script << std::endl;
        return 64;
    }
    std::ostringstream text;
    text << file.rdbuf();
    qvdriver::MovieScript script = qvdriver::parseMovieScript(text.str());
    if (!script.error.empty()) {
        std::cerr << options.script << ": " << script.error << std::endl;
        return 64;
    }

    if (options.screen && !qv::canRun(qv::startDrawing(platform::gl::AskedSide::ScreenIfAble, std::cerr)))
        return 1;
    // Set before the game is made, so that its first seed is already the fixed one.
    tamsic::util::setFixedClockSeed(options.seed);
    platform::net::setBroadcastTarget("127.255.255.255");
    qvdriver::ScriptOutcome outcome = qvdriver::ScriptOutcome::Running;
    // The script is moved out here, so this function serves a single call; outcome is a local of
    // main and outlives the game.
    const int code = qv::runGame([&]() -> std::unique_ptr<qv::QuarvelGame> {
        auto game = std::make_unique<qvdriver::ScriptedGame>(std::move(script), outcome);
        game->setFixedInterpolationFactor(options.interpolation);
        return game;
    });
    platform::gl::releaseDrawingSide();
    if (code != 0)
        return code;
    switch (outcome) {
    case qvdriver::ScriptOutcome::Done:
        return 0;
    case qvdriver::ScriptOutcome::OutOfTime:
        return 2;
    case qvdriver::ScriptOutcome::ShotFailed:
        return 4;
    // Running lands here as well as GameEnded: a game that closed with 0 without the script
    // reaching an end.
    default:
        std::cerr << "the game ended before the script" << std::endl;
        return 3;
    }
}
