/*
 * Copies the entity's world transform into the emitters of its particle system when the parent or
 * the transform changes, so the emitters are moved by signals and need no call per frame.
 */
#include "engine/particles/ParticleSystemEntity.h"

#include "engine/particles/ParticleEmitter.h"
#include "engine/particles/ParticleSystem.h"

namespace tamsic::particles {

// The system must not be null, as updateEmitters uses it unchecked. Nothing is copied yet: the
// emitters keep their own transform until the first signal or a direct updateEmitters call.
ParticleSystemEntity::ParticleSystemEntity(graphics::RenderSystem& renderSystem,
                                           std::shared_ptr<ParticleSystem> system)
    : m_renderSystem(&renderSystem), m_particleSystem(std::move(system))
{
    m_connections.push_back(parentChanged.connect([this](const std::shared_ptr<scene::Entity>&) { updateEmitters(); }));
    m_connections.push_back(transformChanged.connect(this, &ParticleSystemEntity::updateEmitters));
}

ParticleSystemEntity::~ParticleSystemEntity() { m_connections.clear(); }

void ParticleSystemEntity::updateEmitters()
{
    for (const std::shared_ptr<ParticleEmitter>& emitter : m_particleSystem->getEmitters()) {
        emitter->setPosition(getWorldPosition());
        emitter->setOrientation(getWorldOrientation());
        emitter->setScale(getWorldScale());
    }
}

} // namespace tamsic::particles
