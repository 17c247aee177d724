#pragma once

#include "engine/core/Color.h"
#include "engine/core/Vector3.h"

#include <cstdint>
#include <string>

namespace tamsic::particles {

// What a particle-system file says about one emitter; each emitter keeps its own copy.
struct EmitterSettings {
    std::string materialName;
    std::int32_t maxNumParticles = 0;
    float emissionRate = 0.0f; // particles per second
    float minDuration = 0.0f;  // one emitting phase, seconds
    float maxDuration = 0.0f;
    float minRepeatDelay = 0.0f; // one pause, seconds
    float maxRepeatDelay = 0.0f;
    util::Vector3 position;  // offset of the emission shape
    util::Vector3 direction; // normalised by the emitter
    float angle = 0.0f; // spread, degrees
    float particleMinTimeToLive = 0.0f;
    float particleMaxTimeToLive = 0.0f;
    util::Color particleMinStartColor;
    util::Color particleMaxStartColor;
    float particleMinVelocity = 0.0f;
    float particleMaxVelocity = 0.0f;
    float particleMinRotation = 0.0f;
    float particleMaxRotation = 0.0f;
    float particleMinSize = 0.0f;
    float particleMaxSize = 0.0f;
    float particleMinMass = 0.0f;
    float particleMaxMass = 0.0f;
    bool particlesOriented = false;
};

} // namespace tamsic::particles
