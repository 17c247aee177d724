#include "MovieScript.h"
#include "ScriptedGame.h"

#include "game/frontend/RunGame.h"
#include "platform/net/NetSettings.h"

#include <fstream>
#include <iostream>
#include <sstream>

// The game run from a script of movie commands, for tests of whole runs: the shipped game on the
// headless backends in the working directory, with its LAN broadcast kept on the loopback network.
// Exit codes: the game's own (0, 1), 2 when a wait outlasted its limit, 3 when the game ended before
// the script did, 64 for a bad command line or script.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: quarvel-scripted SCRIPT" << std::endl;
        return 64;
    }
    std::ifstream file(argv[1]);
    if (!file) {
        std::cerr << "cannot read the script: " << argv[1] << std::endl;
        return 64;
    }
    std::ostringstream text;
    text << file.rdbuf();
    qvdriver::MovieScript script = qvdriver::parseMovieScript(text.str());
    if (!script.error.empty()) {
        std::cerr << argv[1] << ": " << script.error << std::endl;
        return 64;
    }

    platform::net::setBroadcastTarget("127.255.255.255");
    qvdriver::ScriptOutcome outcome = qvdriver::ScriptOutcome::Running;
    const int code = qv::runGame([&]() -> std::unique_ptr<qv::QuarvelGame> {
        return std::make_unique<qvdriver::ScriptedGame>(std::move(script), outcome);
    });
    if (code != 0)
        return code;
    switch (outcome) {
    case qvdriver::ScriptOutcome::Done:
        return 0;
    case qvdriver::ScriptOutcome::OutOfTime:
        return 2;
    default:
        std::cerr << "the game ended before the script" << std::endl;
        return 3;
    }
}
