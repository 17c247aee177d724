#pragma once

#include "engine/core/Color.h"
#include "engine/core/Vector3.h"

namespace tamsic::graphics {

// One particle of an emitter's pool.
struct Particle {
    Vector3 position;
    Vector3 previousPosition;
    Vector3 force;
    Vector3 acceleration;
    Vector3 velocity;
    float size = 1.0f;
    float mass = 1.0f;
    float rotation = 0.0f; // radians
    float age = 0.0f;      // seconds
    float timeToLive = 0.0f;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace tamsic::graphics
