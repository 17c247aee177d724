#pragma once

#include "engine/core/Connection.h"
#include "engine/scene/Entity.h"

#include <memory>

namespace tamsic::graphics {
class RenderSystem;
}

namespace tamsic::particles {

class ParticleSystem;

// An entity that carries a particle system: its emitters follow the entity's world transform, so a
// particle system can hang on a parent or on a bone like any other entity.
class ParticleSystemEntity : public scene::Entity {
public:
    ParticleSystemEntity(graphics::RenderSystem& renderSystem, std::shared_ptr<ParticleSystem> system);
    ~ParticleSystemEntity() override;

    // Every emitter takes the entity's world position, orientation and scale.
    void updateEmitters();

    // Its owner adds it to the particle engine.
    const std::shared_ptr<ParticleSystem>& getParticleSystem() const { return m_particleSystem; }

private:
    graphics::RenderSystem* m_renderSystem;
    std::shared_ptr<ParticleSystem> m_particleSystem;
    util::ConnectionList m_connections;
};

} // namespace tamsic::particles
