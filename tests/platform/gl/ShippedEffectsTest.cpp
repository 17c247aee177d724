#include "GlDeviceFixture.h"

#include "support/GameDataFiles.h"
#include "support/TestPaths.h"

#include "engine/scene/ModelData.h"
#include "engine/scene/ModelLibReader.h"
#include "platform/gl/GlEffect.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace platform::gfx;

// Every shipped effect builds under Mesa: each pass of its first technique compiles and links in a
// 3.3 core context, with one program per pass.
TEST_F(GlDeviceFixture, EveryShippedEffectCompilesAndLinks)
{
    const std::filesystem::path folder = std::filesystem::path(QV_SOURCE_DIR) / "data" / "shaders";
    std::size_t checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".fx")
            continue;
        ++checked;
        std::shared_ptr<ShaderEffect> effect;
        std::string errors;
        EXPECT_EQ(makeEffect(testsupport::readDataFile(entry.path()), effect, errors), Result::Ok)
            << entry.path().filename() << ": " << errors;
        if (!effect)
            continue;
        const auto* built = dynamic_cast<const platform::gl::GlEffect*>(effect->backendObject().get());
        ASSERT_NE(built, nullptr) << entry.path().filename();
        EXPECT_EQ(built->passCount(), effect->passCount()) << entry.path().filename();
    }
    EXPECT_EQ(checked, 21u);
}

// The star over a block is drawn by the effect the shipped star model names: as it stands, and in the
// dead-puzzler look (DPCStarAlpha) less than half of it over the block under it, which shows through.
TEST_F(GlDeviceFixture, TheBlocksStarLetsItsBlockShowThroughInTheDeadPuzzlerLook)
{
    const std::filesystem::path data = std::filesystem::path(QV_SOURCE_DIR) / "data";
    const std::string model = testsupport::readDataFile(data / "models" / "puzzle_block_star.bpm");
    tamsic::scene::ModelData star;
    std::string why;
    ASSERT_TRUE(tamsic::scene::readModelLib(reinterpret_cast<const std::uint8_t*>(model.data()), model.size(), star, &why))
        << why;
    ASSERT_FALSE(star.meshes.empty());
    std::shared_ptr<ShaderEffect> effect;
    std::string errors;
    ASSERT_EQ(makeEffect(testsupport::readDataFile(data / "shaders" / star.meshes.front().material.effectFile), effect, errors),
              Result::Ok)
        << errors;
    // The star drawn over the whole frame, in white (no texture reads white) over a blue block.
    effect->setMatrix("matWorldViewProj", Matrix{});
    effect->setVector("colorDiffuse", Vector4{1, 1, 1, 1});
    const std::vector<float> quad{-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, -1, -1, 0, 0, 1, 1, 1, 0, 1, 0, 1, -1, 0, 1, 1, -1, -1, 0, 0, 1};
    const auto drawn = [&](bool deadPuzzler) {
        effect->setBool("DPCStarAlpha", deadPuzzler);
        m_device->beginScene();
        m_device->clear(clear::TARGET, 0xFF0000FF, 1.0f, 0);
        drawWith(*effect, quad, true);
        m_device->endScene();
        EXPECT_EQ(m_device->present(), Result::Ok);
        const Image image = frame();
        const std::uint8_t* pixel = image.pixel(SIZE / 2, SIZE / 2);
        return std::array<int, 3>{pixel[0], pixel[1], pixel[2]};
    };
    EXPECT_EQ(drawn(false), (std::array<int, 3>{255, 255, 255}));
    const std::array<int, 3> seenThrough = drawn(true);
    EXPECT_GT(seenThrough[0], 60) << "some of the star shows";
    EXPECT_LT(seenThrough[0], 128) << "less than half of the star shows";
    EXPECT_EQ(seenThrough[2], 255) << "the block shows through";
    EXPECT_TRUE(m_problems.empty());
}
