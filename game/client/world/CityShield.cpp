/*
 * Drives the dome through off, spawn, idle and die, with two models for each visible state playing
 * together. raise and lower choose the state from outside; update advances its clips and moves
 * spawn to idle, idle to itself and die to off. render draws the current state's models, and
 * onRenderMesh hands the fade, the time and the hit flash to each mesh's shader. loadResources has
 * to fill the shared table for the same resource manager before a shield is built, or the
 * constructor finds no models.
 */
#include "game/client/world/CityShield.h"

#include "engine/media/SoundEvent.h"
#include "engine/media/SoundSystem.h"
#include "engine/graphics/Shader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/Model.h"
#include "engine/scene/ModelEntity.h"
#include "game/context/GameContext.h"
#include "game/client/world/WorldResources.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qv {

namespace {

struct ShieldModelName {
    const char* name;
    int state;
};

// Each name is both the key in the shared table and, with ".bpm" added, the file to load.
constexpr std::array<ShieldModelName, 6> SHIELD_MODELS = {{
    {"shield_spawn_norrsken", CityShield::STATE_SPAWN},
    {"shield_spawn_sphere", CityShield::STATE_SPAWN},
    {"shield_idle_norrsken", CityShield::STATE_IDLE},
    {"shield_idle_sphere", CityShield::STATE_IDLE},
    {"shield_die_norrsken", CityShield::STATE_DIE},
    {"shield_die_sphere", CityShield::STATE_DIE},
}};

struct SharedShieldModels {
    const tamsic::resources::ResourceManager* owner = nullptr;
    // Weak pointers, so that this static table does not keep models alive after their resource
    // manager lets them go.
    std::map<std::string, std::weak_ptr<tamsic::scene::Model>> models;
};

SharedShieldModels& sharedModels()
{
    static SharedShieldModels shared;
    return shared;
}

// Added to m_hitFactor by one hit and worn down by dt in update. Two hits at once give 1.0, not
// 1.5, because onHit caps the sum.
constexpr float HIT_FLASH = 0.75f;

} // namespace

void CityShield::loadResources(const GameContext& context)
{
    SharedShieldModels& shared = sharedModels();
    // A manager made at the address of a released one finds only expired entries: it loads anew.
    const bool live = std::any_of(shared.models.begin(), shared.models.end(),
                                  [](const auto& entry) { return !entry.second.expired(); });
    if (shared.owner == context.m_resourceManager && live)
        return;
    shared.owner = context.m_resourceManager;
    shared.models.clear();
    tamsic::resources::ResourceFolder<tamsic::scene::Model>* const folder = context.m_resourceManager->getModelFolder();
    if (folder == nullptr)
        return;
    for (const ShieldModelName& entry : SHIELD_MODELS) {
        std::weak_ptr<tamsic::scene::Model> model = folder->get(std::string(entry.name) + ".bpm");
        if (!model.expired())
            shared.models[entry.name] = model;
    }
}

CityShield::CityShield(GameContext& context) : m_context(&context), m_node(std::make_shared<tamsic::scene::Entity>())
{
    const SharedShieldModels& shared = sharedModels();
    if (shared.owner == context.m_resourceManager) {
        for (const ShieldModelName& entry : SHIELD_MODELS) {
            const auto found = shared.models.find(entry.name);
            if (found == shared.models.end())
                continue;
            std::shared_ptr<tamsic::scene::Model> model = found->second.lock();
            if (model)
                addModel(entry.state, std::make_shared<tamsic::scene::ModelEntity>(*context.m_renderSystem, model));
        }
    }
    setState(STATE_OFF);
}

CityShield::~CityShield() = default;

void CityShield::addModel(int state, const std::shared_ptr<tamsic::scene::ModelEntity>& model)
{
    m_stateModels.emplace(state, model);
    model->setParent(m_node);
    // The callback holds this, so a model must not be rendered after its shield is gone.
    model->setMeshCallback([this](const auto&, const auto& mesh) { onRenderMesh(mesh); });
}

void CityShield::setState(int state)
{
    for (auto [it, end] = m_stateModels.equal_range(m_state); it != end; ++it)
        it->second->disableAllAnimations();
    m_state = state;
    for (auto [it, end] = m_stateModels.equal_range(m_state); it != end; ++it) {
        const std::shared_ptr<tamsic::scene::AnimationState> clip = it->second->getAnimationStateAt(0);
        if (!clip)
            continue;
        clip->setTime(0.0f);
        clip->setEnabled(true);
        clip->setLoop(false);
    }
    // preTick updates the current state's models and no others, so those just taking over get
    // their update here instead of waiting for the next preTick.
    preTick();
}

void CityShield::raise()
{
    m_dieTime = 0.0f;
    setState(STATE_SPAWN);
    playSound("global/sfx/gui/ShieldUp");
}

void CityShield::lower(Sound sound)
{
    m_dieTime = 0.0f;
    if (m_state == STATE_OFF)
        return;
    setState(STATE_DIE);
    if (sound == Sound::Play)
        playSound("global/sfx/gui/ShieldDown");
}

void CityShield::onHit()
{
    if (m_state == STATE_SPAWN || m_state == STATE_IDLE)
        m_hitFactor = std::min(1.0f, m_hitFactor + HIT_FLASH);
}

void CityShield::update(float dt)
{
    if (m_state == STATE_OFF)
        return;
    // This clock stands still while the dome is off, and raise does not set it back.
    m_time += dt;
    m_hitFactor = std::max(0.0f, m_hitFactor - dt);
    // The state's models play together; the state moves on once when its clips are done. A model
    // without a clip has nothing to wait for.
    bool ended = false;
    for (auto [it, end] = m_stateModels.equal_range(m_state); it != end; ++it) {
        const std::shared_ptr<tamsic::scene::AnimationState> clip = it->second->getAnimationStateAt(0);
        if (clip)
            clip->addTime(dt);
        // One finished model is enough: with clips of 1.0 and 1.2 the state moves on at 1.0, and
        // both models change together.
        ended = ended || !clip || clip->hasEnded();
    }
    if (ended) {
        // Idle clips do not loop; setting STATE_IDLE again restarts them from zero.
        if (m_state == STATE_SPAWN || m_state == STATE_IDLE)
            setState(STATE_IDLE);
        else if (m_state == STATE_DIE)
            setState(STATE_OFF);
    }
    if (m_state == STATE_DIE)
        m_dieTime += dt;
}

void CityShield::preTick()
{
    for (auto [it, end] = m_stateModels.equal_range(m_state); it != end; ++it)
        it->second->update();
}

void CityShield::render(float elapsed, float alpha)
{
    for (auto [it, end] = m_stateModels.equal_range(m_state); it != end; ++it)
        it->second->render(elapsed, alpha, m_context->m_viewMatrix, m_context->m_projectionMatrix);
}

float CityShield::getAlphaAmount() const
{
    // An m_dieTime of 0.25 gives 0.75, and from 1.0 on the result is 0 even if the die clip still
    // runs. raise sets m_dieTime back to 0, so the next dome starts at full alpha.
    return 1.0f - std::min(1.0f, m_dieTime);
}

void CityShield::onRenderMesh(const std::shared_ptr<tamsic::scene::ModelMesh>& mesh) const
{
    const std::shared_ptr<tamsic::graphics::Shader> shader = meshShader(mesh);
    if (!shader)
        return;
    shader->setFloat("alphaAmount", getAlphaAmount());
    shader->setFloat("time", m_time);
    shader->setFloat("hitFactor", m_hitFactor);
}

void CityShield::playSound(const std::string& path) const
{
    tamsic::media::SoundEvent event;
    if (m_context->m_soundSystem != nullptr && m_context->m_soundSystem->getEvent(path, event))
        event.start();
}

} // namespace qv
