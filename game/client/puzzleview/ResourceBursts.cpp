/*
 * Lends pooled particle systems to short bursts and takes them back afterwards. Stocking a pool
 * comes first; a spawn then moves one system from the pool of its key to the look's in-flight
 * list, and ageing or a full return moves it back. Between calls a system sits either in its pool
 * or in that list. The pools and the list live in the look passed in, so bursts must be aged and
 * returned with the same look they were spawned on.
 */
#include "game/client/puzzleview/ResourceBursts.h"

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/particles/ParticleSystemEntity.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/ModelEntity.h"
#include "game/context/GameContext.h"

namespace qv {

using tamsic::particles::ParticleSystemEntity;

namespace {

// Poison bursts start this far below 0 and so live one second longer.
constexpr float POISON_BURST_HEAD_START = -1.0f;

} // namespace

void ResourceBursts::loadPool(PuzzleContentSet& set, std::int32_t key, const std::string& file) const
{
    // Systems are appended, so loading the same key twice enlarges its pool instead of replacing
    // it.
    std::vector<std::shared_ptr<ParticleSystemEntity>>& pool = set.particlePools[key];
    tamsic::resources::ResourceFolder<tamsic::particles::ParticleSystem>* folder =
        m_context->m_resourceManager ? m_context->m_resourceManager->getParticleSystemFolder() : nullptr;
    if (!folder || !m_context->m_renderSystem)
        return;
    for (std::int32_t i = 0; i < POOL_SIZE; ++i) {
        std::shared_ptr<tamsic::particles::ParticleSystem> system = folder->createInstance(file);
        if (!system)
            return;
        auto entity = std::make_shared<ParticleSystemEntity>(*m_context->m_renderSystem, system);
        entity->setInterpolated(false);
        pool.push_back(entity);
    }
}

void ResourceBursts::spawn(PuzzleContentSet& set, std::int32_t key, const tamsic::util::Vector3& place,
                           const tamsic::util::Vector3& scale) const
{
    std::vector<std::shared_ptr<ParticleSystemEntity>>& pool = set.particlePools[key];
    // Nothing is allocated during play: once the key's systems are all in flight, a further burst
    // is dropped until one comes back.
    if (pool.empty())
        return;
    std::shared_ptr<ParticleSystemEntity> system = pool.back();
    pool.pop_back();
    // The system may have served an earlier burst, so its emitters are reset before they start
    // again.
    system->getParticleSystem()->resetEmitters();
    system->getParticleSystem()->startEmitters();
    system->setParent(set.currentFrame);
    system->setPosition(place);
    system->setScale(scale);
    system->updateEmitters();
    tamsic::particles::ParticleSystemEngine* engine = m_context->m_particleSystemEngine;
    if (engine && !engine->hasParticleSystem(system->getParticleSystem()))
        engine->addParticleSystem(system->getParticleSystem());
    // With steps of 0.5 s an ordinary burst reaches age 2.0 and goes back on the fourth step; a
    // POISON_KEY burst starts at -1.0 and needs six. FRESH_POISON_KEY bursts start at 0.
    set.particlesInFlight.push_back({system, key, key == POISON_KEY ? POISON_BURST_HEAD_START : 0.0f});
}

void ResourceBursts::preUpdate(const PuzzleContentSet& set) const
{
    for (const PuzzleContentSet::Burst& burst : set.particlesInFlight)
        burst.system->update();
}

void ResourceBursts::advance(PuzzleContentSet& set, float dt) const
{
    std::vector<PuzzleContentSet::Burst>& inFlight = set.particlesInFlight;
    for (auto it = inFlight.begin(); it != inFlight.end();) {
        it->age += dt;
        if (it->age < LIFETIME) {
            ++it;
            continue;
        }
        // Must come before the erase, which destroys the burst this reads.
        giveBack(set, *it);
        it = inFlight.erase(it);
    }
}

void ResourceBursts::returnAll(PuzzleContentSet& set) const
{
    for (const PuzzleContentSet::Burst& burst : set.particlesInFlight)
        giveBack(set, burst);
    set.particlesInFlight.clear();
}

// Leaves the in-flight list alone, so returnAll can loop over it while calling this; the caller
// has to drop the entry itself.
void ResourceBursts::giveBack(PuzzleContentSet& set, const PuzzleContentSet::Burst& burst) const
{
    const std::shared_ptr<tamsic::particles::ParticleSystem>& system = burst.system->getParticleSystem();
    system->stopEmitters();
    tamsic::particles::ParticleSystemEngine* engine = m_context->m_particleSystemEngine;
    if (engine && engine->hasParticleSystem(system))
        engine->removeParticleSystem(system);
    set.particlePools[burst.key].push_back(burst.system);
}

} // namespace qv
