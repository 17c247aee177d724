#pragma once

#include "game/board/BlockElement.h"
#include "game/client/puzzleview/BlockTextures.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tamsic::particles {
class ParticleSystemEntity;
}

namespace tamsic::scene {
class AnimationState;
class ModelEntity;
} // namespace tamsic::scene

namespace qv {

// One look of the puzzle view (the normal look or the dead-puzzler look): its frames by city, the
// selection marker and highlights, the resource particle pools and bursts in flight, and the block
// textures by kind.
struct PuzzleContentSet {
    struct Burst {
        std::shared_ptr<tamsic::particles::ParticleSystemEntity> system;
        std::int32_t key = 0;
        float age = 0.0f; // seconds; starts below 0 for bursts that live longer
    };

    std::map<std::int32_t, std::shared_ptr<tamsic::scene::ModelEntity>> frames;
    std::shared_ptr<tamsic::scene::ModelEntity> currentFrame;
    std::shared_ptr<tamsic::scene::AnimationState> frameIdle;
    std::shared_ptr<tamsic::scene::ModelEntity> marker;
    std::shared_ptr<tamsic::scene::ModelEntity> columnHighlight;
    std::shared_ptr<tamsic::scene::ModelEntity> rowHighlight;
    std::map<std::int32_t, std::vector<std::shared_ptr<tamsic::particles::ParticleSystemEntity>>> particlePools;
    std::vector<Burst> particlesInFlight;
    std::map<BlockKind, BlockTextures> blockTextures;
};

} // namespace qv
