#pragma once

#include "engine/graphics/RenderSystem.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/ModelLoader.h"
#include "platform/gfx/HeadlessMachine.h"
#include "support/ScopedHeadlessMachine.h"
#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace tamsic::scene::test {

// A headless render system and a resource manager with its model folder, over the shipped error
// texture and effect; textures and effects are written on demand.
class SceneResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::copyErrorResources();
        std::filesystem::create_directories("data/models");
        graphics::RenderMode mode;
        mode.width = 640;
        mode.height = 480;
        m_renderSystem = std::make_unique<graphics::RenderSystem>(mode);
        m_resources = std::make_unique<resources::ResourceManager>(*m_renderSystem);
        ModelLoader::installFolder(*m_renderSystem, *m_resources);
    }

    void TearDown() override
    {
        m_resources.reset();
        m_renderSystem.reset();
    }

    static void writeFile(const std::string& path, const std::string& bytes)
    {
        ASSERT_TRUE(testsupport::writeDataFile(path, bytes));
    }

    // A valid texture under "data/textures/": a copy of the error texture.
    static void writeTexture(const std::string& name)
    {
        writeFile("data/textures/" + name, testsupport::readDataFile("data/textures/error_texture.dds"));
    }

    static void writeEffect(const std::string& name)
    {
        writeFile("data/shaders/" + name, "float4 colorDiffuse;\ntechnique Main { pass P0 { } }\n");
    }

    testsupport::ScopedHeadlessMachine m_headless;
    std::unique_ptr<graphics::RenderSystem> m_renderSystem;
    std::unique_ptr<resources::ResourceManager> m_resources;
};

} // namespace tamsic::scene::test
