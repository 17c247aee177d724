/*
 * Builds the pool of repair effects at construction, all on one shared model, so that later
 * repairs only borrow and return them.
 */
#include "game/client/systems/FoeRepairVisualizer.h"

#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Model.h"
#include "game/context/GameContext.h"

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

FoeRepairVisualizer::FoeRepairVisualizer(GameContext& context)
{
    if (context.m_resourceManager == nullptr)
        return;
    tamsic::resources::ResourceFolder<tamsic::scene::Model>* const models = context.m_resourceManager->getModelFolder();
    tamsic::resources::ResourceFolder<tamsic::particles::ParticleSystem>* const particles =
        context.m_resourceManager->getParticleSystemFolder();
    if (models == nullptr)
        return;
    m_model = models->get("repair.bpm").lock();
    if (!m_model)
        return;
    for (std::size_t i = 0; i < POOL_SIZE; ++i) {
        try {
            // Without a particle folder the effect is still built, with a null particle system.
            std::shared_ptr<tamsic::particles::ParticleSystem> system =
                particles != nullptr ? particles->createInstance("repair_particle_system.ps") : nullptr;
            m_pool.add(std::make_shared<RepairEffect>(m_model, system, context));
        } catch (const tamsic::util::Exception& e) {
            log(LogLevel::Error, "FoeRepairVisualizer::createPools() - ", e.what());
        }
    }
}

} // namespace qv
