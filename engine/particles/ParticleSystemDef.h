#pragma once

#include "engine/particles/EmitterSettings.h"

#include <map>
#include <string>
#include <vector>

namespace tamsic::particles {

using ParticleParameters = std::map<std::string, std::string>;

// One key of an affector's intervals, such as a colour at a fraction of a particle's life.
struct AffectorInterval {
    float time = 0.0f;
    ParticleParameters parameters;
};

struct ParticleAffectorDef {
    std::string affectorType;
    ParticleParameters parameters;
    std::vector<AffectorInterval> intervals;
};

struct ParticleEmitterDef {
    std::string emitterType;
    EmitterSettings settings;
    ParticleParameters customInitParameters;
    std::vector<ParticleAffectorDef> affectors; // this emitter's own
};

// What a particle-system file holds: its emitters and the affectors shared by all of them.
struct ParticleSystemDef {
    std::vector<ParticleEmitterDef> emitters;
    std::vector<ParticleAffectorDef> affectors;
};

} // namespace tamsic::particles
