#include "engine/scene/ModelLibReader.h"
#include "engine/scene/ModelLibWriter.h"
#include "support/GameDataFiles.h"
#include "tools/modelgen/FlatTexture.h"
#include "tools/modelgen/ModelListing.h"

#include <gtest/gtest.h>

#include <filesystem>

using tamsic::scene::ModelData;
using tools::ModelListing;

namespace {

std::optional<ModelListing> parse(const std::string& text)
{
    std::string error;
    std::optional<ModelListing> listing = ModelListing::parse(text, error);
    EXPECT_EQ(listing.has_value(), error.empty()) << error;
    return listing;
}

std::string faultOf(const std::string& text)
{
    std::string error;
    EXPECT_FALSE(ModelListing::parse(text, error).has_value());
    return error;
}

} // namespace

TEST(ModelListing, ModelsReadBackWithTheirBonesClipsAndMaterial)
{
    const std::optional<ModelListing> listing = parse("# a comment\n"
                                                      "model crate.bpm box 2   # trailing comment\n"
                                                      "effect crate.fx\n"
                                                      "texture crate.dds\n"
                                                      "bone base\n"
                                                      "bone lid base\n"
                                                      "clip open 0.5\n"
                                                      "\n"
                                                      "model flag.bpm quad 8\n"
                                                      "clip wave 1.5\n"
                                                      "image crate.dds ff8000\n");
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->getModels().size(), 2u);
    for (const ModelData& model : listing->getModels()) {
        ModelData readBack;
        const std::vector<std::uint8_t> bytes = tamsic::scene::writeModelLib(model);
        ASSERT_TRUE(tamsic::scene::readModelLib(bytes.data(), bytes.size(), readBack)) << model.name;
        EXPECT_EQ(readBack, model);
    }
    const ModelData& crate = listing->getModels()[0];
    EXPECT_EQ(crate.vertices.size(), 24u);
    EXPECT_EQ(crate.meshes.front().indices.size(), 36u);
    EXPECT_EQ(crate.vertices.front().position.z, 1.0f);
    EXPECT_EQ(crate.meshes.front().material.effectFile, "crate.fx");
    EXPECT_EQ(crate.meshes.front().material.textureFiles, std::vector<std::string>{"crate.dds"});
    ASSERT_EQ(crate.bones.size(), 2u);
    EXPECT_EQ(crate.bones[1].parentIndex, 0);
    ASSERT_EQ(crate.animations.size(), 1u);
    EXPECT_EQ(crate.animations[0].length, 0.5f);
    EXPECT_EQ(crate.animations[0].tracks.size(), 2u);

    const ModelData& flag = listing->getModels()[1];
    EXPECT_EQ(flag.vertices.size(), 4u);
    EXPECT_EQ(flag.vertices[2].position.x, 4.0f);
    EXPECT_EQ(flag.meshes.front().material.effectFile, "model.fx");
    ASSERT_EQ(flag.bones.size(), 1u);
    EXPECT_EQ(flag.bones[0].name, "root");
    ASSERT_EQ(listing->getImages().size(), 1u);
    EXPECT_EQ(listing->getImages()[0].red, 0xFF);
    EXPECT_EQ(listing->getImages()[0].green, 0x80);
    EXPECT_EQ(listing->getImages()[0].blue, 0x00);
}

TEST(ModelListing, AFaultNamesItsLine)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"clip idle 1\n", "line 1: clip comes before any model"},
        {"model a.bpm quad 1\nwobble\n", "line 2: unknown directive \"wobble\""},
        {"model a.bpm sphere 1\n", "line 1: shape \"sphere\" is neither quad nor box"},
        {"model a.bpm quad 0\n", "line 1: size \"0\" is not a number above 0"},
        {"model a.bpm quad nan\n", "line 1: size \"nan\" is not a number above 0"},
        {"model a.bpm quad\n", "line 1: expected \"model <file.bpm> quad|box <size>\""},
        {"model ../a.bpm quad 1\n", "line 1: file \"../a.bpm\" is not a plain name ending in .bpm"},
        {"model a.dds quad 1\n", "line 1: file \"a.dds\" is not a plain name ending in .bpm"},
        {"model a.bpm quad 1\nmodel a.bpm box 1\n", "line 2: file a.bpm is listed twice"},
        {"model a.bpm quad 1\nclip idle -1\n", "line 2: clip length \"-1\" is not a number above 0"},
        {"model a.bpm quad 1\nclip idle 1\nclip idle 2\n", "line 3: clip idle is listed twice"},
        {"model a.bpm quad 1\nbone arm hand\n", "line 2: bone arm names a parent that is not an earlier bone: hand"},
        {"model a.bpm quad 1\nbone arm\nbone arm\n", "line 3: bone arm is listed twice"},
        {"model a.bpm quad 1\nclip idle 1\nbone late\n", "line 3: bone late comes after a clip; list the bones first"},
        {"image a.dds 12345\n", "line 1: colour \"12345\" is not six hexadecimal digits"},
        {"image a.dds 12345g\n", "line 1: colour \"12345g\" is not six hexadecimal digits"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(faultOf(c.text), c.error) << c.text;
}

TEST(ModelListing, FlatTextureIsAFourByFourTextureOfOneColour)
{
    const std::vector<std::uint8_t> bytes = tools::writeFlatTexture(0x10, 0x20, 0x30);
    ASSERT_EQ(bytes.size(), 128u + 64u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "DDS ");
    for (std::size_t pixel = 128; pixel < bytes.size(); pixel += 4)
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(pixel),
                                            bytes.begin() + static_cast<long>(pixel) + 4),
                  (std::vector<std::uint8_t>{0x30, 0x20, 0x10, 0xFF}));
}

// The committed data files are what the listing makes, so an edit of either shows up here.
TEST(ModelListing, CommittedDataMatchesTheListing)
{
    const std::filesystem::path source(QV_SOURCE_DIR);
    const std::optional<ModelListing> listing =
        parse(testsupport::readDataFile((source / "tools/modelgen/models.list").string()));
    ASSERT_TRUE(listing);
    for (const ModelData& model : listing->getModels()) {
        const std::vector<std::uint8_t> expected = tamsic::scene::writeModelLib(model);
        EXPECT_EQ(testsupport::readDataFile((source / "data/models" / model.name).string()),
                  std::string(expected.begin(), expected.end()))
            << model.name << ": run the models target";
    }
    for (const ModelListing::Image& image : listing->getImages()) {
        const std::vector<std::uint8_t> expected = tools::writeFlatTexture(image.red, image.green, image.blue);
        EXPECT_EQ(testsupport::readDataFile((source / "data/textures" / image.file).string()),
                  std::string(expected.begin(), expected.end()))
            << image.file << ": run the models target";
    }
}
