#pragma once

namespace tamsic::particles {

// One corner of a particle quad as the particle effects read it (44 bytes).
struct ParticleVertex {
    float x, y, z;
    float r, g, b, a;
    float cornerU, cornerV;
    float angle, halfSize;
};

static_assert(sizeof(ParticleVertex) == 44);

} // namespace tamsic::particles
