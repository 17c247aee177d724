/*
 * Turns a precached space definition into live models and effects under one node and runs them.
 * Models are created first, because effects hang on them by name, and the animation controller
 * comes last, when both maps are filled. update advances the clock, the controller and the
 * effects, preTick refreshes the node and what hangs below it, and render draws the result.
 */
#include "game/client/world/Space.h"

#include "engine/core/Log.h"
#include "engine/graphics/Shader.h"
#include "engine/particles/Effect.h"
#include "engine/scene/ModelEntity.h"
#include "game/context/GameContext.h"
#include "game/client/world/SpaceDef.h"
#include "game/client/world/SpaceModelAnimationController.h"
#include "game/client/world/WorldResources.h"

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

Space::Space(GameContext& context, const SpacePrecache& precache)
    : m_context(&context), m_node(std::make_shared<tamsic::scene::Entity>())
{
    for (const auto& [name, modelDef] : precache.m_spaceDef.m_models) {
        std::shared_ptr<tamsic::scene::ModelEntity> model = createWorldModel(context, modelDef.m_modelFile);
        if (!model) {
            log(LogLevel::Error, "Unable to load space model: ", modelDef.m_modelFile);
            // A model that fails to load is left out, and the loop below then skips the effects
            // meant for it.
            continue;
        }
        model->setParent(m_node);
        // Captures this, so a model handed out by findModel must not be rendered after the space
        // is destroyed.
        model->setMeshCallback([this](const auto&, const auto& mesh) { onRenderMesh(mesh); });
        m_models[name] = std::move(model);
    }
    for (const auto& [attachment, definition] : precache.m_effects) {
        const std::shared_ptr<tamsic::scene::ModelEntity> model = findModel(attachment.m_skeleton);
        if (!model)
            continue;
        std::shared_ptr<tamsic::particles::Effect> effect = createWorldEffect(context, definition);
        // With a bone named, the effect is attached to that bone; otherwise it hangs on the model
        // as a whole.
        if (!attachment.m_bone.empty())
            model->attachToBone(effect->getRootEntity(), attachment.m_bone);
        else
            effect->getRootEntity()->setParent(model);
        m_effects[attachment.m_name] = std::move(effect);
    }
    m_animationController = std::make_shared<SpaceModelAnimationController>(*this, precache.m_spaceDef);
    preTick();
}

Space::~Space()
{
    // Taken down in reverse order of building: the controller first, since it was built on this
    // space, then the effects, then the models they are attached to.
    m_animationController.reset();
    m_effects.clear();
    m_models.clear();
}

void Space::update(float dt)
{
    m_time += dt;
    m_animationController->tick(dt);
    for (const auto& [name, effect] : m_effects)
        effect->update(dt);
}

void Space::preTick()
{
    m_node->update();
    for (const auto& [name, model] : m_models)
        model->update();
    for (const auto& [name, effect] : m_effects)
        effect->preUpdate();
}

void Space::render(float elapsed, float alpha)
{
    // All models are drawn before any effect, whichever model an effect belongs to.
    for (const auto& [name, model] : m_models)
        model->render(elapsed, alpha, m_context->m_viewMatrix, m_context->m_projectionMatrix);
    for (const auto& [name, effect] : m_effects)
        effect->render(elapsed, alpha, m_context->m_viewMatrix, m_context->m_projectionMatrix);
}

std::shared_ptr<tamsic::scene::ModelEntity> Space::findModel(const std::string& name) const
{
    const auto found = m_models.find(name);
    return found == m_models.end() ? nullptr : found->second;
}

std::shared_ptr<tamsic::particles::Effect> Space::findEffect(const std::string& name) const
{
    const auto found = m_effects.find(name);
    return found == m_effects.end() ? nullptr : found->second;
}

void Space::onRenderMesh(const std::shared_ptr<tamsic::scene::ModelMesh>& mesh) const
{
    if (const std::shared_ptr<tamsic::graphics::Shader> shader = meshShader(mesh))
        shader->setFloat("time", m_time);
}

} // namespace qv
