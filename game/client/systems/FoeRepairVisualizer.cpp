#include "game/client/systems/FoeRepairVisualizer.h"

#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Model.h"
#include "game/client/systems/RepairEffect.h"
#include "game/context/GameContext.h"

namespace qv {

using tamsic::util::log;
using tamsic::util::LOG_ERROR;

void FoeRepairVisualizer::createPools(GameContext& context)
{
    releasePools();
    if (context.m_resourceManager == nullptr)
        return;
    tamsic::ResourceFolder<tamsic::scene::Model>* const models = context.m_resourceManager->getModelFolder();
    tamsic::ResourceFolder<tamsic::graphics::ParticleSystem>* const particles =
        context.m_resourceManager->getParticleSystemFolder();
    if (models == nullptr)
        return;
    s_model = models->get("repair.bpm").lock();
    if (!s_model)
        return;
    for (std::size_t i = 0; i < POOL_SIZE; ++i) {
        try {
            std::shared_ptr<tamsic::graphics::ParticleSystem> system =
                particles != nullptr ? particles->createInstance("repair_particle_system.ps") : nullptr;
            s_pool.push_back(std::make_shared<RepairEffect>(s_model, system, context));
        } catch (const tamsic::util::Exception& e) {
            log(LOG_ERROR, "FoeRepairVisualizer::createPools() - ", e.what());
        }
    }
}

void FoeRepairVisualizer::releasePools()
{
    s_pool.clear();
    s_model.reset();
}

std::shared_ptr<RepairEffect> FoeRepairVisualizer::take()
{
    if (s_pool.empty())
        return nullptr;
    std::shared_ptr<RepairEffect> effect = std::move(s_pool.front());
    s_pool.pop_front();
    return effect;
}

void FoeRepairVisualizer::giveBack(std::shared_ptr<RepairEffect> effect)
{
    if (effect)
        s_pool.push_back(std::move(effect));
}

} // namespace qv
