/*
 * Moves shared model pointers between two lists, m_spares and m_active, so nothing is loaded after
 * construction. A model enters m_active in show and leaves it in clear, or in advance once its
 * clip has ended. Updating and drawing touch the active list alone.
 */
#include "game/client/puzzleview/LineComboModels.h"

#include "engine/scene/AnimationState.h"
#include "engine/scene/ModelEntity.h"

namespace qv {

using tamsic::scene::AnimationState;
using tamsic::scene::ModelEntity;

LineComboModels::LineComboModels(const ModelLoader& load)
{
    // A load that returns null is skipped, so the pool may hold fewer than six models or none at
    // all; show then simply finds no spare.
    for (std::int32_t i = 0; i < POOL_SIZE; ++i)
        if (std::shared_ptr<ModelEntity> lineCombo = load("linecombo.bpm")) {
            lineCombo->setInterpolated(false);
            m_spares.push_back(lineCombo);
        }
}

void LineComboModels::show(const std::shared_ptr<ModelEntity>& frame, const tamsic::util::Vector3& place,
                           const tamsic::util::Vector3& scale, const tamsic::util::Quaternion& orientation)
{
    if (m_spares.empty())
        return;
    std::shared_ptr<ModelEntity> lineCombo = m_spares.front();
    if (lineCombo->getAnimationStateCount() == 0)
        return;
    m_spares.pop_front();
    lineCombo->setParent(frame);
    lineCombo->setScale(scale);
    lineCombo->setOrientation(orientation);
    lineCombo->setPosition(place);
    // A reused model may still carry the clip time of its last run, so the clip restarts from 0.
    // Looping is off so that advance can see it end.
    lineCombo->disableAllAnimations();
    const std::shared_ptr<AnimationState> state = lineCombo->getAnimationStateAt(0);
    state->setEnabled(true);
    state->setLoop(false);
    state->setTime(0.0f);
    m_active.push_back(lineCombo);
}

void LineComboModels::clear()
{
    for (const std::shared_ptr<ModelEntity>& lineCombo : m_active)
        m_spares.push_back(lineCombo);
    m_active.clear();
}

void LineComboModels::preUpdate() const
{
    for (const std::shared_ptr<ModelEntity>& lineCombo : m_active)
        lineCombo->update();
}

void LineComboModels::advance(float dt)
{
    for (auto it = m_active.begin(); it != m_active.end();) {
        const std::shared_ptr<AnimationState> state = (*it)->getAnimationStateAt(0);
        if (state)
            state->addTime(dt);
        if (!state || state->hasEnded()) {
            // The pointer is copied to m_spares before erase invalidates the iterator. Erase
            // returns the next element, so this branch must not step forward as well.
            m_spares.push_back(*it);
            it = m_active.erase(it);
        } else {
            ++it;
        }
    }
}

void LineComboModels::render(float dt, float alpha, const tamsic::util::Matrix4& view,
                             const tamsic::util::Matrix4& projection) const
{
    for (const std::shared_ptr<ModelEntity>& lineCombo : m_active)
        lineCombo->render(dt, alpha, view, projection);
}

} // namespace qv
