/*
 * Draws a model as a scene entity, with its own skeleton instance and one playback state per
 * animation name. Each fixed step, update stores the previous transform and applies the animation
 * poses. Each frame, render first poses the bones between the last two steps, then draws every
 * mesh that has an index buffer and a live effect. Entities attached to a bone are children of
 * this one, and the bone's change signal rewrites their local position and orientation. Without a
 * skeleton there are no states or attachments, and the model is drawn unskinned.
 */
#include "engine/scene/ModelEntity.h"

#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/graphics/EyePosition.h"
#include "engine/graphics/IndexBuffer.h"
#include "engine/graphics/RenderStates.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/VertexBuffer.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/Bone.h"
#include "engine/scene/Model.h"
#include "engine/scene/ModelMesh.h"
#include "engine/scene/SkeletonInstance.h"

namespace tamsic::scene {

using util::LogLevel;
using util::Matrix4;

namespace {


} // namespace

ModelEntity::ModelEntity(graphics::RenderSystem& renderSystem, std::shared_ptr<Model> model)
    : m_renderSystem(&renderSystem), m_model(std::move(model))
{
    if (!m_model)
        throw util::Exception("ModelEntity::ModelEntity() - Invalid model!");
    // The skeleton instance stays null for a model without bones, so the methods that use it test
    // it first.
    if (!m_model->getSkeleton())
        return;
    m_skeletonInstance = std::make_shared<SkeletonInstance>(m_model->getSkeleton());
    m_skeletonInstance->updatePose();
    addAnimations();
}

ModelEntity::~ModelEntity()
{
    // The connections go first, ahead of the attachments that their handler walks through; the
    // model is released last, after what was built from it.
    m_connections.clear();
    m_attachments.clear();
    m_meshCallback = nullptr;
    m_animationStates.clear();
    m_skeletonInstance.reset();
    m_model.reset();
}

void ModelEntity::addAnimations()
{
    for (std::size_t i = 0; i < m_skeletonInstance->getAnimationCount(); ++i) {
        const std::shared_ptr<Animation> animation = m_skeletonInstance->getAnimation(i);
        const std::string& name = animation->getName();
        if (m_animationStates.count(name) != 0) {
            util::log(LogLevel::Warning, "Animation with name '", name, "' already added to skeleton!");
            return;
        }
        m_animationStates.emplace(name, std::make_shared<AnimationState>(animation));
    }
}

void ModelEntity::update()
{
    // Both halves belong to the same step, so that one alpha in render fits the entity's transform
    // and its bone poses alike.
    Entity::update();
    applyAnimations();
}

void ModelEntity::applyAnimations()
{
    for (const auto& [name, state] : m_animationStates)
        state->applyPose();
}

void ModelEntity::disableAllAnimations()
{
    for (const auto& [name, state] : m_animationStates)
        state->setEnabled(false);
    // With no state enabled, updateSkinning returns early and the bones keep the local matrices
    // they were last given.
    applyAnimations();
}

std::shared_ptr<AnimationState> ModelEntity::getAnimationState(const std::string& name) const
{
    const auto found = m_animationStates.find(name);
    return found == m_animationStates.end() ? nullptr : found->second;
}

std::shared_ptr<AnimationState> ModelEntity::getAnimationStateAt(std::size_t index) const
{
    if (index >= m_animationStates.size())
        return nullptr;
    // Map iterators cannot jump, so this walks from the start in name order: with "walk" and
    // "idle", index 0 is "idle".
    return std::next(m_animationStates.begin(), static_cast<std::ptrdiff_t>(index))->second;
}

void ModelEntity::callMeshCallback(const std::shared_ptr<Entity>& entity, const std::shared_ptr<ModelMesh>& mesh) const
{
    // A callback must be set, as calling an empty std::function throws; render checks this before
    // it calls.
    m_meshCallback(entity, mesh);
}

void ModelEntity::attachToBone(const std::shared_ptr<Entity>& entity, const std::string& boneName)
{
    if (!m_skeletonInstance)
        return;
    const std::shared_ptr<Bone> bone = m_skeletonInstance->findBone(boneName);
    if (!bone) {
        util::log(LogLevel::Error, "Could not attach entity to bone, bone '", boneName, "' doesn't exist!");
        return;
    }
    // Parenting resets the entity's local transform to identity, so it has to come before the
    // bone's pose is written at the end. The entity holds its parent weakly while the attachment
    // owns the entity, so the two do not keep each other alive.
    entity->setParent(shared_from_this());
    const auto [first, last] = m_attachments.equal_range(bone);
    const bool known = std::any_of(first, last, [&entity](const auto& entry) { return entry.second.entity == entity; });
    if (!known)
        m_connections.push_back(bone->changed.connect(this, &ModelEntity::onBoneChanged));
    m_attachments.emplace(bone, Attachment{bone, entity});
    // Places the entity at once instead of leaving it at this entity's origin until the bone next
    // signals a change.
    onBoneChanged(bone);
}

// Writes the bone's pose as the local transform of every entity on that bone, which this entity's
// own transform then carries into the world. The scale is not written, so an attached entity keeps
// the one it has.
void ModelEntity::onBoneChanged(const std::shared_ptr<Bone>& bone)
{
    const Matrix4& pose = bone->getPose();
    // Matrices here apply to row vectors, so the translation sits in elements 12 to 14.
    const util::Vector3 position{pose.m[12], pose.m[13], pose.m[14]};
    const util::Quaternion orientation = util::quaternionFromMatrix(pose);
    const auto [first, last] = m_attachments.equal_range(bone);
    for (auto entry = first; entry != last; ++entry) {
        entry->second.entity->setPosition(position);
        entry->second.entity->setOrientation(orientation);
    }
}

// One animation drives the whole skeleton; enabled states are not mixed. With "idle" and "run"
// both enabled, "idle" wins because the map is sorted by name.
void ModelEntity::updateSkinning(float alpha)
{
    std::shared_ptr<AnimationState> driving;
    for (const auto& [name, state] : m_animationStates)
        if (state->isEnabled()) {
            driving = state;
            break;
        }
    if (!driving || !m_skeletonInstance)
        return;
    const Pose& current = driving->getCurrentPose();
    const Pose& previous = driving->getPreviousPose();
    for (std::size_t i = 0; i < current.size() && i < m_skeletonInstance->getBoneCount(); ++i) {
        // A bone this animation has no keys for keeps its present local matrix.
        if (!current[i].hasKeys)
            continue;
        // When the previous pose does not reach this bone, there is nothing to blend from and the
        // current matrix is used unchanged.
        const Matrix4 matrix = previous.size() <= i ? current[i].matrix
                                                     : blendMatrices(previous[i].matrix, current[i].matrix, alpha);
        m_skeletonInstance->getBone(i)->setLocalMatrix(matrix);
    }
    // Runs once after the loop, when all the new local matrices are in place, since a bone's pose
    // depends on its parents.
    m_skeletonInstance->updatePose();
}

void ModelEntity::render(float elapsed, float alpha, const Matrix4& view, const Matrix4& projection)
{
    static_cast<void>(elapsed);
    // Comes before the geometryless test, so that a model with bones only is still posed although
    // nothing is drawn.
    updateSkinning(alpha);
    if (m_model->isGeometryless())
        return;
    graphics::RenderStates* const states = m_renderSystem->getRenderStates();
    const std::shared_ptr<graphics::VertexBuffer>& vertexBuffer = m_model->getVertexBuffer();
    // The buffer and declaration are null between the loss of the device and its return, so a
    // frame in that time draws nothing.
    if (!vertexBuffer || !m_model->getVertexDeclaration() || states == nullptr) {
        util::log(LogLevel::Error, "bad vertexbuffer");
        return;
    }
    states->setVertexBuffer(*vertexBuffer);
    states->setVertexDeclaration(*m_model->getVertexDeclaration());
    const Matrix4 world = getWorldMatrix(alpha);
    const Matrix4 viewProjection = util::multiplyMatrix(view, projection);
    // Row-vector order: world is applied first, then view, then projection.
    const Matrix4 worldViewProjection = util::multiplyMatrix(world, viewProjection);
    const util::Vector3 eye = graphics::getEyePosition(view);
    for (std::size_t m = 0; m < m_model->getMeshCount(); ++m) {
        const std::shared_ptr<ModelMesh>& mesh = m_model->getMesh(m);
        // A mesh whose index buffer could not be made has nothing to draw with.
        if (!mesh->getIndexBuffer())
            continue;
        states->setIndexBuffer(*mesh->getIndexBuffer());
        // The locked pointer keeps the effect alive until this mesh is drawn. An effect that is
        // gone skips just this mesh.
        const std::shared_ptr<graphics::Shader> effect = mesh->getMaterial().getEffect().lock();
        if (!effect)
            continue;
        effect->setMatrix("matWorld", world);
        effect->setMatrix("matView", view);
        effect->setMatrix("matViewProjection", viewProjection);
        effect->setMatrix("matWorldViewProj", worldViewProjection);
        effect->setVector3("vecEye", eye);
        effect->setBool("useSkinning", m_skeletonInstance != nullptr);
        if (m_skeletonInstance)
            effect->setMatrixArray("skinnedMatricesVS20", m_skeletonInstance->getSkinningMatrices());
        mesh->applyMaterial();
        // Called after the standard parameters and the material are set, so that values the
        // callback sets on the effect are not overwritten by them, and before begin, so that they
        // are in place for every pass.
        if (m_meshCallback)
            callMeshCallback(shared_from_this(), mesh);
        effect->begin();
        for (std::uint32_t pass = 0; pass < effect->getPassCount(); ++pass) {
            // Each pass starts from the default states; resetting after beginPass would undo what
            // the pass itself sets.
            states->setDefaults();
            effect->beginPass(pass);
            // Three indices make a triangle, so 36 indices draw 12. The vertex count is that of
            // the whole buffer, because the meshes share it.
            m_renderSystem->drawIndexedPrimitive(platform::gfx::PrimitiveType::TriangleList,
                                                 static_cast<std::uint32_t>(mesh->getIndexCount() / 3),
                                                 vertexBuffer->getVertexCount());
            effect->endPass();
        }
        effect->end();
    }
}

std::shared_ptr<ModelEntity> createModelEntity(const std::string& modelName, graphics::RenderSystem& renderSystem,
                                               resources::ResourceManager& resources, ModelCopy copy)
{
    try {
        resources::ResourceFolder<Model>* const folder = resources.getModelFolder();
        if (folder == nullptr)
            return nullptr;
        std::shared_ptr<Model> model =
            copy == ModelCopy::Private ? folder->createInstance(modelName) : folder->get(modelName).lock();
        // Tested here because the entity's constructor throws on a null model, which would end up
        // as an Error line.
        if (!model)
            return nullptr;
        // The entity takes shared ownership of the model, so it stays alive even if the folder
        // lets go of it.
        return std::make_shared<ModelEntity>(renderSystem, std::move(model));
    } catch (const util::Exception& exception) {
        util::log(LogLevel::Error, "Could not load model entity: ", exception.what());
        return nullptr;
    }
}

} // namespace tamsic::scene
