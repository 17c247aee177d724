#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Matrix4.h"
#include "engine/scene/Entity.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace tamsic::graphics {
class RenderSystem;
}

namespace tamsic::resources {
class ResourceManager;
}

namespace tamsic::scene {

class AnimationState;
class Bone;
class Model;
class ModelMesh;
class SkeletonInstance;

// An entity that draws a model: its own copy of the model's skeleton, one playback state per
// animation, a per-mesh function game code sets to pass its own effect parameters, and entities
// carried on named bones.
class ModelEntity : public Entity {
public:
    using MeshCallback = std::function<void(const std::shared_ptr<Entity>&, const std::shared_ptr<ModelMesh>&)>;

    // Throws util::Exception for an empty model.
    ModelEntity(graphics::RenderSystem& renderSystem, std::shared_ptr<Model> model);
    ~ModelEntity() override;

    // The previous transform and the previous poses, once per fixed step.
    void update() override;
    void applyAnimations();
    void disableAllAnimations();
    // Null when no animation has the name (or no state has the index, in name order).
    std::shared_ptr<AnimationState> getAnimationState(const std::string& name) const;
    std::shared_ptr<AnimationState> getAnimationStateAt(std::size_t index) const;
    std::size_t getAnimationStateCount() const { return m_animationStates.size(); }
    const std::shared_ptr<Model>& getModel() const { return m_model; }
    const std::shared_ptr<SkeletonInstance>& getSkeletonInstance() const { return m_skeletonInstance; }

    void setMeshCallback(const MeshCallback& callback) { m_meshCallback = callback; }
    void clearMeshCallback() { m_meshCallback = nullptr; }
    void callMeshCallback(const std::shared_ptr<Entity>& entity, const std::shared_ptr<ModelMesh>& mesh) const;

    // Parents the entity to this one and keeps it on the bone; without skeleton nothing happens, and
    // a bone that does not exist is an Error line.
    void attachToBone(const std::shared_ptr<Entity>& entity, const std::string& boneName);
    void onBoneChanged(const std::shared_ptr<Bone>& bone);

    // Poses the bones from the first enabled animation in name order, between the previous and the
    // current pose.
    void updateSkinning(float alpha);
    void render(float elapsed, float alpha, const util::Matrix4& view, const util::Matrix4& projection);

private:
    struct Attachment {
        std::weak_ptr<Bone> bone;
        std::shared_ptr<Entity> entity;
    };

    void addAnimations();

    graphics::RenderSystem* m_renderSystem;
    std::shared_ptr<Model> m_model;
    std::shared_ptr<SkeletonInstance> m_skeletonInstance;
    std::map<std::string, std::shared_ptr<AnimationState>> m_animationStates;
    MeshCallback m_meshCallback;
    std::multimap<std::shared_ptr<Bone>, Attachment, std::owner_less<std::shared_ptr<Bone>>> m_attachments;
    util::ConnectionList m_connections;
};

// Whether a new model entity draws the manager's cached model or a clone of its own (whose materials
// it may change without touching the other entities of that model).
enum class ModelCopy : std::uint8_t { Shared, Private };

// A model entity over the manager's model of that name: the cached model, or with Private a clone
// of its own. Null when the model cannot be loaded; an engine exception on the way is an Error line.
std::shared_ptr<ModelEntity> createModelEntity(const std::string& modelName, graphics::RenderSystem& renderSystem,
                                               resources::ResourceManager& resources, ModelCopy copy);

} // namespace tamsic::scene
