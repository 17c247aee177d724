/*
 * Runs the resource folders against real files in the data folder, with a headless machine
 * standing in for the graphics platform. The fixture copies the error resources into place, then
 * builds a render system and a resource manager on top of it for each test. Tests write small good
 * or broken files, ask a folder for them by short name, and compare what comes back with the error
 * resource by pointer. Captured Error lines show both why a file was refused and whether it was
 * read again.
 */
#include "engine/graphics/CubeTexture.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture2D.h"
#include "engine/resources/ResourceManager.h"
#include "platform/gfx/ShaderEffect.h"
#include "platform/gfx/HeadlessMachine.h"
#include "support/ScopedHeadlessMachine.h"
#include "support/GameDataFiles.h"
#include "support/HostileImages.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::resources {
namespace {

using testsupport::LogCapture;
using util::LogLevel;

void writeBytes(const std::string& path, const std::string& bytes)
{
    // ASSERT_TRUE returns only from this helper. A failed write fails the test, but the caller
    // still runs on to its next line.
    ASSERT_TRUE(testsupport::writeDataFile(path, bytes));
}

std::string readBytes(const std::string& path) { return testsupport::readDataFile(path); }

class ResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The files have to be on disk before the manager is asked for a resource, as the tests
        // compare results with these error resources.
        testsupport::copyErrorResources();
        graphics::RenderMode mode;
        mode.width = 640;
        mode.height = 480;
        m_renderSystem = std::make_unique<graphics::RenderSystem>(mode);
        m_manager = std::make_unique<ResourceManager>(*m_renderSystem);
    }

    void TearDown() override
    {
        // The manager was built on a reference to the render system, so it goes first. The reverse
        // order would leave it with a dangling reference while it is torn down.
        m_manager.reset();
        m_renderSystem.reset();
    }

    // Declared first, so it is constructed before the render system and the manager and destroyed
    // after both of them.
    testsupport::ScopedHeadlessMachine m_headless;
    std::unique_ptr<graphics::RenderSystem> m_renderSystem;
    std::unique_ptr<ResourceManager> m_manager;
};

TEST_F(ResourceManagerTest, TheShippedErrorResourcesLoad)
{
    const std::shared_ptr<graphics::Texture2D> errorTexture =
        m_manager->getTexture2DFolder().get("error_texture.dds").lock();
    ASSERT_NE(errorTexture, nullptr);
    EXPECT_EQ(errorTexture->getFileName(), "data/textures/error_texture.dds");
    EXPECT_EQ(errorTexture->getWidth(), 4u);

    const std::shared_ptr<graphics::Shader> errorEffect = m_manager->getShaderFolder().get("error_effect.fx").lock();
    ASSERT_NE(errorEffect, nullptr);
    EXPECT_EQ(errorEffect->getFileName(), "data/shaders/error_effect.fx");
    ASSERT_NE(errorEffect->getEffect(), nullptr);
    EXPECT_EQ(errorEffect->getEffect()->passCount(), 1u);
    EXPECT_EQ(m_manager->getModelFolder(), nullptr);
}

TEST_F(ResourceManagerTest, MissingOrBrokenFilesGiveTheErrorResourcesAndAreLoggedOnce)
{
    LogCapture log;
    const std::shared_ptr<graphics::Texture2D> errorTexture =
        m_manager->getTexture2DFolder().get("error_texture.dds").lock();
    const std::shared_ptr<graphics::Shader> errorEffect = m_manager->getShaderFolder().get("error_effect.fx").lock();

    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        log.clear();
        EXPECT_EQ(m_manager->getTexture2DFolder().get("missing.dds").lock(), errorTexture);
        EXPECT_EQ(m_manager->getShaderFolder().get("missing.fx").lock(), errorEffect);
        // Cube textures have no error resource to fall back on: a failure gives an expired
        // pointer, where the other two folders give their error resource.
        EXPECT_TRUE(m_manager->getCubeTextureFolder().get("missing.dds").expired());
        // The file layer's line for each, the first time only: a failed name is not read again.
        EXPECT_EQ(log.at(LogLevel::Error).size(), attempt == 0 ? 3u : 0u);
    }

    writeBytes("data/textures/broken.dds", "not an image");
    // A valid flat image, so the cube folder gets past the image format and fails on the missing
    // cube map instead.
    writeBytes("data/textures/flat.dds", readBytes("data/textures/error_texture.dds"));
    writeBytes("data/shaders/broken.fx", "float4 colour; // no technique");
    log.clear();
    EXPECT_EQ(m_manager->getTexture2DFolder().get("broken.dds").lock(), errorTexture);
    EXPECT_TRUE(m_manager->getCubeTextureFolder().get("flat.dds").expired());
    EXPECT_EQ(m_manager->getShaderFolder().get("broken.fx").lock(), errorEffect);
    // Each expected line is searched for rather than compared with the whole list, so other Error
    // lines or another order would not fail the test.
    const std::vector<std::wstring> errors = log.at(LogLevel::Error);
    for (const std::wstring line : {L"Could not load texture: data/textures/broken.dds: unknown image format",
                                    L"Could not load cube texture: data/textures/flat.dds: no cube map",
                                    L"Could not load shader effect: data/shaders/broken.fx: effect: no technique found"}) {
        EXPECT_NE(std::find(errors.begin(), errors.end(), line), errors.end()) << line;
    }
}

// A tiny picture whose header claims a huge size is refused from its header, in one Error line that
// names the file and says why.
TEST_F(ResourceManagerTest, APictureClaimingMoreThanItsBytesHoldIsRefusedInOneLine)
{
    const std::shared_ptr<graphics::Texture2D> errorTexture =
        m_manager->getTexture2DFolder().get("error_texture.dds").lock();
    const std::vector<std::uint8_t> jpeg = testsupport::hostile::jpeg();
    writeBytes("data/textures/huge.jpg", std::string(jpeg.begin(), jpeg.end()));
    // Starts after the error texture was fetched, so the count of exactly one below covers nothing
    // but huge.jpg.
    LogCapture log;
    EXPECT_EQ(m_manager->getTexture2DFolder().get("huge.jpg").lock(), errorTexture);
    const std::vector<std::wstring> errors = log.at(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // The byte count comes from the generated picture, so the expected text stays right if the
    // generator's output changes size.
    EXPECT_EQ(errors[0], L"Could not load texture: data/textures/huge.jpg: JPEG of " + std::to_wstring(jpeg.size()) +
                             L" bytes cannot hold 16384 x 16384 pixels");
}

TEST_F(ResourceManagerTest, ASubFolderNameIsLookedUpUnderThePrefixAndCachedAsGiven)
{
    writeBytes("data/textures/cities/wall.dds", readBytes("data/textures/error_texture.dds"));
    ResourceFolder<graphics::Texture2D>& folder = m_manager->getTexture2DFolder();
    const std::shared_ptr<graphics::Texture2D> wall = folder.get("cities/wall.dds").lock();
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->getFileName(), "data/textures/cities/wall.dds");
    // The cache key is the name as the caller gave it, without the "data/textures/" that
    // getFileName() shows.
    EXPECT_TRUE(folder.isCached("cities/wall.dds"));
    EXPECT_EQ(folder.get("cities/wall.dds").lock(), wall);
    // The file holds the same bytes as the error texture, so only the differing pointers prove
    // that it was really loaded and not replaced by the fallback.
    EXPECT_NE(wall, folder.get("error_texture.dds").lock());
}

} // namespace
} // namespace tamsic::resources
