#pragma once

namespace platform::gfx {

// Interrupt and termination signals close the game's window like its close button: the first one
// only sets a flag, the next message pump of a window posts the close message, and the program ends
// in its own order. A second signal ends the program at once.
void installCloseSignalHandlers();

// True once for each signal since the last call (the pump asks).
bool takeCloseRequest();

} // namespace platform::gfx
