/*
 * Plays a leased model over a city in three steps: the constructor starts "start", update()
 * follows it with the looping "idle", and end() plays "end", after which update() sets m_done. The
 * owner has to keep calling update() after end() for the visual to complete. Without a free part
 * it draws nothing and end() completes it directly.
 */
#include "game/client/abilityvisuals/RadarJamAbilityVisualizer.h"

#include "engine/scene/Entity.h"
#include "game/client/abilityvisuals/AbilityModelPart.h"
#include "game/client/abilityvisuals/AbilityVisualPools.h"

namespace qv {

using tamsic::scene::Playback;

void RadarJamAbilityVisualizer::fillPool(AbilityVisualPools& pools, const AbilityClientContext& context)
{
    AbilityModelPart::fillPool(pools.models(ResourceAbilityType::RadarJam), context, {"radar_jam.bpm"}, POOL_SIZE);
}

RadarJamAbilityVisualizer::RadarJamAbilityVisualizer(AbilityClientContext&, AbilityVisualPools& pools,
                                                     std::int32_t instanceId, const std::shared_ptr<tamsic::scene::Entity>& city)
    : m_instanceId(instanceId), m_part(pools.models(ResourceAbilityType::RadarJam).take())
{
    if (!m_part)
        return;
    m_part->attach(city);
    m_part->setState(AbilityModelPart::STATE_STARTING);
    m_part->play("start", Playback::Once);
}

RadarJamAbilityVisualizer::~RadarJamAbilityVisualizer()
{
    // Takes the part off the city before its lease gives it back to the pool.
    if (m_part)
        m_part->attach(nullptr);
}

void RadarJamAbilityVisualizer::end()
{
    if (!m_part) {
        m_done = true;
        return;
    }
    m_part->setState(AbilityModelPart::STATE_ENDING);
    // m_done stays false here so that the closing clip can be seen; update() sets it.
    m_part->play("end", Playback::Once);
}

void RadarJamAbilityVisualizer::update(float dt)
{
    if (!m_part)
        return;
    m_part->advance(dt);
    // The state tells which one-shot clip has ended, and so whether to idle or to finish.
    if (m_part->getState() == AbilityModelPart::STATE_STARTING && m_part->hasEnded()) {
        m_part->setState(AbilityModelPart::STATE_IDLE);
        m_part->play("idle", Playback::Loop);
    } else if (m_part->getState() == AbilityModelPart::STATE_ENDING && m_part->hasEnded()) {
        m_part->finish();
        m_done = true;
    }
}

void RadarJamAbilityVisualizer::preUpdate()
{
    if (m_part)
        m_part->preUpdate();
}

void RadarJamAbilityVisualizer::render(float elapsed, float alpha, const tamsic::util::Matrix4& view,
                                       const tamsic::util::Matrix4& projection)
{
    if (m_part)
        m_part->render(elapsed, alpha, view, projection);
}

} // namespace qv
