#include "support/HostileImages.h"

#include "platform/gl/ImageDecoder.h"

#include <gtest/gtest.h>

#include <string>

using platform::gfx::Image;
using platform::gl::decodeImage;

// The decoder checks the stated size against what the file can hold before it allocates anything for
// the pixels, whatever the decoding library would make of the rest.
TEST(ImageDecoderTest, SizesTheFileCannotHoldAreRefusedBeforeDecoding)
{
    for (const testsupport::HostileImage& hostile : testsupport::hostileImages()) {
        SCOPED_TRACE(hostile.name);
        Image image;
        std::string problem;
        EXPECT_FALSE(decodeImage(hostile.bytes.data(), hostile.bytes.size(), image, problem));
        EXPECT_NE(problem.find(std::to_string(hostile.bytes.size()) + " bytes cannot hold"), std::string::npos) << problem;
        EXPECT_TRUE(image.rgba.empty());
    }

    // The JPEG behind them is whole: at a size its bytes hold, it decodes.
    const std::vector<std::uint8_t> small = testsupport::hostile::jpeg(16);
    Image image;
    std::string problem;
    ASSERT_TRUE(decodeImage(small.data(), small.size(), image, problem)) << problem;
    EXPECT_EQ(image.width, 16u);
    EXPECT_EQ(image.rgba.size(), 16u * 16u * 4u);
}
