/*
 * Shows a halo in two stages: spawn plays a clip once, and when update sees it end, a looping idle
 * clip takes over and the particles start. hide ends both stages and takes the particle system out
 * of the engine. The model, its clips and the particles are each optional, and the methods pass
 * over what could not be loaded.
 */
#include "game/client/world/DPCDeadCityHalo.h"

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/particles/ParticleSystemEntity.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/ModelEntity.h"
#include "game/context/GameContext.h"
#include "game/client/world/WorldResources.h"

namespace qv {

using tamsic::scene::Playback;

DPCDeadCityHalo::DPCDeadCityHalo(GameContext& context)
    : m_context(&context), m_node(std::make_shared<tamsic::scene::Entity>())
{
    m_model = createWorldModel(context, "dpc_dead_city_halo.bpm");
    if (m_model) {
        m_model->setParent(m_node);
        m_clip = m_model->getAnimationState("spawn");
        if (m_clip) {
            m_clip->setTime(0.0f);
            m_clip->setLoop(false);
            m_clip->setEnabled(false);
        }
    }
    tamsic::resources::ResourceFolder<tamsic::particles::ParticleSystem>* const folder =
        context.m_resourceManager->getParticleSystemFolder();
    std::shared_ptr<tamsic::particles::ParticleSystem> system =
        folder != nullptr ? folder->createInstance("dpc_dead_city_halo.ps") : nullptr;
    if (system) {
        system->stopEmitters();
        m_particles = std::make_shared<tamsic::particles::ParticleSystemEntity>(*context.m_renderSystem, system);
        if (m_model)
            m_model->attachToBone(m_particles, "bone4");
        // Without a model, or if attaching set no parent, the particles hang from the node so that
        // they still belong to the halo.
        if (m_particles->getParent() == nullptr)
            m_particles->setParent(m_node);
    }
}

DPCDeadCityHalo::~DPCDeadCityHalo()
{
    // A halo destroyed while its particles run has to take its system out of the engine, where it
    // would otherwise stay registered.
    hide();
}

void DPCDeadCityHalo::spawn()
{
    m_active = true;
    playClip("spawn", Playback::Once);
}

void DPCDeadCityHalo::hide()
{
    m_active = false;
    if (m_clip)
        m_clip->setEnabled(false);
    if (!m_particles)
        return;
    const std::shared_ptr<tamsic::particles::ParticleSystem>& system = m_particles->getParticleSystem();
    system->stopEmitters();
    tamsic::particles::ParticleSystemEngine* const engine = m_context->m_particleSystemEngine;
    if (engine != nullptr && engine->hasParticleSystem(system))
        engine->removeParticleSystem(system);
}

void DPCDeadCityHalo::update(float dt)
{
    if (!m_active || !m_clip || !m_model)
        return;
    m_clip->addTime(dt);
    if (!m_clip->hasEnded())
        return;
    playClip("idle", Playback::Loop);
    // playClip has just replaced m_clip, which is null when the model has no idle clip; the
    // particles then stay off and later updates return early.
    if (!m_clip || !m_particles)
        return;
    const std::shared_ptr<tamsic::particles::ParticleSystem>& system = m_particles->getParticleSystem();
    tamsic::particles::ParticleSystemEngine* const engine = m_context->m_particleSystemEngine;
    if (engine != nullptr && !engine->hasParticleSystem(system))
        engine->addParticleSystem(system);
    system->startEmitters();
}

void DPCDeadCityHalo::preTick()
{
    // Parents go first: the model hangs from the node, and the particles from the model's bone or
    // the node.
    m_node->update();
    if (m_model)
        m_model->update();
    if (m_particles)
        m_particles->update();
}

void DPCDeadCityHalo::render(float elapsed, float alpha)
{
    if (m_model)
        m_model->render(elapsed, alpha, m_context->m_viewMatrix, m_context->m_projectionMatrix);
}

void DPCDeadCityHalo::playClip(const char* name, Playback playback)
{
    if (!m_model)
        return;
    m_model->disableAllAnimations();
    // m_clip is replaced even when the clip is missing, so update stops instead of advancing the
    // old one.
    m_clip = m_model->getAnimationState(name);
    if (!m_clip)
        return;
    m_clip->setTime(0.0f);
    m_clip->setLoop(playback == Playback::Loop);
    m_clip->setEnabled(true);
}

} // namespace qv
