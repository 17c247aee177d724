/*
 * Passes each call on to its emitters in the order they were added; the simulation state lives in
 * the emitters. In each step storePreviousPositions comes before update, or the old positions are
 * lost to interpolation.
 */
#include "engine/particles/ParticleSystem.h"

#include "engine/particles/ParticleEmitter.h"

namespace tamsic::particles {

// Each emitter is cloned with its live particles, but the clones share their affector objects with
// the originals.
std::shared_ptr<ParticleSystem> ParticleSystem::clone() const
{
    auto copy = std::make_shared<ParticleSystem>();
    for (const std::shared_ptr<ParticleEmitter>& emitter : m_emitters)
        copy->addEmitter(emitter->clone());
    return copy;
}

void ParticleSystem::startEmitters()
{
    for (const auto& emitter : m_emitters)
        emitter->start();
}

void ParticleSystem::stopEmitters()
{
    for (const auto& emitter : m_emitters)
        emitter->stop();
}

void ParticleSystem::resetEmitters()
{
    for (const auto& emitter : m_emitters)
        emitter->reset();
}

void ParticleSystem::update(float dt)
{
    for (const auto& emitter : m_emitters)
        emitter->update(dt);
}

// Reaches the emitters present now; one added later keeps its own scale.
void ParticleSystem::setEmissionRateScale(float scale)
{
    for (const auto& emitter : m_emitters)
        emitter->setEmissionRateScale(scale);
}

void ParticleSystem::storePreviousPositions()
{
    for (const auto& emitter : m_emitters)
        emitter->storePreviousPositions();
}

void ParticleSystem::addEmitter(std::shared_ptr<ParticleEmitter> emitter) { m_emitters.push_back(std::move(emitter)); }

} // namespace tamsic::particles
