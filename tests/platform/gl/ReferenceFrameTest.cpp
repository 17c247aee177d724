#include "support/OwnTestFolder.h"
#include "support/ReferenceFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

platform::gfx::Image filled(std::uint8_t grey)
{
    platform::gfx::Image image;
    image.width = 8;
    image.height = 8;
    image.rgba.assign(8 * 8 * 4, grey);
    return image;
}

void write(const fs::path& path, const platform::gfx::Image& image)
{
    std::string problem;
    ASSERT_TRUE(platform::gl::writePng(path.string(), image, problem)) << problem;
}

// A shot that strays from its reference fails with a message naming the pictures it left behind and
// how a shot that differs on purpose is accepted; a shot of another size fails the same way.
TEST(ReferenceFrameTest, AFailedShotNamesItsPicturesAndHowToAcceptIt)
{
    const testsupport::OwnTestFolder folder;
    write("reference.png", filled(0));
    write("shot.png", filled(255));
    platform::gfx::Image wide = filled(0);
    wide.width = 4;
    wide.height = 16;
    write("wide.png", wide);

    const testsupport::FrameTolerance everyPixel{24, 0};
    const ::testing::AssertionResult differs =
        testsupport::matchesReference("shot.png", "reference.png", ".", everyPixel);
    ASSERT_FALSE(differs);
    const std::string message = differs.message();
    EXPECT_NE(message.find("64 pixels differ"), std::string::npos) << message;
    EXPECT_NE(message.find("scripts/update-references.sh"), std::string::npos) << message;
    EXPECT_TRUE(fs::exists("shot.actual.png"));
    EXPECT_TRUE(fs::exists("shot.difference.png"));

    const ::testing::AssertionResult resized =
        testsupport::matchesReference("wide.png", "reference.png", ".", everyPixel);
    ASSERT_FALSE(resized);
    EXPECT_NE(std::string(resized.message()).find("scripts/update-references.sh"), std::string::npos)
        << resized.message();
}

// Accepting shots writes a failing one over its reference, while a comparison of two frames of the test's own
// (two runs, or a frame before and after a move) still compares.
TEST(ReferenceFrameTest, UpdatingReferencesRewritesThemButLeavesOtherComparisonsAlone)
{
    const testsupport::OwnTestFolder folder;
    write("reference.png", filled(0));
    write("shot.png", filled(255));
    const testsupport::FrameTolerance everyPixel{24, 0};
    ASSERT_EQ(::setenv(testsupport::UPDATE_REFERENCES_VARIABLE, "1", 1), 0);
    const ::testing::AssertionResult rewritten =
        testsupport::matchesReference("shot.png", "reference.png", ".", everyPixel);
    const ::testing::AssertionResult compared = testsupport::framesMatch("shot.png", "shot.png", ".");
    write("other.png", filled(0));
    const ::testing::AssertionResult differs = testsupport::framesMatch("shot.png", "other.png", ".", everyPixel);
    ::unsetenv(testsupport::UPDATE_REFERENCES_VARIABLE);

    EXPECT_TRUE(rewritten) << rewritten.message();
    EXPECT_TRUE(testsupport::framesMatch("reference.png", "shot.png", ".", everyPixel))
        << "the reference was not rewritten";
    EXPECT_TRUE(compared) << compared.message();
    EXPECT_FALSE(differs);
}

// Accepting shots rewrites only the references whose shot fails: a shot within the tolerance (no two
// runs draw a scene to the last pixel) leaves its reference byte for byte, while a shot without a
// reference gets one.
TEST(ReferenceFrameTest, UpdatingReferencesRewritesOnlyTheShotsThatFail)
{
    const testsupport::OwnTestFolder folder;
    write("kept.png", filled(0));
    write("close.png", filled(10));
    write("far.png", filled(255));
    const auto bytesOf = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string keptBefore = bytesOf("kept.png");
    const testsupport::FrameTolerance everyPixel{24, 0};
    ASSERT_EQ(::setenv(testsupport::UPDATE_REFERENCES_VARIABLE, "1", 1), 0);
    const auto kept = testsupport::matchesReference("close.png", "kept.png", ".", everyPixel);
    const auto added = testsupport::matchesReference("far.png", "new/added.png", ".", everyPixel);
    ::unsetenv(testsupport::UPDATE_REFERENCES_VARIABLE);

    EXPECT_TRUE(kept) << kept.message();
    EXPECT_EQ(bytesOf("kept.png"), keptBefore) << "a shot within the tolerance rewrote its reference";
    EXPECT_TRUE(added) << added.message();
    EXPECT_EQ(bytesOf("new/added.png"), bytesOf("far.png"));
}

} // namespace
