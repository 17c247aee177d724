/*
 * Runs each .dds file at the top of the texture folder through both the header reader and the full
 * decoder, and compares the sizes they report.
 */
#include "platform/gfx/ImageFile.h"
#include "platform/gl/ImageDecoder.h"
#include "support/GameDataFiles.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>

// The headless device reads only a texture's header; the drawing side decodes its pixels. Every
// shipped texture decodes whole, at the size its header gives.
TEST(ShippedTexturesTest, EveryShippedTextureDecodesAtItsHeadersSize)
{
    std::size_t checked = 0;
    // Not recursive: a texture in a subfolder is not checked.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QV_SOURCE_DIR) / "data" / "textures")) {
        if (entry.path().extension() != ".dds")
            continue;
        ++checked;
        const std::string name = entry.path().filename().string();
        const std::string bytes = testsupport::readDataFile(entry.path().string());
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        platform::gfx::ImageInfo info;
        // A failed ASSERT ends the whole test, so textures after the first unreadable one go
        // unchecked.
        ASSERT_EQ(platform::gfx::readImageInfo(data, bytes.size(), info), platform::gfx::Result::Ok) << name;
        platform::gfx::Image image;
        std::string problem;
        ASSERT_TRUE(platform::gl::decodeImage(data, bytes.size(), image, problem)) << name << ": " << problem;
        EXPECT_EQ(image.width, info.width) << name;
        EXPECT_EQ(image.height, info.height) << name;
        // Four bytes a pixel, so 256 x 128 needs 131072; widening first keeps the product in
        // std::size_t.
        EXPECT_EQ(image.rgba.size(), std::size_t{image.width} * image.height * 4) << name;
    }
    // Without this, a folder holding no .dds file would pass with nothing compared.
    EXPECT_GT(checked, 0u);
}
