/*
 * Feeds small text listings to the model listing parser and checks the models, images and error
 * messages that come out, then compares the committed data files with what the real listing makes.
 * Models are judged on their vertices, meshes, bones and clips, and several are written to the
 * binary format and read back. Images are judged by generating their pixels and probing chosen
 * ones through a small accessor. The last tests build a skeleton from a model record to see that
 * its clips really move. The tests share no state: each one parses or reads its own input, and
 * some read the source tree on disk.
 */
#include "engine/core/MathUtil.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Bone.h"
#include "engine/scene/ModelLibReader.h"
#include "engine/scene/ModelLibWriter.h"
#include "engine/scene/Skeleton.h"
#include "support/GameDataFiles.h"
#include "support/TestPaths.h"
#include "tools/modelgen/ModelListing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

using tamsic::scene::ModelData;
using tools::ModelListing;

namespace {

// Parses a text that is meant to be good. The check ties the two results together: a listing comes
// with an empty error, and no listing with a message, which is then printed. It is an EXPECT, so
// the test goes on after a failure, and callers must assert the returned optional before they
// dereference it.
std::optional<ModelListing> parse(const std::string& text)
{
    std::string error;
    std::optional<ModelListing> listing = ModelListing::parse(text, error);
    EXPECT_EQ(listing.has_value(), error.empty()) << error;
    return listing;
}

// Returns the message for a text that is meant to be bad. It calls the parser itself because the
// helper above keeps only the listing and drops the message. Should the text parse after all, the
// check fails here and the caller still gets a string to compare.
std::string faultOf(const std::string& text)
{
    std::string error;
    EXPECT_FALSE(ModelListing::parse(text, error).has_value());
    return error;
}

} // namespace

// Covers the usual path with two models: crate spells out its effect, texture and bones, while
// flag leaves them out and so shows the defaults. The listing also holds comments, a blank line
// and an image that shares the name of crate's texture.
TEST(ModelListing, ModelsReadBackWithTheirBonesClipsAndMaterial)
{
    // The adjacent literals join into one string, so every piece needs its own newline, or two
    // directives would run together on one line.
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
    // Each model must survive writing and reading unchanged. The read is asserted first, since
    // comparing a model that was only partly filled would just add a confusing second failure.
    for (const ModelData& model : listing->getModels()) {
        ModelData readBack;
        const std::vector<std::uint8_t> bytes = tamsic::scene::writeModelLib(model);
        ASSERT_TRUE(tamsic::scene::readModelLib(bytes.data(), bytes.size(), readBack)) << model.name;
        EXPECT_EQ(readBack, model);
    }
    const ModelData& crate = listing->getModels()[0];
    // Each of the 6 faces of a box has 4 corners of its own, which makes 24 vertices instead of 8
    // and lets neighbouring faces have different normals. Two triangles a face give 6 * 2 * 3 = 36
    // indices. The box has edge 2 and is centred on the origin, so a corner lies at 1.
    EXPECT_EQ(crate.vertices.size(), 24u);
    EXPECT_EQ(crate.meshes.front().indices.size(), 36u);
    EXPECT_EQ(crate.vertices.front().position.z, 1.0f);
    EXPECT_EQ(crate.meshes.front().material.effectFile, "crate.fx");
    EXPECT_EQ(crate.meshes.front().material.textureFiles, std::vector<std::string>{"crate.dds"});
    ASSERT_EQ(crate.bones.size(), 2u);
    // The parent is stored as an index into the bones: lid names base, which was listed first and
    // so is bone 0.
    EXPECT_EQ(crate.bones[1].parentIndex, 0);
    ASSERT_EQ(crate.animations.size(), 1u);
    EXPECT_EQ(crate.animations[0].length, 0.5f);
    // The clip has no key lines, yet it gets a track for both bones.
    EXPECT_EQ(crate.animations[0].tracks.size(), 2u);

    const ModelData& flag = listing->getModels()[1];
    EXPECT_EQ(flag.vertices.size(), 4u);
    // A quad of size 8 is centred too, so its corners reach 8 / 2 = 4.
    EXPECT_EQ(flag.vertices[2].position.x, 4.0f);
    // Without an effect line a model falls back to model.fx, and without bone lines it gets a
    // single bone named root, so its clip still has something to drive.
    EXPECT_EQ(flag.meshes.front().material.effectFile, "model.fx");
    ASSERT_EQ(flag.bones.size(), 1u);
    EXPECT_EQ(flag.bones[0].name, "root");
    ASSERT_EQ(listing->getImages().size(), 1u);
    // The six digits split into red, green and blue in that order: ff, 80, 00.
    EXPECT_EQ(listing->getImages()[0].first(), (tools::TextureRecipe::Colour{0xFF, 0x80, 0x00}));
}

// Checks the complete message for each kind of fault, including the line number, so a change to
// any wording or range in the parser has to be repeated in this table.
TEST(ModelListing, AFaultNamesItsLine)
{
    // In the inputs of several lines the fault sits on the last one, and the lines before it only
    // set the stage, such as a model for a clip or a clip for a key. The words inf and nan have
    // their own cases because standard number parsing accepts them as floats, so a check for bad
    // syntax alone would let them through.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"clip idle 1\n", "line 1: clip comes before any model"},
        {"model a.bpm quad 1\nwobble\n", "line 2: unknown directive \"wobble\""},
        {"model a.bpm pyramid 1\n", "line 1: shape \"pyramid\" is none of quad, box, sphere, cylinder, cone, torus"},
        {"model a.bpm sphere 1 2 8\n", "line 1: segments \"2\" is outside 3..128"},
        {"model a.bpm sphere 1 8\n", "line 1: missing rings"},
        {"model a.bpm torus 1 0.2 8 8 9\n", "line 1: expected \"model <file.bpm> <shape> [at <x> <y> <z>] [facing <axis>] [colour <rrggbb>] [tiles <u> <v>] [twosided]\""},
        {"model a.bpm cone 1 inf 8\n", "line 1: height \"inf\" is not a number above 0"},
        {"model a.bpm quad 1\npart box 1 at 0 nan 0\n", "line 2: coordinate \"nan\" is not a finite number"},
        {"model a.bpm quad 1\npart box 1 on arm\n", "line 2: part names a bone that is not listed before it: arm"},
        {"model a.bpm quad 1\npart box 1 at 0 0\n", "line 2: expected \"part <shape> [at <x> <y> <z>] [facing <axis>] [on <bone>] [colour <rrggbb>] [tiles <u> <v>] [twosided]\""},
        {"model a.bpm quad 1\npart cone 1 1 8 facing up\n", "line 2: axis \"up\" is none of +x, -x, +y, -y, +z, -z"},
        {"model a.bpm quad 1\ncolour red\n", "line 2: colour \"red\" is not six hexadecimal digits"},
        {"image a.dds noise 100 000000 ffffff 1\n", "line 1: size \"100\" is not a power of two"},
        {"image a.dds noise 1024 000000 ffffff 1\n", "line 1: size \"1024\" is outside 4..512"},
        {"image a.dds stars 64 000000 ffffff 0 1\n", "line 1: count \"0\" is outside 1..4096"},
        {"image a.dds mark 64 000000 ffffff moon\n", "line 1: symbol \"moon\" is none of circle, square, triangle, diamond, cross, star, drop, skull"},
        {"image a.dds plasma 64\n", "line 1: image kind \"plasma\" is none of noise, gradient, rings, stars, disc, vortex, swirl, mark, symbol, outline, frame, cloud"},
        {"image a.dds frame 64 000000 ffffff 50\n", "line 1: border \"50\" is outside 1..45"},
        {"image a.dds cloud 64 000000 ffffff\n", "line 1: expected \"image <file.dds> cloud <size> <rrggbb> <rrggbb> <seed>\""},
        {"image a.dds vortex 64 000000 ffffff 0\n", "line 1: arms \"0\" is outside 1..16"},
        {"image a.dds disc 64\n", "line 1: expected \"image <file.dds> disc <size> <rrggbb>\""},
        {"model a.bpm quad 0\n", "line 1: size \"0\" is not a number above 0"},
        {"model a.bpm quad nan\n", "line 1: size \"nan\" is not a number above 0"},
        {"model a.bpm quad\n", "line 1: missing size"},
        {"model a.bpm\n", "line 1: expected \"model <file.bpm> <shape>\""},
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
        {"model a.bpm quad 1\nkey root 0 scale 2\n", "line 2: key comes before any clip"},
        {"model a.bpm quad 1\nclip idle 1\nkey arm 0.5 scale 2\n", "line 3: key names a bone that is not listed: arm"},
        {"model a.bpm quad 1\nclip idle 1\nkey root 1.5 scale 2\n", "line 3: key time 1.5 is outside clip idle"},
        {"model a.bpm quad 1\nclip idle 1\nkey root 0.5 turn w 10\n", "line 3: axis \"w\" is none of x, y, z"},
        {"model a.bpm quad 1\nclip idle 1\nkey root 0.5 scale 0\n", "line 3: scale \"0\" is not a number above 0"},
        {"model a.bpm quad 1\nclip idle 1\nkey root 0.5 move 1 2\n",
         "line 3: expected \"key <bone> <seconds> [move <x> <y> <z>] [turn x|y|z <degrees>] [scale <factor>] [about <x> <y> <z>]\""},
    };
    // The checks are not fatal, so one run reports all the cases that differ, each with its input
    // text. The left side is a std::string, which makes this a comparison of contents and not of
    // pointers.
    for (const auto& c : cases)
        EXPECT_EQ(faultOf(c.text), c.error) << c.text;
}

// A recipe of a single colour word needs no kind or size.
TEST(ModelListing, FlatTextureIsAFourByFourTextureOfOneColour)
{
    const std::vector<std::uint8_t> bytes = tools::TextureRecipe::read("flat.dds", {"102030"}).writeDds();
    // A DDS file starts with a 4-byte magic and a 124-byte header, 128 bytes in all. The pixels
    // follow at 4 bytes each: 4 * 4 * 4 = 64.
    ASSERT_EQ(bytes.size(), 128u + 64u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "DDS ");
    // Pixels are stored as blue, green, red, alpha, so the colour 102030 comes out as 30, 20, 10
    // and then an opaque FF.
    for (std::size_t pixel = 128; pixel < bytes.size(); pixel += 4)
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(pixel),
                                            bytes.begin() + static_cast<long>(pixel) + 4),
                  (std::vector<std::uint8_t>{0x30, 0x20, 0x10, 0xFF}));
}

// The committed data files are what the listing makes, so an edit of either shows up here.
TEST(ModelListing, CommittedDataMatchesTheListing)
{
    // The listing and the data are both read from the source tree, so the test needs QV_SOURCE_DIR
    // to point at it.
    const std::filesystem::path source(QV_SOURCE_DIR);
    const std::optional<ModelListing> listing =
        parse(testsupport::readDataFile((source / "tools/modelgen/models.list").string()));
    ASSERT_TRUE(listing);
    for (const ModelData& model : listing->getModels()) {
        // The comparison is byte for byte, so the writer must give the same bytes for the same
        // model on every run. The bytes go into a std::string only because that is what they are
        // compared with.
        const std::vector<std::uint8_t> expected = tamsic::scene::writeModelLib(model);
        EXPECT_EQ(testsupport::readDataFile((source / "data/models" / model.name).string()),
                  std::string(expected.begin(), expected.end()))
            << model.name << ": run the models target";
    }
    // Images follow the same rule as models, but lie in their own directory and are compared with
    // the whole DDS file, header included.
    for (const tools::TextureRecipe& image : listing->getImages()) {
        const std::vector<std::uint8_t> expected = image.writeDds();
        EXPECT_EQ(testsupport::readDataFile((source / "data/textures" / image.file()).string()),
                  std::string(expected.begin(), expected.end()))
            << image.file() << ": run the models target";
    }
}

// The board's camera sees a flat quad lying on the board from its back, so every flat mark laid over
// the blocks is drawn by an effect that culls neither face and blends the mark over what lies under it.
TEST(ModelListing, TheFlatMarksOnTheBoardAreDrawnFromEitherSideOverTheBlocks)
{
    const std::filesystem::path source(QV_SOURCE_DIR);
    const std::optional<ModelListing> listing =
        parse(testsupport::readDataFile((source / "tools/modelgen/models.list").string()));
    ASSERT_TRUE(listing);
    // The marks are listed by hand, so a new flat mark is covered only once its name is added
    // here.
    for (const char* name : {"puzzle_boost.bpm", "puzzle_block_star.bpm", "puzzle_marker.bpm", "puzzle_dpc_selection_frame.bpm",
                             "puzzle_selection_highlight.bpm", "puzzle_dpc_selection_highlight.bpm", "linecombo.bpm"}) {
        const auto model = std::find_if(listing->getModels().begin(), listing->getModels().end(),
                                        [name](const ModelData& m) { return m.name == name; });
        // This has to be an assertion: the loop below dereferences the iterator, which must not
        // happen when the name was not found.
        ASSERT_NE(model, listing->getModels().end()) << name;
        for (const tamsic::scene::MeshRecord& mesh : model->meshes) {
            // The effect is checked as source text, not compiled. The searches below want these
            // exact spellings, spaces and semicolon included, so reformatting an effect file can
            // fail this test without any change in how it draws.
            const std::string effect =
                testsupport::readDataFile((source / "data/shaders" / mesh.material.effectFile).string());
            EXPECT_NE(effect.find("CullMode = None;"), std::string::npos) << name << ": " << mesh.material.effectFile;
            EXPECT_NE(effect.find("AlphaBlendEnable = true;"), std::string::npos) << name << ": " << mesh.material.effectFile;
        }
    }
}

// Every triangle of every shape faces the way its vertices' normals say (so the clockwise front faces
// are outside), normals are of unit length, and no index leaves the model.
TEST(ModelListing, EveryShapeFacesOutwardsWithUnitNormals)
{
    // The plain shapes come first, then shapes that are turned or moved, because turning must
    // carry positions and normals along together. The two-sided sphere at the end checks that the
    // inner faces agree with their own normals as well.
    for (const char* shape : {"quad 2", "box 2", "sphere 1 16 8", "cylinder 1 2 12", "cone 1 2 12", "torus 1 0.3 16 8",
                              "cone 1 2 12 facing -z", "cylinder 1 2 12 facing +x at 3 0 0", "cone 1 2 12 facing -y",
                              "sphere 1 16 8 twosided"}) {
        const std::optional<ModelListing> listing = parse(std::string("model a.bpm ") + shape + "\n");
        ASSERT_TRUE(listing) << shape;
        const ModelData& model = listing->getModels().front();
        const std::vector<std::uint16_t>& indices = model.meshes.front().indices;
        ASSERT_FALSE(indices.empty()) << shape;
        ASSERT_EQ(indices.size() % 3, 0u) << shape;
        for (const tamsic::scene::VertexRecord& vertex : model.vertices)
            EXPECT_NEAR(vertex.normal.length(), 1.0f, 1e-4f) << shape;
        std::size_t degenerate = 0;
        for (std::size_t i = 0; i < indices.size(); i += 3) {
            // The largest of the three indices is checked before any is used, since the lines
            // below index the vertices directly.
            ASSERT_LT(std::max({indices[i], indices[i + 1], indices[i + 2]}), model.vertices.size()) << shape;
            const tamsic::util::Vector3 a = model.vertices[indices[i]].position;
            const tamsic::util::Vector3 b = model.vertices[indices[i + 1]].position;
            const tamsic::util::Vector3 c = model.vertices[indices[i + 2]].position;
            const tamsic::util::Vector3 u = b - a;
            const tamsic::util::Vector3 v = c - a;
            // This is the cross product of two edges, u x v. Its direction tells which way the
            // corners wind and its length is twice the triangle's area.
            const tamsic::util::Vector3 face{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
            // A triangle without area has no direction to test, so it is counted and left out.
            if (face.length() < 1e-6f) {
                ++degenerate; // the poles of a sphere and the tip of a cone
                continue;
            }
            // Only the sign of the dot product matters below, so the three normals are summed
            // without being averaged.
            const tamsic::util::Vector3 normal = model.vertices[indices[i]].normal + model.vertices[indices[i + 1]].normal
                                           + model.vertices[indices[i + 2]].normal;
            // With clockwise front faces the cross product points against the normals. For corners
            // (0, 0, 0), (0, 1, 0), (1, 0, 0) it is (0, 0, -1); if their normals are (0, 0, 1)
            // they sum to (0, 0, 3), and the dot product is -3.
            EXPECT_LT(face.dot(normal), 0.0f) << shape << " triangle " << i / 3;
        }
        // There are three indices to a triangle, so this limit is half the triangle count: a box
        // has 36 indices, 12 triangles and a limit of 6. Without it a shape that collapsed to a
        // point would have all its triangles skipped and pass.
        EXPECT_LT(degenerate, indices.size() / 6) << shape;
    }
}

// A sky seen from within: each face has a twin turned the other way, and its texture repeats as often
// as asked.
TEST(ModelListing, ATwoSidedSphereFacesBothWaysAndRepeatsItsTexture)
{
    // The same sphere without the extra words serves as the measure, so the test need not know how
    // many vertices a sphere of 16 by 8 has.
    const std::optional<ModelListing> once = parse("model sky.bpm sphere 10 16 8\n");
    const std::optional<ModelListing> listing = parse("model sky.bpm sphere 10 16 8 tiles 8 4 twosided\n");
    ASSERT_TRUE(once && listing);
    const ModelData& single = once->getModels().front();
    const ModelData& sky = listing->getModels().front();
    const std::size_t count = single.vertices.size();
    ASSERT_EQ(sky.vertices.size(), 2 * count);
    ASSERT_EQ(sky.meshes.front().indices.size(), 2 * single.meshes.front().indices.size());
    float widest = 0.0f;
    float tallest = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        // On a sphere round the origin a unit normal that points outwards gives the radius, 10,
        // when dotted with its position, and one that points inwards gives -10. This also fixes
        // the layout: the outer vertices come first and their twins follow after count of them.
        EXPECT_NEAR(sky.vertices[i].normal.dot(sky.vertices[i].position), 10.0f, 1e-3f);
        EXPECT_NEAR(sky.vertices[count + i].normal.dot(sky.vertices[count + i].position), -10.0f, 1e-3f);
        widest = std::max(widest, sky.vertices[i].textureCoordinates.front().x);
        tallest = std::max(tallest, sky.vertices[i].textureCoordinates.front().y);
    }
    // The largest coordinates equal the asked repeats, 8 across and 4 down.
    EXPECT_NEAR(widest, 8.0f, 1e-4f);
    EXPECT_NEAR(tallest, 4.0f, 1e-4f);
}

// Builds one model from four shapes in three colours, to see how parts are placed, bound to bones
// and gathered into meshes.
TEST(ModelListing, PartsAreMovedBoundToTheirBoneAndShareAMeshPerColour)
{
    // The cone and the sphere are both red and must end up in one mesh. The box names no bone, and
    // the effect line comes after all the parts.
    const std::optional<ModelListing> listing = parse("model tower.bpm cylinder 1 2 8\n"
                                                      "colour 808080\n"
                                                      "bone base\n"
                                                      "bone top base\n"
                                                      "part cone 1 1 8 at 0 1.5 0 on top colour ff0000\n"
                                                      "part sphere 0.2 6 4 at 0 2.2 0 on top colour ff0000\n"
                                                      "part box 0.5 at 2 0 0 colour 0000ff\n"
                                                      "effect world_city.fx\n"
                                                      "clip spin 1\n");
    ASSERT_TRUE(listing);
    const ModelData& tower = listing->getModels().front();
    // Four shapes give three meshes, in the order their colours first appear: grey for the model's
    // own cylinder, red for the cone and the sphere, blue for the box.
    ASSERT_EQ(tower.meshes.size(), 3u);
    EXPECT_EQ(tower.meshes[0].material.diffuse, (tamsic::util::Color{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f}));
    EXPECT_EQ(tower.meshes[1].material.diffuse, (tamsic::util::Color{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(tower.meshes[1].material.ambient, tower.meshes[1].material.diffuse);
    EXPECT_EQ(tower.meshes[2].material.diffuse, (tamsic::util::Color{0.0f, 0.0f, 1.0f, 1.0f}));
    // The effect belongs to the model as a whole, so it reaches all the meshes although it is
    // listed after the parts.
    for (const tamsic::scene::MeshRecord& mesh : tower.meshes)
        EXPECT_EQ(mesh.material.effectFile, "world_city.fx");
    // The red vertices hang on bone 1, top, with full weight. The highest is the sphere's, at its
    // centre plus its radius: 2.2 + 0.2 = 2.4. The cone, of height 1 and centred at 1.5, ends at
    // 2.0.
    float highest = 0.0f;
    for (const std::uint16_t index : tower.meshes[1].indices) {
        const tamsic::scene::VertexRecord& vertex = tower.vertices[index];
        EXPECT_EQ(vertex.influences, (std::vector<tamsic::scene::VertexInfluence>{{1.0f, 1}}));
        highest = std::max(highest, vertex.position.y);
    }
    EXPECT_NEAR(highest, 2.4f, 1e-4f);
    const std::optional<ModelListing> nose = parse("model nose.bpm cone 1 2 8 facing -z\n");
    ASSERT_TRUE(nose);
    float front = 0.0f;
    for (const tamsic::scene::VertexRecord& vertex : nose->getModels().front().vertices)
        front = std::min(front, vertex.position.z);
    EXPECT_NEAR(front, -1.0f, 1e-4f);
    // A part that names no bone hangs on bone 0. The box has edge 0.5 and stands at x = 2, so its
    // corners lie at most 0.25 from there, between 1.75 and 2.25.
    for (const std::uint16_t index : tower.meshes[2].indices) {
        EXPECT_EQ(tower.vertices[index].influences.front().boneIndex, 0);
        EXPECT_NEAR(tower.vertices[index].position.x, 2.0f, 0.25f + 1e-4f);
    }
    // The round trip is repeated here because this model has several meshes, unlike the ones in
    // the first test.
    ModelData readBack;
    const std::vector<std::uint8_t> bytes = tamsic::scene::writeModelLib(tower);
    ASSERT_TRUE(tamsic::scene::readModelLib(bytes.data(), bytes.size(), readBack));
    EXPECT_EQ(readBack, tower);
}

namespace {

// Reads one pixel as blue, green, red, alpha from rows stored one after another without padding.
// At size 32 the pixel (16, 16) starts at byte (16 * 32 + 16) * 4 = 2112. Both x and y must be
// below size, which must be the side the pixels were made with.
std::array<std::uint8_t, 4> pixelOf(const std::vector<std::uint8_t>& pixels, std::uint32_t size, std::uint32_t x,
                                    std::uint32_t y)
{
    const std::size_t at = (static_cast<std::size_t>(y) * size + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

} // namespace

// Checks each kind of image at a few telling pixels rather than against stored pictures, so small
// changes in shading pass while a wrong shape, colour or byte order does not.
TEST(ModelListing, GeneratedTexturesHaveTheirSizeAndShape)
{
    using tools::TextureRecipe;
    const auto recipe = [](std::vector<std::string> words) { return TextureRecipe::read("t.dds", words); };

    const TextureRecipe disc = recipe({"disc", "32", "ffffff"});
    const std::vector<std::uint8_t> discPixels = disc.pixels();
    ASSERT_EQ(discPixels.size(), 32u * 32u * 4u);
    // The middle of the disc is close to opaque, and the corner, which lies outside the circle, is
    // fully clear. The pixels come without the header, which is why the file is 128 bytes longer.
    EXPECT_GT(pixelOf(discPixels, 32, 16, 16)[3], 240);
    EXPECT_EQ(pixelOf(discPixels, 32, 0, 0)[3], 0);
    EXPECT_EQ(disc.writeDds().size(), 128u + discPixels.size());

    // A vortex: its core opaque in the first colour, its rim bright in the second, its corners clear;
    // the arms make the ring between rim and edge uneven.
    const std::vector<std::uint8_t> vortex = recipe({"vortex", "64", "000000", "ffffff", "3"}).pixels();
    EXPECT_EQ(pixelOf(vortex, 64, 32, 32), (std::array<std::uint8_t, 4>{0x00, 0x00, 0x00, 0xFF}));
    // This pixel is 10 below the middle, on the rim. Row 52, used further down, is 20 below the
    // middle, beyond the rim and among the arms.
    EXPECT_GT(pixelOf(vortex, 64, 32, 42)[0], 200);
    EXPECT_GT(pixelOf(vortex, 64, 32, 42)[3], 200);
    EXPECT_EQ(pixelOf(vortex, 64, 0, 0)[3], 0);
    // Both start at the opposite end of the range, so the first pixel of the row replaces them.
    std::uint8_t faintest = 255;
    std::uint8_t brightest = 0;
    for (std::uint32_t x = 0; x < 64; ++x) {
        faintest = std::min(faintest, pixelOf(vortex, 64, x, 52)[3]);
        brightest = std::max(brightest, pixelOf(vortex, 64, x, 52)[3]);
    }
    EXPECT_GT(brightest - faintest, 60);
    // A swirl is those arms alone, in its one colour: clear in the middle and the corners, and where
    // the vortex's rim has faded it lines up with the vortex's arms.
    const std::vector<std::uint8_t> swirl = recipe({"swirl", "64", "ffd8a0", "3"}).pixels();
    EXPECT_EQ(pixelOf(swirl, 64, 32, 32)[3], 0);
    EXPECT_EQ(pixelOf(swirl, 64, 0, 0)[3], 0);
    // Only alpha is compared, because the two images have different colours. The match holds only
    // while both recipes have the same size and the same number of arms, here 64 and 3.
    for (std::uint32_t x = 0; x < 64; ++x)
        EXPECT_EQ(pixelOf(swirl, 64, x, 52)[3], pixelOf(vortex, 64, x, 52)[3]) << x;
    const std::array<std::uint8_t, 4> armPixel = pixelOf(swirl, 64, 32, 52);
    EXPECT_EQ((std::array<std::uint8_t, 3>{armPixel[0], armPixel[1], armPixel[2]}), (std::array<std::uint8_t, 3>{0xA0, 0xD8, 0xFF}));

    // A mark keeps its tile colour in the corners and shows its symbol's colour in the middle.
    const std::vector<std::uint8_t> mark = recipe({"mark", "64", "200000", "ffffff", "circle"}).pixels();
    EXPECT_EQ(pixelOf(mark, 64, 32, 32), (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
    // The probe is 20 pixels left of and 20 below the middle, about 28 away, so it lies on the
    // tile outside the circle. The tile colour 200000 has only red, which is the third byte.
    EXPECT_EQ(pixelOf(mark, 64, 12, 52), (std::array<std::uint8_t, 4>{0x00, 0x00, 0x20, 0xFF}));
    EXPECT_NE(recipe({"mark", "64", "200000", "ffffff", "triangle"}).pixels(), mark);

    // A symbol alone: its colour in the middle, its rim's colour at its edge, clear in the corners.
    const std::vector<std::uint8_t> star = recipe({"symbol", "64", "ffffff", "000000", "star"}).pixels();
    EXPECT_EQ(pixelOf(star, 64, 32, 32), (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(pixelOf(star, 64, 0, 0)[3], 0);
    EXPECT_EQ(pixelOf(star, 64, 63, 63)[3], 0);
    // Only pixels that are exactly black and fully opaque count, so one that blends the rim with
    // the fill or with the clear surroundings is not taken for the rim.
    std::size_t rimPixels = 0;
    for (std::uint32_t y = 0; y < 64; ++y)
        rimPixels += pixelOf(star, 64, 32, y) == std::array<std::uint8_t, 4>{0x00, 0x00, 0x00, 0xFF} ? 1 : 0;
    EXPECT_GT(rimPixels, 2u) << "the rim shows along the middle column";

    // An outline is a solid rim of its first colour inside a dark edge, and a see-through veil of its
    // second colour in the middle, so what lies under it still shows.
    const std::vector<std::uint8_t> outline = recipe({"outline", "64", "ffffff", "00ff00"}).pixels();
    EXPECT_LT(pixelOf(outline, 64, 0, 32)[0], 0x40);
    // The rim is probed 3 pixels in from the left edge and, at row 60 of 0 to 63, 3 pixels in from
    // the bottom, so a rim missing on either side is noticed.
    EXPECT_EQ(pixelOf(outline, 64, 3, 32), (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(pixelOf(outline, 64, 32, 60), (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
    const std::array<std::uint8_t, 4> veil = pixelOf(outline, 64, 32, 32);
    EXPECT_EQ((std::array<std::uint8_t, 3>{veil[0], veil[1], veil[2]}), (std::array<std::uint8_t, 3>{0x00, 0xFF, 0x00}));
    EXPECT_LT(veil[3], 0x40);

    const std::vector<std::uint8_t> gradient = recipe({"gradient", "16", "000000", "ffffff"}).pixels();
    // The gradient runs down the image from its first colour to its second, so the top row is
    // darker than the bottom one.
    EXPECT_LT(pixelOf(gradient, 16, 3, 0)[0], pixelOf(gradient, 16, 3, 15)[0]);

    // The same seed gives the same picture, another seed another one.
    EXPECT_EQ(recipe({"noise", "32", "000000", "ffffff", "7"}).pixels(), recipe({"noise", "32", "000000", "ffffff", "7"}).pixels());
    EXPECT_NE(recipe({"noise", "32", "000000", "ffffff", "7"}).pixels(), recipe({"noise", "32", "000000", "ffffff", "8"}).pixels());
    const std::vector<std::uint8_t> sky = recipe({"stars", "64", "000000", "ffffff", "40", "3"}).pixels();
    // The background is black, so a blue byte above 0 marks a pixel of a star. Of the 40 stars
    // some may overlap, hence the lower limit of 30; the upper one allows 5 pixels a star, 200 in
    // all.
    std::size_t lit = 0;
    for (std::size_t i = 0; i < sky.size(); i += 4)
        lit += sky[i] > 0 ? 1 : 0;
    EXPECT_GE(lit, 30u);
    EXPECT_LE(lit, 40u * 5u);
}

// A frame: an opaque moulding of its first colour, border hundredths of the side wide, lit along its
// middle and dark at its outer edge, round an opaque panel of its second colour. A cloud: clear at every
// edge of the texture, so the quad it lies on never shows, thick somewhere inside, and its own picture
// for each seed.
TEST(ModelListing, AFrameIsAMouldingRoundAPanelAndACloudFadesOutBeforeItsEdges)
{
    using tools::TextureRecipe;
    const auto recipe = [](std::vector<std::string> words) { return TextureRecipe::read("t.dds", words); };

    // A border of 10 hundredths of 128 is 12.8 pixels. So column 0 is the outer edge, column 6 is
    // near the moulding's middle, column 14 is just inside the panel and column 40 is well within
    // it.
    const std::vector<std::uint8_t> frame = recipe({"frame", "128", "ff0000", "0000ff", "10"}).pixels();
    const auto at = [&frame](std::uint32_t x, std::uint32_t y) { return pixelOf(frame, 128, x, y); };
    for (const std::uint32_t x : {0u, 6u, 64u, 127u})
        EXPECT_EQ(at(x, x)[3], 0xFF) << x;
    // Byte 2 is red, the moulding's colour, and byte 0 is blue, the panel's, so each check reads
    // the channel in which its part is lit.
    EXPECT_LT(at(0, 64)[2], at(6, 64)[2]) << "the outer edge is darker than the moulding's middle";
    EXPECT_GT(at(6, 64)[2], 0xC0);
    EXPECT_EQ(at(6, 64)[0], 0x00) << "the moulding is of the first colour";
    EXPECT_EQ(at(64, 64), (std::array<std::uint8_t, 4>{0xFF, 0x00, 0x00, 0xFF})) << "the panel is of the second colour";
    EXPECT_LT(at(14, 64)[0], at(40, 64)[0]) << "the panel is shaded along the moulding";

    const std::vector<std::uint8_t> cloud = recipe({"cloud", "64", "000000", "ffffff", "37"}).pixels();
    std::uint8_t thickest = 0;
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            const std::uint8_t alpha = pixelOf(cloud, 64, x, y)[3];
            thickest = std::max(thickest, alpha);
            // The limit applies to all four edges and leaves a little room above 0, since an alpha
            // below 8 out of 255 can hardly be seen.
            if (x == 0 || y == 0 || x == 63 || y == 63) {
                EXPECT_LT(alpha, 8) << x << ", " << y;
            }
        }
    }
    EXPECT_GT(thickest, 200);
    EXPECT_NE(recipe({"cloud", "64", "000000", "ffffff", "38"}).pixels(), cloud);
}

namespace {

// Multiplies the point as a row vector, so the translation is read from row 3 of the matrix. The
// last column is not used and nothing is divided by it, which is right only for matrices made of
// scaling, turning and moving.
tamsic::util::Vector3 transformed(const tamsic::util::Vector3& point, const tamsic::util::Matrix4& m)
{
    return {point.x * m(0, 0) + point.y * m(1, 0) + point.z * m(2, 0) + m(3, 0),
            point.x * m(0, 1) + point.y * m(1, 1) + point.z * m(2, 1) + m(3, 1),
            point.x * m(0, 2) + point.y * m(1, 2) + point.z * m(2, 2) + m(3, 2)};
}

void expectNear(const tamsic::util::Vector3& actual, const tamsic::util::Vector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// The bones of a model with their animations, as the engine builds them.
std::unique_ptr<tamsic::scene::Skeleton> skeletonOf(const ModelData& model)
{
    // Bones go in by their order in the model, because a parent is looked up by index in the
    // skeleton built so far and must already be there. A negative parent index marks a bone
    // without a parent.
    auto skeleton = std::make_unique<tamsic::scene::Skeleton>();
    for (const tamsic::scene::BoneRecord& bone : model.bones)
        skeleton->addBone(std::make_shared<tamsic::scene::Bone>(
            bone.name, bone.boneId, bone.parentIndex < 0 ? nullptr : skeleton->getBone(static_cast<std::size_t>(bone.parentIndex)),
            bone.localMatrix, bone.offsetMatrix));
    // The clips come after all the bones, since an animation is built against the skeleton it is
    // to move.
    for (const tamsic::scene::AnimationRecord& clip : model.animations)
        skeleton->addAnimation(std::make_shared<tamsic::scene::Animation>(*skeleton, clip));
    return skeleton;
}

} // namespace

// A key scales and turns the bone about its point, then moves it; a bone rests at a clip's ends
// unless keyed there, and a later key at a time takes its place.
TEST(ModelListing, KeysPoseTheirBoneAtTheirTimeAndTheBoneRestsAtTheClipsEnds)
{
    // The keys for base are out of order on purpose, and two share the time 0.5. The words of
    // arm's key also stand in another order than in the usage message, which is allowed.
    const std::optional<ModelListing> listing = parse("model a.bpm quad 1\n"
                                                      "bone base\n"
                                                      "bone arm base\n"
                                                      "clip wave 2\n"
                                                      "key arm 1 turn z 90 about 1 0 0 move 0 0 3\n"
                                                      "key base 2 scale 2\n"
                                                      "key base 0.5 move 1 0 0\n"
                                                      "key base 0.5 move 0 1 0\n");
    ASSERT_TRUE(listing);
    const tamsic::scene::AnimationRecord& clip = listing->getModels().front().animations.front();
    const tamsic::scene::AnimationTrackRecord& base = clip.tracks[0];
    const tamsic::scene::AnimationTrackRecord& arm = clip.tracks[1];
    // Keys are sorted by time, and a missing start or end is filled in with the rest pose. For
    // base that adds 0, while its own key at 2 stands; arm has one key, at 1, and gets both ends.
    EXPECT_EQ(base.times, (std::vector<float>{0.0f, 0.5f, 2.0f}));
    EXPECT_EQ(arm.times, (std::vector<float>{0.0f, 1.0f, 2.0f}));
    EXPECT_EQ(arm.keys.front(), tamsic::util::Matrix4());
    EXPECT_EQ(arm.keys.back(), tamsic::util::Matrix4());
    // Only the later key at 0.5 counts, so the point moves up in y alone. Had the two moves been
    // added together, it would land at (2, 1, 0).
    expectNear(transformed({1, 0, 0}, base.keys[1]), {1, 1, 0}, "moved");
    expectNear(transformed({1, 1, 1}, base.keys[2]), {2, 2, 2}, "scaled");
    // A quarter turn about (1, 0, 0) takes (2, 0, 0) to (1, 1, 0), then the move lifts it by 3 in z.
    expectNear(transformed({2, 0, 0}, arm.keys[1]), {1, 1, 3}, "turned about its point");
    expectNear(transformed({1, 0, 0}, arm.keys[1]), {1, 0, 3}, "its point stays");
}

// Every clip of every shipped model moves as its name says it should: some bone's pose at the clip's
// middle differs from its pose at the start, so no city, missile, shield or ability stands still.
TEST(ModelListing, EveryShippedClipMovesABoneByItsMiddle)
{
    const std::filesystem::path source(QV_SOURCE_DIR);
    std::size_t clips = 0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(source / "data/models")) {
        // Other files may lie in the directory, so anything that is not a model is passed over.
        if (entry.path().extension() != ".bpm")
            continue;
        const std::string bytes = testsupport::readDataFile(entry.path().string());
        ModelData model;
        ASSERT_TRUE(tamsic::scene::readModelLib(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), model))
            << entry.path();
        const std::unique_ptr<tamsic::scene::Skeleton> skeleton = skeletonOf(model);
        for (std::size_t i = 0; i < skeleton->getAnimationCount(); ++i) {
            const tamsic::scene::Animation& clip = *skeleton->getAnimation(i);
            tamsic::scene::Pose start;
            tamsic::scene::Pose middle;
            clip.sample(0.0f, start);
            // The middle is compared with the start, not the end with the start, because a bone
            // rests at both ends of a clip unless it is keyed there, and a clip that moves could
            // look still.
            clip.sample(clip.getLength() / 2.0f, middle);
            bool moved = false;
            // One matrix element of one bone that changes by more than 0.001 is enough, and
            // smaller differences count as rounding.
            for (std::size_t bone = 0; bone < start.size(); ++bone)
                for (std::size_t e = 0; e < 16; ++e)
                    moved = moved || std::fabs(start[bone].matrix.m[e] - middle[bone].matrix.m[e]) > 1e-3f;
            EXPECT_TRUE(moved) << model.name << " clip " << clip.getName() << " holds still";
            ++clips;
        }
    }
    // Guards against passing on nothing: with an empty directory, or models that lost their clips,
    // the loops above would check little or nothing. Removing many clips from the data means
    // lowering this number.
    EXPECT_GT(clips, 250u);
}
