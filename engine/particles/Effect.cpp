/*
 * Builds the entities, particle systems and sounds of an effect definition and runs them on a
 * timeline. start() arms the effect, update() counts the start delay and then plays, and stop()
 * ends it, either on request or when the duration is reached. One clock, m_time, serves first for
 * the delay and then for the effect's own time. Each entry's started flag makes its window open
 * and close just once per run. The render system, particle engine, resources and sound system are
 * held as plain pointers and not owned.
 */
#include "engine/particles/Effect.h"

#include "engine/media/SoundSystem.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/particles/ParticleSystemEntity.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/Entity.h"
#include "engine/scene/ModelEntity.h"

namespace tamsic::particles {

Effect::Effect(graphics::RenderSystem& renderSystem, ParticleSystemEngine& particleEngine,
               resources::ResourceManager& resources, media::SoundSystem& soundSystem, const EffectDef& definition)
    : m_renderSystem(&renderSystem),
      m_particleEngine(&particleEngine),
      m_resources(&resources),
      m_soundSystem(&soundSystem),
      m_duration(definition.duration),
      m_startDelay(definition.startDelay),
      m_rootEntity(std::make_shared<scene::Entity>())
{
    m_rootEntity->update();
    if (!definition.skeleton.empty())
        m_modelEntity = scene::createModelEntity(definition.skeleton, renderSystem, resources, scene::ModelCopy::Shared);
    if (m_modelEntity) {
        m_modelEntity->setParent(m_rootEntity);
        if (!definition.animation.empty())
            m_animationState = m_modelEntity->getAnimationState(definition.animation);
        // The animation stays off until the start delay has run out in update().
        if (m_animationState)
            m_animationState->setEnabled(false);
    }
    // The model must exist by now, because systems with a bone are attached to it.
    addParticleSystems(definition);
    for (const EffectDefSound& sound : definition.sounds)
        m_sounds.push_back({sound.startTime, sound.endTime, false, media::SoundEvent{}, sound.event});
}

Effect::~Effect()
{
    // This calls into the particle engine and walks both entry lists, so the engine must still be
    // alive and the lists are cleared afterwards.
    stop(EffectStop::Remove);
    m_animationState.reset();
    m_modelEntity.reset();
    m_rootEntity.reset();
    m_particleSystems.clear();
    m_sounds.clear();
}

void Effect::addParticleSystems(const EffectDef& definition)
{
    resources::ResourceFolder<ParticleSystem>* const folder = m_resources->getParticleSystemFolder();
    // Without a particle system folder the effect still has its model and sounds.
    if (folder == nullptr)
        return;
    for (const EffectDefParticleSystem& entry : definition.particleSystems) {
        const std::shared_ptr<ParticleSystem> instance = folder->createInstance(entry.particleSystem);
        if (!instance)
            continue;
        auto entity = std::make_shared<ParticleSystemEntity>(*m_renderSystem, instance);
        // The system joins the engine right away but must not emit before update() opens its
        // window.
        instance->stopEmitters();
        if (!entry.bone.empty() && m_modelEntity)
            m_modelEntity->attachToBone(entity, entry.bone);
        // Without the bone (or a model) the system hangs on the root, so it still follows the effect.
        if (entity->getParent() == nullptr)
            entity->setParent(m_rootEntity);
        entity->update();
        m_particleSystems.push_back({entry.startTime, entry.endTime, false, entity});
        m_particleEngine->addParticleSystem(instance);
    }
}

void Effect::start()
{
    // Resets the clock and the started flags, so a restart in mid-play opens every window afresh.
    stop(EffectStop::Silence);
    m_armed = true;
    m_stopped = false;
}

void Effect::stop(EffectStop how)
{
    if (m_modelEntity)
        m_modelEntity->disableAllAnimations();
    m_time = 0.0f;
    m_armed = false;
    m_playing = false;
    m_stopped = true;
    for (ParticleSystemEntry& entry : m_particleSystems) {
        entry.entity->getParticleSystem()->stopEmitters();
        entry.started = false;
    }
    for (SoundEntry& entry : m_sounds) {
        entry.event.stop();
        entry.started = false;
    }
    if (how == EffectStop::Silence)
        return;
    for (const ParticleSystemEntry& entry : m_particleSystems) {
        const std::shared_ptr<ParticleSystem>& system = entry.entity->getParticleSystem();
        // A system may already have left through an earlier Remove, so membership is checked
        // first.
        if (m_particleEngine->hasParticleSystem(system))
            m_particleEngine->removeParticleSystem(system);
    }
}

void Effect::update(float dt)
{
    if (m_armed) {
        m_time += dt;
        if (m_time >= m_startDelay) {
            // The clock restarts for the effect's own time, and this same call goes on to play its
            // first step. With a delay of 0.5 and steps of 0.2, the third call reaches 0.6, resets
            // to 0 and ends at 0.2.
            m_time = 0.0f;
            m_playing = true;
            m_armed = false;
            if (m_animationState) {
                m_animationState->setEnabled(true);
                m_animationState->setTime(0.0f);
                m_animationState->setLoop(false);
            }
        }
    }
    if (!m_playing)
        return;
    m_time += dt;
    if (m_time >= m_duration) {
        // Windows that last until the duration are closed here, since the entry loops below are
        // not reached.
        stop(EffectStop::Silence);
        return;
    }
    if (m_animationState)
        m_animationState->addTime(dt);
    for (ParticleSystemEntry& entry : m_particleSystems) {
        const std::shared_ptr<ParticleSystem>& system = entry.entity->getParticleSystem();
        if (entry.startTime <= m_time && m_time < entry.endTime && !entry.started) {
            // After a stop with Remove the system is no longer in the engine and has to be added
            // again before it emits.
            if (!m_particleEngine->hasParticleSystem(system))
                m_particleEngine->addParticleSystem(system);
            system->startEmitters();
            entry.started = true;
        } else if (entry.endTime <= m_time && entry.started) {
            system->stopEmitters();
            entry.started = false;
        }
    }
    for (SoundEntry& entry : m_sounds) {
        // A negative end has no closing time to test; stop() silences such a sound.
        if (entry.endTime < 0.0f) {
            if (entry.startTime <= m_time && !entry.started)
                startSound(entry);
            continue;
        }
        if (entry.startTime <= m_time && m_time < entry.endTime && !entry.started) {
            startSound(entry);
        } else if (entry.endTime <= m_time && entry.started) {
            entry.event.stop();
            entry.started = false;
        }
    }
}

void Effect::startSound(SoundEntry& entry)
{
    // Set before the lookup, so an event that can't be found is tried once per run and not on
    // every step.
    entry.started = true;
    if (m_soundSystem->getEvent(entry.path, entry.event))
        entry.event.start();
}

void Effect::preUpdate()
{
    // The model goes before the particle systems, which may hang on its bones. Both are updated
    // whether or not the effect is playing.
    if (m_modelEntity)
        m_modelEntity->update();
    for (const ParticleSystemEntry& entry : m_particleSystems)
        entry.entity->update();
}

void Effect::render(float elapsed, float alpha, const util::Matrix4& view, const util::Matrix4& projection)
{
    // The model shows during play alone, not during the start delay.
    if (m_modelEntity && m_playing)
        m_modelEntity->render(elapsed, alpha, view, projection);
}

} // namespace tamsic::particles
