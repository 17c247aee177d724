#pragma once

#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundRecipe.h"

namespace platform::audio {

// Turns recipes into PCM at the mix rate. The same recipe always gives the same samples: noise comes
// from a generator seeded by the layer.
class Synthesizer {
public:
    // An event's sound, mono.
    static SoundBuffer synthesizeEvent(const EventRecipe& recipe);
    enum class CueLayers { Base, Accent, All };
    // A cue's loop in stereo: its base layers, its accent layers or both.
    static SoundBuffer synthesizeCue(const CueRecipe& recipe, CueLayers layers);
};

} // namespace platform::audio
