#pragma once

#include <functional>
#include <memory>

namespace qv {

class QuarvelGame;

// The program: one instance at a time, the game started and run on the SDL game controllers as its
// pads, every failure on standard error and in the log. 0 after an orderly end or when another
// instance is running; 1 when the game could not start or ended on an error. Its sound plays through
// the sound device, or goes into the WAV file the environment variable QUARVEL_SOUND_FILE names.
int runGame();

// The same with the game object the function makes, on the headless pads (tests start games of
// their own and script the pads); its sound goes where the audio machine says, or into the file
// QUARVEL_SOUND_FILE names.
int runGame(const std::function<std::unique_ptr<QuarvelGame>()>& makeGame);

} // namespace qv
