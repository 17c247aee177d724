/*
 * Loads model entities from files the tests write themselves, then checks their animation states,
 * bone attachments and drawing. Each test alters the sample model in memory, and the fixture
 * serialises it and loads it back through the normal file path. Poses follow one sequence: enable
 * a state, set its time, call updateSkinning(), then read the bones or the attached entities.
 * Drawing is judged from the draw calls the device recorded and from the effect parameters seen
 * inside the mesh callback.
 */
#include "engine/core/Exception.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture2D.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/Bone.h"
#include "engine/scene/Model.h"
#include "engine/scene/ModelEntity.h"
#include "engine/scene/ModelMesh.h"
#include "engine/scene/SceneResourceFixture.h"
#include "engine/scene/SceneTestSupport.h"
#include "engine/scene/SkeletonInstance.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/DrawCall.h"
#include "platform/gfx/ShaderEffect.h"
#include "support/LogCapture.h"
#include "support/ModelLibWriter.h"

#include <gtest/gtest.h>

#include <variant>

namespace tamsic::scene::test {

using util::Matrix4;
using util::Vector3;

namespace {

namespace gfx = platform::gfx;
using testsupport::LogCapture;

// Builds a one-second animation that gives the arm the same pose at whatever time it is sampled,
// as its track has a single key.
AnimationRecord stillAnimation(const std::string& name, const Matrix4& armKey)
{
    AnimationRecord animation;
    animation.name = name;
    animation.length = 1.0f;
    // One track for each of the sample's three bones. Track 1 belongs to the arm, and the other
    // two stay without keys.
    animation.tracks.resize(3);
    animation.tracks[1].times = {0.0f};
    animation.tracks[1].keys = {armKey};
    return animation;
}

// Matrices here act on row vectors, so the translation is in the fourth row.
Vector3 translationOf(const Matrix4& m) { return {m(3, 0), m(3, 1), m(3, 2)}; }

class ModelEntityTest : public SceneResourceTest {
protected:
    // Under a name of the test's own: the tests of this binary run side by side in one folder.
    std::shared_ptr<ModelEntity> entityOf(const ModelData& data)
    {
        const std::string name =
            std::string("entity_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bpm";
        // The data passes through the real file format, so it must also satisfy the reader's
        // checks. A refused model shows up as a null entity, which is why callers assert on the
        // result first.
        const std::vector<std::uint8_t> bytes = testsupport::writeModelLib(data);
        writeFile("data/models/" + name, std::string(bytes.begin(), bytes.end()));
        return createModelEntity(name, *m_renderSystem, *m_resources, ModelCopy::Private);
    }

    Vector3 armPosition(const ModelEntity& entity) const
    {
        // This is the arm's position relative to its parent bone, so the root's offset is not in
        // it. The lookup is not checked, so the model must have a bone named "arm".
        return translationOf(entity.getSkeletonInstance()->findBone("arm")->getLocalMatrix());
    }

    gfx::Device& device() const { return *m_renderSystem->getDevice(); }
};

TEST_F(ModelEntityTest, TheFirstEnabledAnimationByNameDrivesTheBones)
{
    ModelData data = sampleModel();
    data.animations.push_back(stillAnimation("alpha", translation(5.0f, 5.0f, 5.0f)));
    const std::shared_ptr<ModelEntity> entity = entityOf(data);
    ASSERT_NE(entity, nullptr);
    ASSERT_EQ(entity->getAnimationStateCount(), 2u);
    // "alpha" was appended after the sample's "wave" yet comes first: states are ordered by name,
    // not by their place in the file.
    EXPECT_EQ(entity->getAnimationStateAt(0)->getName(), "alpha");
    // An index past the end gives null, as does an unknown name on the next line.
    EXPECT_EQ(entity->getAnimationStateAt(2), nullptr);
    EXPECT_EQ(entity->getAnimationState("run"), nullptr);

    // Clears every state first, so the result does not depend on whether states start out enabled.
    entity->disableAllAnimations();
    entity->updateSkinning(1.0f);
    EXPECT_EQ(armPosition(*entity), (Vector3{2.0f, 0.0f, 0.0f})); // the bind pose stays

    const std::shared_ptr<AnimationState> wave = entity->getAnimationState("wave");
    wave->setEnabled(true);
    wave->setTime(1.0f);
    entity->updateSkinning(1.0f);
    EXPECT_EQ(armPosition(*entity), (Vector3{2.0f, 4.0f, 0.0f}));

    const std::shared_ptr<AnimationState> alpha = entity->getAnimationState("alpha");
    // "wave" is still enabled here, so both compete and the lower name wins.
    alpha->setEnabled(true);
    alpha->setTime(0.0f);
    entity->updateSkinning(1.0f);
    EXPECT_EQ(armPosition(*entity), (Vector3{5.0f, 5.0f, 5.0f})); // never mixed with "wave"

    entity->disableAllAnimations();
    entity->updateSkinning(1.0f);
    EXPECT_EQ(armPosition(*entity), (Vector3{5.0f, 5.0f, 5.0f})); // the last pose stays
}

TEST_F(ModelEntityTest, ADuplicateAnimationNameEndsTheStates)
{
    ModelData data = sampleModel();
    data.animations.push_back(stillAnimation("wave", translation(1.0f, 1.0f, 1.0f)));
    data.animations.push_back(stillAnimation("alpha", translation(5.0f, 5.0f, 5.0f)));
    LogCapture log;
    const std::shared_ptr<ModelEntity> entity = entityOf(data);
    ASSERT_NE(entity, nullptr);
    // The states are built in file order: "wave", "wave", "alpha". The second "wave" stops the
    // building, so "alpha" behind it never gets a state, while the entity itself still loads.
    EXPECT_EQ(entity->getAnimationStateCount(), 1u);
    EXPECT_EQ(entity->getAnimationState("alpha"), nullptr);
    EXPECT_TRUE(log.contains(util::LogLevel::Warning, L"Animation with name 'wave' already added to skeleton!"));
}

TEST_F(ModelEntityTest, AttachedEntitiesFollowTheirBone)
{
    const std::shared_ptr<ModelEntity> model = entityOf(sampleModel());
    ASSERT_NE(model, nullptr);
    model->setPosition({10.0f, 0.0f, 0.0f});
    const auto carried = std::make_shared<Entity>();
    const auto stray = std::make_shared<Entity>();

    LogCapture log;
    // An unknown bone is logged and the entity is left without a parent, not attached to the model
    // as a whole.
    model->attachToBone(stray, "tail");
    EXPECT_TRUE(log.contains(util::LogLevel::Error, L"Could not attach entity to bone, bone 'tail' doesn't exist!"));
    EXPECT_EQ(stray->getParent(), nullptr);

    model->attachToBone(carried, "hand");
    // The parent is the model entity rather than the bone. The bone's offset shows only in the
    // world position below.
    EXPECT_EQ(carried->getParent(), model);
    // root (0, 1, 0), arm (2, 0, 0), hand (0, 0, 3), from the model entity at (10, 0, 0)
    EXPECT_EQ(carried->getWorldPosition(), (Vector3{12.0f, 1.0f, 3.0f}));

    const std::shared_ptr<AnimationState> wave = model->getAnimationState("wave");
    wave->setEnabled(true);
    wave->setTime(1.0f);
    model->updateSkinning(1.0f);
    // At time 1 the arm is at (2, 4, 0), so y becomes the root's 1 plus 4. The carried entity
    // follows without a call of its own.
    EXPECT_EQ(carried->getWorldPosition(), (Vector3{12.0f, 5.0f, 3.0f}));
    model->setPosition({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(carried->getWorldPosition(), (Vector3{2.0f, 5.0f, 3.0f}));
}

TEST_F(ModelEntityTest, RenderSetsParametersThenMaterialThenCallbackThenDrawsEveryPass)
{
    // The text declares only colorDiffuse, so the matrix, skinning and shininess parameters found
    // on this effect in the callback must have been put there by render().
    writeFile("data/shaders/entity_two_passes.fx", "float4 colorDiffuse;\ntechnique Main { pass P0 { } pass P1 { } }\n");
    writeEffect("entity_plain.fx");
    writeTexture("entity_stone.dds");
    writeTexture("entity_override.dds");
    ModelData data = sampleModel();
    data.meshes[0].material.effectFile = "entity_two_passes.fx";
    data.meshes[0].material.textureFiles = {"entity_stone.dds"};
    data.meshes[1].material.effectFile = "entity_plain.fx";
    MeshRecord empty = data.meshes[0]; // no indices: it has no index buffer to draw with
    empty.indices.clear();
    data.meshes.push_back(empty);
    const std::shared_ptr<ModelEntity> entity = entityOf(data);
    ASSERT_NE(entity, nullptr);
    const std::shared_ptr<graphics::Texture2D> override =
        m_resources->getTexture2DFolder().get("entity_override.dds").lock();

    // A snapshot taken inside the callback: which parameters the effect has by then and how many
    // draws were recorded before it.
    struct Seen {
        bool matrices;
        bool skinning;
        bool material;
        std::size_t draws;
    };
    std::vector<Seen> seen;
    entity->setMeshCallback([&](const std::shared_ptr<Entity>& self, const std::shared_ptr<ModelMesh>& mesh) {
        EXPECT_EQ(self, entity);
        const gfx::ShaderEffect& effect = *mesh->getMaterial().getEffect().lock()->getEffect();
        seen.push_back({effect.parameter("matWorldViewProj") != nullptr && effect.parameter("vecEye") != nullptr,
                        effect.parameter("skinnedMatricesVS20") != nullptr, effect.parameter("shininess") != nullptr,
                        device().draws().size()});
        // Only the first mesh has its texture replaced. Its material names entity_stone.dds, so
        // finding the other texture at the end shows that the material did not overwrite the
        // callback's choice.
        if (mesh == entity->getModel()->getMesh(0))
            mesh->getMaterial().getEffect().lock()->setTexture("tex0", override);
    });
    // Empties the device's record, so the draw counts below start from zero at this render call.
    device().clearRecords();
    m_renderSystem->beginScene();
    entity->render(0.016f, 1.0f, Matrix4{}, Matrix4{});
    m_renderSystem->endScene();

    ASSERT_EQ(seen.size(), 2u); // the mesh without index buffer is skipped
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.matrices);
        EXPECT_TRUE(s.skinning);
        EXPECT_TRUE(s.material);
    }
    EXPECT_EQ(seen[0].draws, 0u);
    EXPECT_EQ(seen[1].draws, 2u); // both passes of the first mesh came before the second mesh's parameters
    const std::vector<gfx::DrawCall>& draws = device().draws();
    // Two passes for the first mesh and one for the second. The third mesh adds none.
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].pass, 0u);
    EXPECT_EQ(draws[1].pass, 1u);
    // Primitives are triangles: the first mesh has two and the second has one.
    EXPECT_EQ(draws[0].primitiveCount, 2u);
    EXPECT_EQ(draws[2].primitiveCount, 1u);
    EXPECT_EQ(draws[0].vertexCount, 4u);
    const gfx::ShaderEffect& first = *entity->getModel()->getMesh(0)->getMaterial().getEffect().lock()->getEffect();
    // get_if gives null both when the parameter is missing and when it holds another type, so the
    // assert below covers both.
    const auto* tex0 = std::get_if<std::shared_ptr<gfx::GpuTexture>>(first.parameter("tex0"));
    ASSERT_NE(tex0, nullptr);
    EXPECT_EQ(*tex0, override->getTexture()); // the function had the last word
    EXPECT_EQ(*std::get_if<bool>(first.parameter("useSkinning")), true);
}

TEST_F(ModelEntityTest, AModelWithoutBuffersLogsAndDrawsNothing)
{
    const std::shared_ptr<ModelEntity> entity = entityOf(sampleModel());
    ASSERT_NE(entity, nullptr);
    m_renderSystem->deviceDestroyed.emit(); // the model lets go of its buffers as with a lost device
    // Losing either the vertex buffer or the declaration is enough to make the model undrawable,
    // so the test does not insist on which one went.
    ASSERT_TRUE(!entity->getModel()->getVertexBuffer() || !entity->getModel()->getVertexDeclaration());
    LogCapture log;
    device().clearRecords();
    m_renderSystem->beginScene();
    // Rendering in this state must come back normally: it logs and skips the meshes rather than
    // throwing.
    entity->render(0.016f, 1.0f, Matrix4{}, Matrix4{});
    m_renderSystem->endScene();
    EXPECT_TRUE(log.contains(util::LogLevel::Error, L"bad vertexbuffer"));
    EXPECT_TRUE(device().draws().empty());
    // The two ways to build an entity fail differently: the factory returns null for a file it
    // cannot load, while the constructor throws when given no model.
    EXPECT_EQ(createModelEntity("missing.bpm", *m_renderSystem, *m_resources, ModelCopy::Shared), nullptr);
    EXPECT_THROW(ModelEntity(*m_renderSystem, nullptr), util::Exception);
}

} // namespace
} // namespace tamsic::scene::test
