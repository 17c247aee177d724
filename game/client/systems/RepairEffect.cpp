/*
 * Plays a looping model clip and a particle system hung from that model as one effect that can be
 * used again and again. start() rewinds the clip and lists the system with the particle engine,
 * and update() advances the clip until it ends. fadeOut() gives the soft ending by turning the
 * loop off, while stop() cuts everything at once. Both update() and stop() take the system out of
 * the engine through stopParticles().
 */
#include "game/client/systems/RepairEffect.h"

#include "engine/core/Exception.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/particles/ParticleSystemEntity.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/ModelEntity.h"
#include "game/context/GameContext.h"

namespace qv {

RepairEffect::RepairEffect(const std::shared_ptr<tamsic::scene::Model>& model,
                           const std::shared_ptr<tamsic::particles::ParticleSystem>& particleSystem,
                           GameContext& context)
    : m_context(&context)
{
    if (!model || context.m_renderSystem == nullptr)
        throw tamsic::util::Exception("RepairEffect::RepairEffect() - Unable to load entity");
    m_model = std::make_shared<tamsic::scene::ModelEntity>(*context.m_renderSystem, model);
    // The clip may be null; the methods that use it test for that, and the effect then runs on its
    // particles alone.
    m_clip = m_model->getAnimationState("healing");
    if (!particleSystem)
        throw tamsic::util::Exception("RepairEffect::RepairEffect() - Unable to create particle system");
    // The emitters stay closed until start(), so an effect waiting to be lent gives off nothing.
    particleSystem->stopEmitters();
    m_particles = std::make_shared<tamsic::particles::ParticleSystemEntity>(*context.m_renderSystem, particleSystem);
    m_model->attachToBone(m_particles, "bone0");
    // When attaching to the bone has left the particles without a parent, they hang from the model
    // itself and still follow the city.
    if (m_particles->getParent() == nullptr)
        m_particles->setParent(m_model);
}

// Lent effects are stopped when they come back, so there is nothing left to take out of the engine;
// the engine may already be gone here.
RepairEffect::~RepairEffect() = default;

const std::shared_ptr<tamsic::particles::ParticleSystem>& RepairEffect::getParticleSystem() const
{
    return m_particles->getParticleSystem();
}

void RepairEffect::attach(const std::shared_ptr<tamsic::scene::Entity>& node)
{
    m_model->setParent(node);
}

void RepairEffect::detach()
{
    m_model->setParent(nullptr);
}

void RepairEffect::start()
{
    m_model->disableAllAnimations();
    if (m_clip) {
        m_clip->setTime(0.0f);
        m_clip->setEnabled(true);
        m_clip->setLoop(true);
    }
    tamsic::particles::ParticleSystemEngine* const engine = m_context->m_particleSystemEngine;
    // A lent effect may come back while its system is still listed; listing it twice would draw
    // and advance it twice.
    if (engine != nullptr && !engine->hasParticleSystem(getParticleSystem()))
        engine->addParticleSystem(getParticleSystem());
    getParticleSystem()->startEmitters();
    m_running = true;
    m_fading = false;
    m_finished = false;
}

void RepairEffect::update(float dt)
{
    if (!m_running)
        return;
    if (m_clip)
        m_clip->addTime(dt);
    // Without its clip the effect ends as soon as it is told to fade.
    const bool ended = m_clip ? m_clip->hasEnded() : m_fading;
    if (!ended)
        return;
    m_running = false;
    m_finished = true;
    stopParticles();
}

void RepairEffect::fadeOut()
{
    // update() reads this flag only when there is no clip; with a clip, turning the loop off is
    // what lets it end.
    m_fading = true;
    if (m_clip)
        m_clip->setLoop(false);
    getParticleSystem()->stopEmitters();
}

void RepairEffect::stop()
{
    m_running = false;
    m_fading = false;
    if (m_clip)
        m_clip->setEnabled(false);
    getParticleSystem()->stopEmitters();
    stopParticles();
}

void RepairEffect::stopParticles()
{
    // The engine is asked first, so a second call does no harm, as when stop() follows an update()
    // that has already ended the effect.
    tamsic::particles::ParticleSystemEngine* const engine = m_context->m_particleSystemEngine;
    if (engine != nullptr && engine->hasParticleSystem(getParticleSystem()))
        engine->removeParticleSystem(getParticleSystem());
}

void RepairEffect::preTick()
{
    // The model goes first because the particles take their place from it.
    m_model->update();
    m_particles->update();
}

void RepairEffect::render(float elapsed, float alpha)
{
    m_model->render(elapsed, alpha, m_context->m_viewMatrix, m_context->m_projectionMatrix);
}

} // namespace qv
