#pragma once

#include <cstdint>
#include <memory>

namespace tamsic::particles {
class Effect;
class ParticleSystemEntity;
} // namespace tamsic::particles

namespace tamsic::scene {
class ModelEntity;
} // namespace tamsic::scene

namespace qv {

// Everything one missile on screen is drawn with, built once and attached to the main model's bones;
// the pool owns it between flights and a missile visual holds it during one. The main model and the
// exhaust are always there, the rest only when its file loaded.
struct MissileModelSet {
    std::shared_ptr<tamsic::scene::ModelEntity> mainModel;
    std::shared_ptr<tamsic::scene::ModelEntity> shieldModel;
    std::shared_ptr<tamsic::scene::ModelEntity> zapperModel;
    std::shared_ptr<tamsic::particles::ParticleSystemEntity> exhaust;
    std::shared_ptr<tamsic::particles::ParticleSystemEntity> perfectHitParticles;
    std::shared_ptr<tamsic::particles::ParticleSystemEntity> shieldFlashes;
    std::shared_ptr<tamsic::particles::ParticleSystemEntity> damageParticles;
    std::shared_ptr<tamsic::particles::Effect> explosion;
    std::shared_ptr<tamsic::particles::Effect> zapperHit;
    std::shared_ptr<tamsic::particles::Effect> upgraded;
};

} // namespace qv
