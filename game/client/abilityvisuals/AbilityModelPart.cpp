/*
 * Keeps a group of models under one root entity, with one clip slot per model. create loads the
 * models and fillPool stocks a pool with such parts; a visual then attaches a part to a parent,
 * starts clips with play or playOn, moves them on with advance and draws them with render. The
 * state and its finished flag are only stored here: no clip call changes them.
 */
#include "game/client/abilityvisuals/AbilityModelPart.h"

#include "engine/scene/AnimationState.h"
#include "engine/scene/ModelEntity.h"
#include "game/client/abilityvisuals/AbilityClientContext.h"

namespace qv {

using tamsic::scene::Playback;

// m_clips takes its size from the m_models member, as the parameter has been moved from by then;
// this relies on m_models being declared before m_clips.
AbilityModelPart::AbilityModelPart(std::vector<std::shared_ptr<tamsic::scene::ModelEntity>> models)
    : m_root(std::make_shared<tamsic::scene::Entity>()), m_models(std::move(models)), m_clips(m_models.size())
{
    for (const auto& model : m_models)
        model->setParent(m_root);
}

AbilityModelPart::~AbilityModelPart() = default;

std::shared_ptr<AbilityModelPart> AbilityModelPart::create(const AbilityClientContext& context,
                                                           const std::vector<std::string>& modelNames)
{
    tamsic::graphics::RenderSystem* const render = context.getRenderSystem();
    tamsic::resources::ResourceManager* const resources = context.getResourceManager();
    if (render == nullptr || resources == nullptr)
        return nullptr;
    std::vector<std::shared_ptr<tamsic::scene::ModelEntity>> models;
    for (const std::string& name : modelNames) {
        std::shared_ptr<tamsic::scene::ModelEntity> model =
            tamsic::scene::createModelEntity(name, *render, *resources, tamsic::scene::ModelCopy::Shared);
        // One model that fails gives up the whole part, so the model indices of a finished part
        // match those of modelNames.
        if (!model)
            return nullptr;
        models.push_back(std::move(model));
    }
    return std::make_shared<AbilityModelPart>(std::move(models));
}

void AbilityModelPart::fillPool(AbilityPool<AbilityModelPart>& pool, const AbilityClientContext& context,
                                const std::vector<std::string>& modelNames, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<AbilityModelPart> part = create(context, modelNames);
        if (!part)
            return;
        pool.add(std::move(part));
    }
}

void AbilityModelPart::setState(std::int32_t state)
{
    m_state = state;
    m_finished = false;
}

void AbilityModelPart::play(const std::string& clip, Playback playback)
{
    for (std::size_t i = 0; i < m_models.size(); ++i)
        playOn(i, clip, playback);
}

void AbilityModelPart::playOn(std::size_t model, const std::string& clip, Playback playback)
{
    // Disabling everything first keeps the model to one clip. A name the model lacks then leaves
    // its slot null, which getClip reports as empty, hasEnded as true and advance skips. The model
    // index is not checked, so it must be below getModelCount.
    m_models[model]->disableAllAnimations();
    m_clips[model] = m_models[model]->getAnimationState(clip);
    if (!m_clips[model])
        return;
    m_clips[model]->setTime(0.0f);
    m_clips[model]->setEnabled(true);
    m_clips[model]->setLoop(playback == Playback::Loop);
}

std::string AbilityModelPart::getClip(std::size_t model) const
{
    return m_clips[model] ? m_clips[model]->getName() : std::string();
}

bool AbilityModelPart::hasClip(std::size_t model, const std::string& clip) const
{
    return m_models[model]->getAnimationState(clip) != nullptr;
}

bool AbilityModelPart::hasEnded(std::size_t model) const
{
    return !m_clips[model] || m_clips[model]->hasEnded();
}

void AbilityModelPart::advance(float dt)
{
    for (const auto& clip : m_clips)
        if (clip)
            clip->addTime(dt);
}

void AbilityModelPart::attach(const std::shared_ptr<tamsic::scene::Entity>& parent)
{
    m_root->setParent(parent);
    // Updates at once so that the transforms kept as the previous ones belong to the new parent
    // and not to the part's last use.
    if (parent)
        preUpdate();
}

void AbilityModelPart::preUpdate()
{
    // The root goes before the models because they are parented to it.
    m_root->update();
    for (const auto& model : m_models)
        model->update();
}

void AbilityModelPart::render(float elapsed, float alpha, const tamsic::util::Matrix4& view,
                              const tamsic::util::Matrix4& projection)
{
    for (const auto& model : m_models)
        model->render(elapsed, alpha, view, projection);
}

const std::shared_ptr<tamsic::scene::ModelEntity>& AbilityModelPart::getModel(std::size_t index) const
{
    return m_models[index];
}

} // namespace qv
