/*
 * Ties together one scene node, the models and effects kept by name, the controller that animates
 * the models, and a running time. The frame calls come in as update, preTick and render, while the
 * getters and finders let other code reach the parts. Models and effects are held through shared
 * pointers, so one handed out can outlive the space.
 */
#pragma once

#include <map>
#include <memory>
#include <string>

namespace tamsic::particles {
class Effect;
}

namespace tamsic::scene {
class Entity;
class ModelEntity;
class ModelMesh;
} // namespace tamsic::scene

namespace qv {

class GameContext;
class SpaceModelAnimationController;
struct SpacePrecache;

// The animated backdrop behind the globe and the menus, built from a precached space definition.
class Space {
public:
    Space(GameContext& context, const SpacePrecache& precache);
    ~Space();
    // A SpaceModelAnimationController keeps a plain pointer to its Space, so a copy sharing that
    // controller would leave it tied to the first object.
    Space(const Space&) = delete;
    Space& operator=(const Space&) = delete;

    void update(float dt);
    void preTick();
    void render(float elapsed, float alpha);

    std::shared_ptr<tamsic::scene::ModelEntity> findModel(const std::string& name) const;
    std::shared_ptr<tamsic::particles::Effect> findEffect(const std::string& name) const;
    const std::shared_ptr<tamsic::scene::Entity>& getNode() const { return m_node; }
    const std::shared_ptr<SpaceModelAnimationController>& getAnimationController() const
    {
        return m_animationController;
    }
    const std::map<std::string, std::shared_ptr<tamsic::scene::ModelEntity>>& getModels() const { return m_models; }
    float getTime() const { return m_time; }

private:
    void onRenderMesh(const std::shared_ptr<tamsic::scene::ModelMesh>& mesh) const;

    GameContext* m_context;
    std::shared_ptr<tamsic::scene::Entity> m_node;
    std::map<std::string, std::shared_ptr<tamsic::scene::ModelEntity>> m_models;
    std::map<std::string, std::shared_ptr<tamsic::particles::Effect>> m_effects;
    std::shared_ptr<SpaceModelAnimationController> m_animationController;
    float m_time = 0.0f;
};

} // namespace qv
