#pragma once

#include "engine/core/Connection.h"
#include "engine/scene/Entity.h"

#include <memory>

namespace tamsic::graphics {
class ParticleSystem;
class RenderSystem;
} // namespace tamsic::graphics

namespace tamsic::scene {

// An entity that carries a particle system: its emitters follow the entity's world transform, so a
// particle system can hang on a parent or on a bone like any other entity.
class ParticleSystemEntity : public Entity {
public:
    ParticleSystemEntity(graphics::RenderSystem& renderSystem, std::shared_ptr<graphics::ParticleSystem> system);
    ~ParticleSystemEntity() override;

    // Every emitter takes the entity's world position, orientation and scale.
    void updateEmitters();

    // Its owner adds it to the particle engine.
    const std::shared_ptr<graphics::ParticleSystem>& getParticleSystem() const { return m_particleSystem; }

private:
    graphics::RenderSystem* m_renderSystem;
    std::shared_ptr<graphics::ParticleSystem> m_particleSystem;
    ConnectionList m_connections;
};

} // namespace tamsic::scene
