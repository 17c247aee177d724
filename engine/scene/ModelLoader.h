#pragma once

#include "engine/resources/ResourceLoader.h"

namespace tamsic::graphics {
class RenderSystem;
}

namespace tamsic::resources {
class ResourceManager;
}

namespace tamsic::scene {

class Model;

// Models from model-lib files, with their materials' effects and textures from the manager.
class ModelLoader : public resources::ResourceLoader<Model> {
public:
    ModelLoader(graphics::RenderSystem& renderSystem, resources::ResourceManager& resources)
        : m_renderSystem(&renderSystem), m_resources(&resources)
    {
    }

    // Gives the manager its model folder, "data/models/", loading through a ModelLoader.
    static void installFolder(graphics::RenderSystem& renderSystem, resources::ResourceManager& resources);

    std::shared_ptr<Model> load(const std::string& path) override;
    // A model of the caller's own, built from the same data.
    std::shared_ptr<Model> createInstance(const std::shared_ptr<Model>& model) override;

private:
    graphics::RenderSystem* m_renderSystem;
    resources::ResourceManager* m_resources;
};

} // namespace tamsic::scene
