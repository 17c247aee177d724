#pragma once

#include <cstdint>
#include <string>

namespace tamsic::particles {

// One entry of a particle material file.
struct ParticleMaterialDef {
    std::string name;
    std::string textureFile;
    std::string effectFile;
    bool alphaBlendEnable = false;
    std::int32_t srcBlend = 0; // engine blend factors
    std::int32_t destBlend = 0;
    bool zEnable = false;
    bool zWriteEnable = false;
    std::int32_t capacity = 0; // particles per frame
};

} // namespace tamsic::particles
