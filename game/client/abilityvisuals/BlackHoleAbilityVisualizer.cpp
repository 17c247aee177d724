/*
 * Shows one black hole over a city from creation to collapse, driving a two-model part leased from
 * a pool and the sounds around it. The constructor hangs a node on the city and the part on that
 * node; hits, restarts and the end then change the part's state and clip together. Once end() has
 * put the part into its dying state, update() watches for the death clip to finish and sets the
 * done flag that isDone() reports. If no part could be leased, the sounds still play and end()
 * sets that flag itself.
 */
#include "game/client/abilityvisuals/BlackHoleAbilityVisualizer.h"

#include "engine/media/SoundSystem.h"
#include "engine/scene/Entity.h"
#include "engine/scene/ModelEntity.h"
#include "game/client/abilityvisuals/AbilityClientContext.h"
#include "game/client/abilityvisuals/AbilityModelPart.h"
#include "game/client/abilityvisuals/AbilityVisualPools.h"

namespace qv {

using tamsic::scene::Playback;

namespace {

// These indices must match the order of the file names in fillPool: the spiral comes first, the
// stars second.
constexpr std::size_t SPIRAL = 0;
constexpr std::size_t STARS = 1;
const tamsic::util::Vector3 SPIN_AXIS{0.0f, 0.0f, -1.0f};

} // namespace

void BlackHoleAbilityVisualizer::fillPool(AbilityVisualPools& pools, const AbilityClientContext& context)
{
    AbilityModelPart::fillPool(pools.models(ResourceAbilityType::BlackHole), context, {"black_hole_spiral.bpm", "black_hole_stars.bpm"}, POOL_SIZE);
}

BlackHoleAbilityVisualizer::BlackHoleAbilityVisualizer(AbilityClientContext& context, AbilityVisualPools& pools,
                                                       std::int32_t instanceId,
                                                       std::shared_ptr<tamsic::scene::Entity> city,
                                                       AbilityTarget target, AbilityUser user)
    : m_context(context), m_instanceId(instanceId), m_city(std::move(city)),
      m_node(std::make_shared<tamsic::scene::Entity>()), m_part(pools.models(ResourceAbilityType::BlackHole).take()),
      m_targetIsLocal(target == AbilityTarget::Local)
{
    // The offset goes on a node of its own, so the city's transform is left alone while the node
    // still follows it.
    m_node->setParent(m_city);
    m_node->translate({0.0f, 29.0f, -35.0f}, tamsic::scene::TransformSpace::Local);
    if (m_part) {
        m_part->setState(AbilityModelPart::STATE_STARTING);
        m_part->attach(m_node);
        m_part->play("create", Playback::Once);
    }
    if (user == AbilityUser::Local)
        playSound(m_context, "global/sfx/rsa/BlackHoleUsed");
    startActiveSound();
}

BlackHoleAbilityVisualizer::~BlackHoleAbilityVisualizer()
{
    // The part is detached here, while the lease still holds it; members are destroyed only after
    // this body has run.
    stopActiveSound();
    if (m_part)
        m_part->attach(nullptr);
    m_node->setParent(nullptr);
}

void BlackHoleAbilityVisualizer::startActiveSound()
{
    if (!m_targetIsLocal)
        return;
    // A restart would otherwise lose the running event, which then plays on with nothing to stop it.
    stopActiveSound();
    if (tamsic::media::SoundSystem* const sound = m_context.getSoundSystem())
        if (sound->getEvent("/global/sfx/rsa/BlackHoleActive", m_activeSound))
            m_activeSound.start();
}

void BlackHoleAbilityVisualizer::stopActiveSound()
{
    if (!m_activeSound.isEmpty())
        m_activeSound.stop();
    // An empty event makes a repeated stop harmless, as happens when end() is followed by the
    // destructor.
    m_activeSound = tamsic::media::SoundEvent();
}

void BlackHoleAbilityVisualizer::restart(AbilityUser user)
{
    if (m_part) {
        m_part->setState(AbilityModelPart::STATE_STARTING);
        m_part->play("create", Playback::Once);
    }
    if (user == AbilityUser::Local) {
        playSound(m_context, "global/sfx/strategy/ResourceAbilityUsed");
        playSound(m_context, "global/sfx/rsa/BlackHoleUsed");
    }
    startActiveSound();
}

void BlackHoleAbilityVisualizer::onMissileSwallowed()
{
    // A late hit must not replace the dying state, because update() finishes the visual only from
    // that state.
    if (!m_part || m_part->getState() == AbilityModelPart::STATE_DYING)
        return;
    m_part->setState(AbilityModelPart::STATE_ENDING);
    m_part->play("hit", Playback::Once);
}

void BlackHoleAbilityVisualizer::end()
{
    stopActiveSound();
    if (m_targetIsLocal)
        playSound(m_context, "/global/sfx/rsa/BlackHoleOver");
    if (!m_part) {
        m_done = true;
        return;
    }
    m_part->setState(AbilityModelPart::STATE_DYING);
    m_part->play("death", Playback::Once);
    // Without a death clip on the spiral there is no ending for update() to wait for, so the part
    // is finished at once.
    if (!m_part->hasClip(SPIRAL, "death")) {
        m_part->finish();
        m_done = true;
    }
}

void BlackHoleAbilityVisualizer::update(float dt)
{
    if (!m_part)
        return;
    m_part->advance(dt);
    // The stars turn twice as fast as the spiral: a dt of 0.5 turns them by 0.1 and the spiral by
    // 0.05.
    m_part->getModel(SPIRAL)->rotate(SPIN_AXIS, 0.1f * dt, tamsic::scene::TransformSpace::Local);
    m_part->getModel(STARS)->rotate(SPIN_AXIS, 0.2f * dt, tamsic::scene::TransformSpace::Local);
    // The spiral's clip alone decides when the collapse is over; the stars' clip is not asked.
    if (m_part->getState() == AbilityModelPart::STATE_DYING && m_part->hasEnded(SPIRAL)) {
        m_part->finish();
        m_done = true;
    }
}

void BlackHoleAbilityVisualizer::preUpdate()
{
    m_node->update();
    if (m_part)
        m_part->preUpdate();
}

void BlackHoleAbilityVisualizer::render(float elapsed, float alpha, const tamsic::util::Matrix4& view,
                                        const tamsic::util::Matrix4& projection)
{
    if (m_part)
        m_part->render(elapsed, alpha, view, projection);
}

} // namespace qv
