#pragma once

#include <string>
#include <vector>

namespace tamsic::particles {

// One particle system of an effect, on during [startTime, endTime) of the effect's time.
struct EffectDefParticleSystem {
    std::string name;           // its key in the file
    std::string particleSystem; // particle-system file name
    float startTime = 0.0f;
    float endTime = 0.0f;
    std::string bone; // empty: hangs on the effect's root
};

// One sound event of an effect; a negative end time plays it until the effect ends.
struct EffectDefSound {
    std::string event;
    float startTime = 0.0f;
    float endTime = -1.0f;
};

// What an effect definition file (.pe) holds.
struct EffectDef {
    std::string skeleton;  // model file of the animated model; empty: none
    std::string animation; // the model's animation to play; empty: none
    float duration = 0.0f;
    float startDelay = 0.0f;
    std::vector<EffectDefParticleSystem> particleSystems;
    std::vector<EffectDefSound> sounds;
};

} // namespace tamsic::particles
