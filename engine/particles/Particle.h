#pragma once

#include "engine/core/Color.h"
#include "engine/core/Vector3.h"

namespace tamsic::particles {

// One particle of an emitter's pool.
struct Particle {
    util::Vector3 position;
    util::Vector3 previousPosition;
    util::Vector3 force;
    util::Vector3 acceleration;
    util::Vector3 velocity;
    float size = 1.0f;
    float mass = 1.0f;
    float rotation = 0.0f; // radians
    float age = 0.0f;      // seconds
    float timeToLive = 0.0f;
    util::Color color{1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace tamsic::particles
