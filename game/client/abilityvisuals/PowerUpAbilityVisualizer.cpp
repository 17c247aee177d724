/*
 * Plays a pooled model over a city: the constructor leases a part and plays "create", update()
 * moves on to the looping "idle", and end() plays "death", after which m_done is set. restart()
 * goes back to "create" from whatever state the part is in. When the pool has no part to give, the
 * sounds still play and end() completes at once.
 */
#include "game/client/abilityvisuals/PowerUpAbilityVisualizer.h"

#include "engine/scene/Entity.h"
#include "engine/scene/ModelEntity.h"
#include "game/client/abilityvisuals/AbilityClientContext.h"
#include "game/client/abilityvisuals/AbilityModelPart.h"
#include "game/client/abilityvisuals/AbilityVisualPools.h"

namespace qv {

using tamsic::scene::Playback;

void PowerUpAbilityVisualizer::fillPool(AbilityVisualPools& pools, const AbilityClientContext& context)
{
    AbilityPool<AbilityModelPart>& pool = pools.models(ResourceAbilityType::PowerUp);
    for (std::size_t i = 0; i < POOL_SIZE; ++i) {
        // A part that can't be created ends the filling; the pool keeps those already added.
        std::shared_ptr<AbilityModelPart> part = AbilityModelPart::create(context, {"power_up.bpm"});
        if (!part)
            return;
        // The lift of 15 along the parent's z belongs to the pooled model, so the constructor
        // attaches a part without placing it.
        part->getModel(0)->translate({0.0f, 0.0f, 15.0f}, tamsic::scene::TransformSpace::Parent);
        pool.add(std::move(part));
    }
}

PowerUpAbilityVisualizer::PowerUpAbilityVisualizer(AbilityClientContext& context, AbilityVisualPools& pools,
                                                   std::int32_t instanceId,
                                                   const std::shared_ptr<tamsic::scene::Entity>& city,
                                                   AbilityTarget owner, AbilityUser user)
    : m_context(context), m_instanceId(instanceId), m_node(std::make_shared<tamsic::scene::Entity>()),
      m_part(pools.models(ResourceAbilityType::PowerUp).take()), m_ownerIsLocal(owner == AbilityTarget::Local)
{
    m_node->setParent(city);
    if (m_part) {
        m_part->attach(m_node);
        m_part->setState(AbilityModelPart::STATE_STARTING);
        m_part->play("create", Playback::Once);
    }
    if (user == AbilityUser::Local)
        playSound(m_context, "global/sfx/rsa/PowerUpUsed");
}

PowerUpAbilityVisualizer::~PowerUpAbilityVisualizer()
{
    // The part returns to the pool with its lease after this body, so it has to leave m_node
    // first.
    if (m_part)
        m_part->attach(nullptr);
    m_node->setParent(nullptr);
}

void PowerUpAbilityVisualizer::restart(AbilityUser user)
{
    if (m_part) {
        // During "death" this also replaces the dying state, so update() leads back to "idle"
        // instead of finishing.
        m_part->setState(AbilityModelPart::STATE_STARTING);
        m_part->play("create", Playback::Once);
    }
    if (user == AbilityUser::Local)
        playSound(m_context, "global/sfx/rsa/PowerUpUsed");
}

void PowerUpAbilityVisualizer::end()
{
    if (m_ownerIsLocal)
        playSound(m_context, "global/sfx/rsa/PowerUpOver");
    if (!m_part) {
        m_done = true;
        return;
    }
    m_part->setState(AbilityModelPart::STATE_DYING);
    m_part->play("death", Playback::Once);
    // An empty clip name means there is no death animation to wait for.
    if (m_part->getClip().empty())
        finish();
}

// Needs a part: both callers have checked m_part before they get here.
void PowerUpAbilityVisualizer::finish()
{
    m_part->finish();
    m_done = true;
}

void PowerUpAbilityVisualizer::update(float dt)
{
    if (!m_part)
        return;
    m_part->advance(dt);
    // advance() runs first so that hasEnded() covers this frame's time. "idle" loops with no case
    // here, so it lasts until restart() or end().
    if (m_part->getState() == AbilityModelPart::STATE_STARTING && m_part->hasEnded()) {
        m_part->setState(AbilityModelPart::STATE_IDLE);
        m_part->play("idle", Playback::Loop);
    } else if (m_part->getState() == AbilityModelPart::STATE_DYING && m_part->hasEnded()) {
        finish();
    }
}

void PowerUpAbilityVisualizer::preUpdate()
{
    m_node->update();
    if (m_part)
        m_part->preUpdate();
}

void PowerUpAbilityVisualizer::render(float elapsed, float alpha, const tamsic::util::Matrix4& view,
                                      const tamsic::util::Matrix4& projection)
{
    if (m_part)
        m_part->render(elapsed, alpha, view, projection);
}

} // namespace qv
