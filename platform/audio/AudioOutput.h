#pragma once

#include "platform/audio/MixState.h"

namespace platform::audio {

// Where the mix goes. The event system hands every update's state over and tells how much game time
// passed; an output either mixes that much at once (a file) or lets its own thread pull (a device).
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    virtual void submit(MixState state) = 0;
    virtual void advance(double seconds) = 0;
};

} // namespace platform::audio
