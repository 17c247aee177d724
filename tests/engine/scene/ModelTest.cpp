/*
 * Checks that a ModelData record becomes vertex bytes, meshes with materials and a skeleton, and
 * that the result holds up through device recreation, cloning and loading from a file. The vertex
 * layout is tested first, without a device, through Model::buildVertices; later tests use that
 * same function to produce the bytes they expect in the vertex buffer. Tests that look at
 * materials write effects and textures before they construct the Model, so that the names in the
 * records lead to real files and not to the error resources. The loader tests go through the model
 * folder instead, which shares one model per name, hands out clones and remembers failures.
 */
#include "engine/graphics/IndexBuffer.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture2D.h"
#include "engine/graphics/VertexBuffer.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Bone.h"
#include "engine/scene/Model.h"
#include "engine/scene/ModelMesh.h"
#include "engine/scene/SceneResourceFixture.h"
#include "engine/scene/SceneTestSupport.h"
#include "engine/scene/Skeleton.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/ShaderEffect.h"
#include "platform/gfx/Framework.h"
#include "platform/gfx/GpuBuffer.h"
#include "support/LogCapture.h"
#include "support/ModelLibWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <variant>
#include <vector>

namespace tamsic::scene::test {
namespace {

namespace gfx = platform::gfx;
using testsupport::LogCapture;
using util::LogLevel;

TEST(ModelVerticesTest, TextureSetsAndTheFourStrongestInfluencesAreLaidOut)
{
    // Only four of these five influences fit a vertex. By strength, 0.4, 0.2, 0.2 and 0.1 stay,
    // and dividing them by their sum 0.9 makes them add up to 1 again. Bones 0 and 4 tie at 0.1,
    // and the expected index 0 in the last place means that the earlier one wins.
    VertexRecord five;
    five.influences = {{0.1f, 0}, {0.4f, 1}, {0.2f, 2}, {0.2f, 3}, {0.1f, 4}};
    VertexRecord uv;
    uv.textureCoordinates = {{0.25f, 0.75f}};
    // The 9.0 pair lies far from the other values, so it would show at once if the fourth set
    // leaked into one of the three kept ones.
    VertexRecord fourSets;
    fourSets.textureCoordinates = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {9.0f, 9.0f}};
    // The bones flag decides whether the model data has bones. With bones, a vertex without
    // influences gets full weight on bone 0, since a weighted sum of bone matrices with all
    // weights zero would collapse the vertex. Without bones, the influences are ignored and
    // weights and indices stay zero.
    const struct {
        const char* name;
        VertexRecord record;
        bool bones;
        std::array<float, 4> weights;
        std::array<float, 4> indices;
        std::array<std::array<float, 2>, 3> textureCoordinates;
    } cases[] = {
        {"five influences", five, true, {0.4f / 0.9f, 0.2f / 0.9f, 0.2f / 0.9f, 0.1f / 0.9f}, {1, 2, 3, 0}, {}},
        {"no influence with bones", VertexRecord{}, true, {1, 0, 0, 0}, {0, 0, 0, 0}, {}},
        {"influences without bones", five, false, {0, 0, 0, 0}, {0, 0, 0, 0}, {}},
        {"v is flipped", uv, false, {}, {}, {{{0.25f, 0.25f}, {0, 0}, {0, 0}}}},
        {"a fourth set is dropped", fourSets, false, {}, {}, {{{0.0f, 1.0f}, {0.5f, 0.5f}, {1.0f, 0.0f}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelData data;
        data.vertices = {c.record};
        // Five default bones cover the influence indices 0 to 4. Only their number matters here.
        if (c.bones)
            data.bones.resize(5);
        const std::vector<Model::Vertex> vertices = Model::buildVertices(data);
        // Stops the case when the count is wrong, because the checks below read element 0.
        ASSERT_EQ(vertices.size(), 1u);
        for (std::size_t i = 0; i < 4; ++i) {
            // The weights come out of a division and need a tolerance. The indices are small whole
            // numbers, which a float holds exactly.
            EXPECT_NEAR(vertices[0].blendWeights[i], c.weights[i], 1e-6f) << i;
            EXPECT_EQ(vertices[0].blendIndices[i], c.indices[i]) << i;
        }
        // Compares all three sets at once, so sets that the record lacks must be zero. The v
        // values 0, 0.25, 0.5, 0.75 and 1 are exact in binary, which lets 1 - v be compared
        // without a tolerance.
        EXPECT_EQ(vertices[0].textureCoordinates, c.textureCoordinates);
    }
}

class ModelTest : public SceneResourceTest {};

// Null means either that the effect has no value under this name or that the value is of another
// type than T. The result points into the variant that parameter() returns and is not a copy.
template <typename T>
const T* parameterOf(const graphics::Shader& shader, const std::string& name)
{
    const gfx::ShaderEffect::Value* value = shader.getEffect()->parameter(name);
    return value == nullptr ? nullptr : std::get_if<T>(value);
}

TEST_F(ModelTest, AModelFillsItsBuffersAndBuildsMeshesAndSkeleton)
{
    // Only the files of the first mesh are written. The second mesh names plain.fx, but nothing in
    // this test looks at its material.
    writeEffect("model.fx");
    for (const char* name : {"stone.dds", "stone_normal.dds", "stone_glow.dds"})
        writeTexture(name);
    const ModelData data = sampleModel();
    Model model(*m_renderSystem, data, *m_resources);

    ASSERT_NE(model.getVertexBuffer(), nullptr);
    ASSERT_NE(model.getVertexDeclaration(), nullptr);
    EXPECT_EQ(model.getVertexBuffer()->getVertexCount(), 4u);
    EXPECT_EQ(model.getVertexBuffer()->getVertexSize(), 80u);
    const std::vector<Model::Vertex> vertices = Model::buildVertices(data);
    const std::vector<std::uint8_t>& bytes = model.getVertexBuffer()->getBuffer()->bytes();
    // Four vertices of 80 bytes make 320 bytes. The size is asserted first because the memcmp
    // below reads that many bytes from both sides.
    ASSERT_EQ(bytes.size(), 4u * 80u);
    EXPECT_EQ(std::memcmp(bytes.data(), vertices.data(), bytes.size()), 0);

    ASSERT_EQ(model.getMeshCount(), 2u);
    const std::vector<std::uint8_t>& indices = model.getMesh(0)->getIndexBuffer()->getBuffer()->bytes();
    // The first mesh has six indices, so 12 bytes means that each is stored in 16 bits, the same
    // layout as in the record, which is why the two can be compared byte by byte.
    ASSERT_EQ(indices.size(), 12u);
    EXPECT_EQ(std::memcmp(indices.data(), data.meshes[0].indices.data(), 12), 0);
    EXPECT_EQ(model.getMesh(0)->getMaterial().getTextures().size(), 3u);

    ASSERT_NE(model.getSkeleton(), nullptr);
    EXPECT_EQ(model.getSkeleton()->getBoneCount(), 3u);
    // Compares pointers: the parent has to be the very bone in the skeleton's list, not an equal
    // copy of it.
    EXPECT_EQ(model.getSkeleton()->getBone(2)->getParent(), model.getSkeleton()->getBone(1));
    ASSERT_EQ(model.getSkeleton()->getAnimationCount(), 1u);
    EXPECT_EQ(model.getSkeleton()->getAnimation(0)->getName(), "wave");
    EXPECT_FALSE(model.isGeometryless());

    // The animations go together with the bones they move. A model without bones reports a null
    // skeleton, not an empty one, so users have to test the pointer.
    ModelData boneless = data;
    boneless.bones.clear();
    boneless.animations.clear();
    EXPECT_EQ(Model(*m_renderSystem, boneless, *m_resources).getSkeleton(), nullptr);
}

TEST_F(ModelTest, AGeometrylessModelHasItsSkeletonAndNoBuffers)
{
    ModelData data = sampleModel();
    // The sample still carries its four vertices and two meshes, so this flag alone has to keep
    // the model from building them.
    data.geometryless = 1;
    const Model model(*m_renderSystem, data, *m_resources);
    EXPECT_TRUE(model.isGeometryless());
    EXPECT_EQ(model.getVertexBuffer(), nullptr);
    EXPECT_EQ(model.getVertexDeclaration(), nullptr);
    EXPECT_EQ(model.getMeshCount(), 0u);
    ASSERT_NE(model.getSkeleton(), nullptr);
    EXPECT_EQ(model.getSkeleton()->getAnimationCount(), 1u);

    // The records still hold vertices from which buffers could be filled, so the rebuild after a
    // recreation has to respect the flag just as the constructor does.
    ASSERT_EQ(m_renderSystem->getFramework().recreateDevice(), gfx::Result::Ok);
    EXPECT_EQ(model.getVertexBuffer(), nullptr);
    EXPECT_EQ(model.getMeshCount(), 0u);
}

TEST_F(ModelTest, MaterialsWriteTheirColoursAndTexturesIntoTheirEffect)
{
    writeEffect("model.fx");
    writeEffect("plain.fx");
    for (const char* name : {"stone.dds", "stone_normal.dds", "stone_glow.dds"})
        writeTexture(name);
    const Model model(*m_renderSystem, sampleModel(), *m_resources);

    const ModelMesh& textured = *model.getMesh(0);
    // Copies the material's values into the parameters of its effect, and the checks below read
    // them back from there. The second mesh uses another effect, so the two do not overwrite each
    // other.
    textured.applyMaterial();
    // The material refers to its effect and textures weakly, so each has to be locked before use
    // and can turn out null.
    const std::shared_ptr<graphics::Shader> effect = textured.getMaterial().getEffect().lock();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getFileName(), "data/shaders/model.fx");
    const auto* diffuse = parameterOf<gfx::Vector4>(*effect, "colorDiffuse");
    ASSERT_NE(diffuse, nullptr);
    EXPECT_EQ(diffuse->y, 0.5f);
    EXPECT_EQ(parameterOf<gfx::Vector4>(*effect, "colorSpecular")->w, 0.5f);
    EXPECT_EQ(*parameterOf<float>(*effect, "shininess"), 12.0f);
    const char* files[] = {"data/textures/stone.dds", "data/textures/stone_normal.dds", "data/textures/stone_glow.dds"};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::shared_ptr<graphics::Texture2D> texture = textured.getMaterial().getTextures()[i].lock();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getFileName(), files[i]);
        // Textures are bound by their position in the record: stone.dds goes to tex0,
        // stone_normal.dds to tex1 and stone_glow.dds to tex2. The bound value is the device
        // texture inside the Texture2D, not the wrapper itself.
        const auto* bound = parameterOf<std::shared_ptr<gfx::GpuTexture>>(*effect, "tex" + std::to_string(i));
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(*bound, texture->getTexture());
    }
    // Three textures write three parameters, so no value may exist under the next name.
    EXPECT_EQ(effect->getEffect()->parameter("tex3"), nullptr);

    const ModelMesh& plain = *model.getMesh(1);
    plain.applyMaterial();
    const std::shared_ptr<graphics::Shader> plainEffect = plain.getMaterial().getEffect().lock();
    EXPECT_NE(plainEffect->getEffect()->parameter("shininess"), nullptr);
    // A material that names no texture samples the device's white texel, not what was set before.
    plainEffect->setTexture("tex0", textured.getMaterial().getTextures()[0].lock());
    plain.applyMaterial();
    const auto* white = parameterOf<std::shared_ptr<gfx::GpuTexture>>(*plainEffect, "tex0");
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(*white, m_renderSystem->getDevice()->whiteTexel());
    // Without this check, the comparison above would also pass if both sides were null.
    EXPECT_NE(*white, nullptr);
}

TEST_F(ModelTest, MissingEffectsAndTexturesDrawWithTheErrorResources)
{
    LogCapture log;
    ModelData data = sampleModel();
    // The second mesh's plain.fx is not written either. The word "absent" in these four names lets
    // the count at the end pick out the lines of this mesh alone.
    data.meshes[0].material.effectFile = "absent.fx";
    data.meshes[0].material.textureFiles = {"absent0.dds", "absent1.dds", "absent2.dds"};
    const Model model(*m_renderSystem, data, *m_resources);
    const std::shared_ptr<graphics::Shader> effect = model.getMesh(0)->getMaterial().getEffect().lock();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getFileName(), "data/shaders/error_effect.fx");
    const auto& textures = model.getMesh(0)->getMaterial().getTextures();
    // Each missing texture is replaced in its own place, so the number of textures stays as the
    // record gives it.
    ASSERT_EQ(textures.size(), 3u);
    for (const auto& texture : textures)
        EXPECT_EQ(texture.lock()->getFileName(), "data/textures/error_texture.dds");
    EXPECT_EQ(log.count(LogLevel::Error, L"absent"), 4u); // the file layer's line for each absent file
}

TEST_F(ModelTest, ARecreatedDeviceKeepsMeshesAndMaterialsAndRefillsTheBuffers)
{
    writeEffect("model.fx");
    writeEffect("custom.fx");
    ModelData data = sampleModel();
    data.meshes.push_back(MeshRecord{}); // a mesh without indices is never drawn
    // The model that is cloned is a temporary and is gone after this statement, so the clone has
    // to get through the recreation without its original.
    const std::shared_ptr<Model> model = Model(*m_renderSystem, data, *m_resources).clone();
    const std::shared_ptr<ModelMesh> mesh = model->getMesh(0);
    // The material is changed as a copy and then set back on the mesh. Its effect and shininess
    // now differ from the records, which shows later whether a recreation falls back on them.
    Material custom = mesh->getMaterial();
    custom.setEffect(m_resources->getShaderFolder().get("custom.fx"));
    custom.setShininess(99.0f);
    mesh->setMaterial(custom);
    EXPECT_EQ(model->getMesh(2)->getIndexBuffer(), nullptr);
    EXPECT_EQ(model->getMesh(2)->getIndexCount(), 0u);

    // Nothing is called on the model here; it has to react to the recreation by itself.
    ASSERT_EQ(m_renderSystem->getFramework().recreateDevice(), gfx::Result::Ok);
    ASSERT_EQ(model->getMeshCount(), 3u);
    // The mesh object must be the same one, so that pointers held by users stay valid. Only its
    // buffer content is filled again from the records, while the shininess stays 99 and does not
    // return to the recorded 12.
    EXPECT_EQ(model->getMesh(0), mesh);
    EXPECT_EQ(mesh->getMaterial().getShininess(), 99.0f);
    EXPECT_EQ(mesh->getMaterial().getEffect().lock()->getFileName(), "data/shaders/custom.fx");
    ASSERT_NE(mesh->getIndexBuffer(), nullptr);
    const std::vector<std::uint8_t>& indices = mesh->getIndexBuffer()->getBuffer()->bytes();
    ASSERT_EQ(indices.size(), 12u);
    EXPECT_EQ(std::memcmp(indices.data(), data.meshes[0].indices.data(), 12), 0);
    EXPECT_EQ(model->getMesh(2)->getIndexBuffer(), nullptr);
    ASSERT_NE(model->getVertexBuffer(), nullptr);
    ASSERT_NE(model->getVertexDeclaration(), nullptr);
    const std::vector<Model::Vertex> vertices = Model::buildVertices(data);
    EXPECT_EQ(std::memcmp(model->getVertexBuffer()->getBuffer()->bytes().data(), vertices.data(), 4 * 80), 0);
}

TEST_F(ModelTest, AClonesMeshesMaterialsAndSkeletonAreItsOwn)
{
    // No effect or texture is written for this test, as only ownership and plain material values
    // are compared.
    const Model model(*m_renderSystem, sampleModel(), *m_resources);
    const std::shared_ptr<Model> clone = model.clone();
    ASSERT_EQ(clone->getMeshCount(), 2u);
    EXPECT_NE(clone->getMesh(0), model.getMesh(0));
    EXPECT_NE(clone->getVertexBuffer(), model.getVertexBuffer());
    EXPECT_NE(clone->getSkeleton(), model.getSkeleton());
    EXPECT_NE(clone->getSkeleton()->getAnimation(0), model.getSkeleton()->getAnimation(0));
    // The records are equal by value although every object checked above is a separate one.
    EXPECT_EQ(clone->getData(), model.getData());

    // Sets 3 on the clone's mesh. The original has to keep the 12 from the sample record, which it
    // would lose if the two shared a mesh.
    Material changed = clone->getMesh(0)->getMaterial();
    changed.setShininess(3.0f);
    clone->getMesh(0)->setMaterial(changed);
    EXPECT_EQ(model.getMesh(0)->getMaterial().getShininess(), 12.0f);
}

class ModelLoaderTest : public SceneResourceTest {
protected:
    // The folder exists once SetUp has run, because the fixture installs it there.
    resources::ResourceFolder<Model>& models() { return *m_resources->getModelFolder(); }
};

TEST_F(ModelLoaderTest, AModelFileIsLoadedOnceAndInstancesAreClones)
{
    ASSERT_TRUE(testsupport::ModelLibWriter().model(sampleModel()).save("data/models/sample.bpm"));
    const std::shared_ptr<Model> model = models().get("sample.bpm").lock();
    ASSERT_NE(model, nullptr);
    // Covers the whole round trip: what the writer saved and the loader read back has to equal the
    // sample, including its bone links and the empty track.
    EXPECT_EQ(model->getData(), sampleModel());
    EXPECT_EQ(models().get("sample.bpm").lock(), model);

    // Each call clones the cached model, so the two instances share no mesh, and neither adds to
    // the cached count, which stays at 1.
    const std::shared_ptr<Model> first = models().createInstance("sample.bpm");
    const std::shared_ptr<Model> second = models().createInstance("sample.bpm");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, model);
    EXPECT_NE(first, second);
    EXPECT_NE(first->getMesh(0), second->getMesh(0));
    EXPECT_EQ(models().getCachedCount(), 1u);
}

// A missing or broken model is logged once, in one line naming the file, and not tried again.
TEST_F(ModelLoaderTest, AMissingOrBrokenModelIsEmptyAndLoggedOnceInOneLine)
{
    LogCapture log;
    ModelData oldVersion = sampleModel();
    oldVersion.version = 6;
    ASSERT_TRUE(testsupport::ModelLibWriter().model(oldVersion).save("data/models/old.bpm"));
    // Cuts a well-formed file in half, so that its data ends before everything is read.
    std::vector<std::uint8_t> cut = testsupport::writeModelLib(sampleModel());
    cut.resize(cut.size() / 2);
    writeFile("data/models/cut.bpm", std::string(cut.begin(), cut.end()));

    // The last name leads back to the old.bpm written above, so the file does exist. It is refused
    // for the way its path leaves the folder, with a line of its own and not the version error.
    const struct {
        const char* name;
        std::wstring error; // the line, or its start when it ends with the reader's reason
    } cases[] = {
        {"missing.bpm", L"Could not load model:data/models/missing.bpm; Unable to open file!"},
        {"old.bpm",
         L"Could not read model file :data/models/old.bpm; Model exported with version: 6 required modellib version: 7"},
        {"cut.bpm", L"Could not read model file :data/models/cut.bpm; Model file refused: "},
        {"../models/old.bpm", L"Refusing resource name outside its folder: data/models/../models/old.bpm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Each round asks twice, so 320 requests may produce one line in total. This holds only if
        // the failure itself is remembered, and if both ways of asking share that memory.
        for (int use = 0; use < 160; ++use) {
            EXPECT_TRUE(models().get(c.name).expired());
            EXPECT_EQ(models().createInstance(c.name), nullptr);
        }
        const std::vector<std::wstring> errors = log.at(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        // rfind with position 0 can match only at the start of the text, which makes this a test
        // for a prefix. The reader's reason after "refused: " is left open.
        EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
        EXPECT_TRUE(log.at(LogLevel::Warning).empty());
    }
    EXPECT_EQ(models().getCachedCount(), 0u);
}

} // namespace
} // namespace tamsic::scene::test
