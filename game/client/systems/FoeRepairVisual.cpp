/*
 * Runs one repair over a node with a borrowed effect and an optional sound. After start, update
 * must be called until isDone, and then stop or reset returns the effect so that another visual
 * can borrow it.
 */
#include "game/client/systems/FoeRepairVisual.h"

#include "engine/media/SoundSystem.h"
#include "game/client/systems/RepairEffect.h"
#include "game/context/GameContext.h"

namespace qv {

FoeRepairVisual::FoeRepairVisual(GameContext& context, FoeRepairVisualizer& repairs)
    : m_context(&context), m_repairs(&repairs)
{
}

FoeRepairVisual::~FoeRepairVisual()
{
    stop();
}

void FoeRepairVisual::start(const std::shared_ptr<tamsic::scene::Entity>& node, Sound sound)
{
    m_effect = m_repairs->take();
    if (m_effect) {
        m_effect->attach(node);
        m_effect->preTick();
        m_effect->start();
    }
    m_elapsed = 0.0f;
    m_done = false;
    if (sound == Sound::Play && m_context->m_soundSystem != nullptr &&
        m_context->m_soundSystem->getEvent("global/sfx/rsa/Repair", m_sound))
        m_sound.start();
}

void FoeRepairVisual::update(float dt)
{
    // The effect is updated even after the timed part ends, because its fade-out must run on until
    // isFinished marks the visual done.
    if (m_effect) {
        m_effect->update(dt);
        if (m_effect->isFinished())
            m_done = true;
    }
    if (m_elapsed < 0.0f)
        return;
    m_elapsed += dt;
    if (m_elapsed < DURATION)
        return;
    // A negative time means the timed part is over or never began, so fadeOut is called once per
    // start.
    m_elapsed = -1.0f;
    if (m_effect)
        m_effect->fadeOut();
    else
        m_done = true;
}

void FoeRepairVisual::stop()
{
    if (m_effect) {
        m_effect->stop();
        m_effect->detach();
        // Stopped and detached first, so the effect does not return to the pool still hanging on
        // this city's node.
        m_effect.giveBack();
    }
    m_sound.stop();
}

void FoeRepairVisual::reset()
{
    stop();
    m_elapsed = -1.0f;
    m_done = false;
}

void FoeRepairVisual::preTick()
{
    if (m_effect)
        m_effect->preTick();
}

void FoeRepairVisual::render(float elapsed, float alpha)
{
    if (m_effect)
        m_effect->render(elapsed, alpha);
}

} // namespace qv
