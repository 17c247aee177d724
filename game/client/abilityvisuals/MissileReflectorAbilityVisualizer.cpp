/*
 * Plays one pooled effect over a city and fades its model through a shader value. The constructor
 * leases the effect, hooks the model's mesh callback, parents the effect to the city and starts
 * it; update then advances it until it stops by itself, which sets the done flag. The fade is not
 * stored: it is worked out at each mesh draw from the effect's own time, so it follows whatever
 * update has reached.
 */
#include "game/client/abilityvisuals/MissileReflectorAbilityVisualizer.h"

#include "engine/graphics/Shader.h"
#include "engine/particles/Effect.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Material.h"
#include "engine/scene/ModelEntity.h"
#include "engine/scene/ModelMesh.h"
#include "game/client/abilityvisuals/AbilityClientContext.h"
#include "game/client/abilityvisuals/AbilityVisualPools.h"
#include "game/client/abilityvisuals/EffectPool.h"

#include <algorithm>
#include <stdexcept>

namespace qv {

void MissileReflectorAbilityVisualizer::fillPool(AbilityVisualPools& pools, const AbilityClientContext& context)
{
    fillEffectPool(pools.effects(ResourceAbilityType::MissileReflector), context, EFFECT, POOL_SIZE);
}

// Full up to 0.2, then linear down to 0: t = 0.3 gives 1 - 0.5 = 0.5, and from 0.4 on the clamp
// holds it at 0.
float MissileReflectorAbilityVisualizer::alphaAt(float t) { return 1.0f - std::clamp((t - 0.2f) / 0.2f, 0.0f, 1.0f); }

MissileReflectorAbilityVisualizer::MissileReflectorAbilityVisualizer(AbilityClientContext& context,
                                                                     AbilityVisualPools& pools,
                                                                     std::int32_t instanceId,
                                                                     const std::shared_ptr<tamsic::scene::Entity>& city,
                                                                     AbilityUser user)
    : m_context(context), m_instanceId(instanceId), m_effect(pools.effects(ResourceAbilityType::MissileReflector).take())
{
    // Checked before anything is hooked up, because the destructor does not run for an object
    // whose constructor throws.
    if (!m_effect)
        throw std::runtime_error("Missile reflector ability visualizer pool empty!");
    if (const auto& model = m_effect->getModelEntity())
        model->setMeshCallback(
            [this](const std::shared_ptr<tamsic::scene::Entity>&,
                   const std::shared_ptr<tamsic::scene::ModelMesh>& mesh) { onMeshRender(mesh); });
    m_effect->getRootEntity()->setParent(city);
    m_effect->start();
    m_effect->preUpdate();
    if (user == AbilityUser::Local)
        playSound(m_context, "global/sfx/rsa/ReflectorUsed");
}

MissileReflectorAbilityVisualizer::~MissileReflectorAbilityVisualizer()
{
    m_effect->stop(tamsic::particles::EffectStop::Remove);
    // The callback captures this, so it has to be cleared while the lease is still held; a pooled
    // model keeping it would call into a destroyed visualizer.
    if (const auto& model = m_effect->getModelEntity())
        model->clearMeshCallback();
    m_effect->getRootEntity()->setParent(nullptr);
}

void MissileReflectorAbilityVisualizer::onMeshRender(const std::shared_ptr<tamsic::scene::ModelMesh>& mesh) const
{
    // The material holds its shader weakly; a mesh whose shader is gone is drawn without the fade
    // value.
    if (const std::shared_ptr<tamsic::graphics::Shader> shader = mesh->getMaterial().getEffect().lock())
        shader->setFloat("reflectorAlphaAmount", alphaAt(m_effect->getTime()));
}

void MissileReflectorAbilityVisualizer::update(float dt)
{
    m_effect->update(dt);
    if (m_effect->isStopped())
        m_done = true;
}

void MissileReflectorAbilityVisualizer::preUpdate() { m_effect->preUpdate(); }

void MissileReflectorAbilityVisualizer::render(float elapsed, float alpha, const tamsic::util::Matrix4& view,
                                               const tamsic::util::Matrix4& projection)
{
    m_effect->render(elapsed, alpha, view, projection);
}

} // namespace qv
