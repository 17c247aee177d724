/*
 * Checks how live particles become quads in vertex and index buffers and then draw calls, by
 * reading back the buffers and the calls the device recorded. The fixture builds materials and
 * emitters with an exact number of motionless particles; a material name links an emitter to the
 * renderer that draws it. The first tests use a renderer directly, the last two go through the
 * engine, which picks the renderer by that name. Rendering takes place between beginScene and
 * endScene, apart from one render call made on purpose while the buffers are released.
 */
#include "ParticleTestSupport.h"

#include "engine/core/Random.h"
#include "engine/graphics/BlendMode.h"
#include "engine/graphics/IndexBuffer.h"
#include "engine/graphics/RenderStates.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/VertexDeclaration.h"
#include "engine/graphics/VertexBuffer.h"
#include "engine/particles/ParticleMaterial.h"
#include "engine/particles/ParticleRenderer.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/particles/ParticleVertex.h"
#include "engine/particles/PointEmitter.h"
#include "platform/gfx/DrawCall.h"
#include "platform/gfx/Framework.h"
#include "platform/gfx/GpuBuffer.h"

namespace tamsic::particles::test {

using util::Matrix4;

namespace {

class ParticleRendererTest : public ParticleResourceTest {
protected:
    void SetUp() override
    {
        // The override hides the base version, so the shared set-up has to be called here
        // explicitly.
        ParticleResourceTest::SetUp();
        util::seedRandom(99);
    }

    std::shared_ptr<ParticleMaterial> material(const std::string& name, std::int32_t capacity)
    {
        ParticleMaterialDef def;
        def.name = name;
        def.alphaBlendEnable = true;
        def.srcBlend = graphics::BLEND_SRCALPHA;
        def.destBlend = graphics::BLEND_ONE;
        // The capacity is given both in the definition and to the constructor; the two are kept
        // equal.
        def.capacity = capacity;
        return std::make_shared<ParticleMaterial>(def, m_resources->getShaderFolder().get("default_particle.fx"),
                                                  m_resources->getTexture2DFolder().get("spark.dds"), capacity);
    }

    // An emitter of the material with `count` live particles that live long and do not move.
    static std::shared_ptr<ParticleEmitter> emitterWith(const std::string& materialName, std::int32_t count)
    {
        EmitterSettings settings = steadySettings();
        settings.materialName = materialName;
        settings.maxNumParticles = count;
        // One update of 1 s owes about 1000 particles, and the pool limit cuts that to exactly
        // `count`, so `count` must stay well below 1000. With a life of 100 s the pool stays full
        // through the short updates that follow.
        settings.emissionRate = 1000.0f;
        settings.particleMinTimeToLive = settings.particleMaxTimeToLive = 100.0f;
        settings.particleMinVelocity = settings.particleMaxVelocity = 0.0f;
        settings.particleMinSize = settings.particleMaxSize = 3.0f;
        auto emitter = std::make_shared<PointEmitter>(settings, ParticleParameters{});
        emitter->update(1.0f);
        return emitter;
    }

    void drawFrame(ParticleSystemEngine& engine)
    {
        // Drops the calls recorded earlier, so the draws checked afterwards belong to this frame
        // alone.
        device().clearRecords();
        m_renderSystem->beginScene();
        engine.render(1.0f, Matrix4{}, Matrix4{});
        m_renderSystem->endScene();
    }
};

// The emitters offer 110 particles to a buffer for 100, and 99 are drawn in a single call: 99 * 2
// = 198 triangles. The vertex count passed to the draw is still that of the whole buffer, 100 * 4
// = 400.
TEST_F(ParticleRendererTest, AFullBufferDrawsOneQuadLessThanItHolds)
{
    ParticleRenderer renderer(*m_renderSystem, material("spark", 100), 100);
    renderer.addEmitter(emitterWith("spark", 60));
    renderer.addEmitter(emitterWith("spark", 50));
    m_renderSystem->beginScene();
    renderer.render(1.0f, Matrix4{}, Matrix4{});
    m_renderSystem->endScene();
    EXPECT_EQ(renderer.getDrawnCount(), 99u);
    ASSERT_EQ(device().draws().size(), 1u);
    const platform::gfx::DrawCall& draw = device().draws()[0];
    EXPECT_EQ(draw.primitiveCount, 198u);
    EXPECT_EQ(draw.vertexCount, 400u);
    EXPECT_EQ(draw.stride, 44u);
    EXPECT_EQ(draw.pass, 0u);
}

// A quad turned to the eye winds one way or the other on screen, as the camera is built: neither way
// may be culled, or no particle would show through a camera of the other handedness.
TEST_F(ParticleRendererTest, QuadsAreDrawnWithoutCulling)
{
    ParticleRenderer renderer(*m_renderSystem, material("spark", 10), 10);
    renderer.addEmitter(emitterWith("spark", 2));
    // Puts the states back to their defaults, so the cull mode read after the draw is not left
    // over from an earlier one.
    m_renderSystem->getRenderStates()->setDefaults();
    m_renderSystem->beginScene();
    renderer.render(1.0f, Matrix4{}, Matrix4{});
    m_renderSystem->endScene();
    ASSERT_EQ(device().draws().size(), 1u);
    EXPECT_EQ(device().getRenderState(platform::gfx::RenderState::CullMode),
              static_cast<std::uint32_t>(platform::gfx::CullMode::None));
}

// Each quad has four vertices and six indices, and its two triangles share the edge between
// corners 0 and 2. At capacity 16384 the last quad starts at vertex 16383 * 4 = 65532 and ends at
// 65535, the highest value a 16-bit index can hold, so a larger capacity would not fit.
TEST_F(ParticleRendererTest, QuadIndicesAndCorners)
{
    ParticleRenderer renderer(*m_renderSystem, material("spark", 16384), 16384);
    renderer.addEmitter(emitterWith("spark", 2));
    renderer.fillVertices(0.5f);
    ASSERT_EQ(renderer.getDrawnCount(), 2u);

    void* data = nullptr;
    ASSERT_TRUE(renderer.getIndexBuffer()->lock(&data));
    const auto* indices = static_cast<const std::uint16_t*>(data);
    EXPECT_EQ(std::vector<std::uint16_t>(indices, indices + 12),
              (std::vector<std::uint16_t>{0, 2, 1, 3, 2, 0, 4, 6, 5, 7, 6, 4}));
    const std::uint16_t* last = indices + 6 * 16383;
    EXPECT_EQ(std::vector<std::uint16_t>(last, last + 6),
              (std::vector<std::uint16_t>{65532, 65534, 65533, 65535, 65534, 65532}));
    renderer.getIndexBuffer()->unlock();

    // Reuses `data`, so the index pointers taken from the first lock must not be used from here
    // on. The size of 3 set in emitterWith appears as a half size of 1.5.
    ASSERT_TRUE(renderer.getVertexBuffer()->lock(&data, 0));
    const auto* vertices = static_cast<const ParticleVertex*>(data);
    const float corners[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vertices[i].cornerU, corners[i][0]);
        EXPECT_EQ(vertices[i].cornerV, corners[i][1]);
        EXPECT_EQ(vertices[i].halfSize, 1.5f);
        EXPECT_EQ(vertices[i].a, 1.0f);
    }
    renderer.getVertexBuffer()->unlock();
}

TEST_F(ParticleRendererTest, BuffersFollowDeviceLossAndReset)
{
    ParticleRenderer renderer(*m_renderSystem, material("spark", 10), 10);
    // Makes sure the buffers exist at the start; otherwise finding them null later would not show
    // that the loss released them.
    ASSERT_NE(renderer.getVertexBuffer(), nullptr);
    // Slots run newest first: this one sees the renderer between the loss and its own reset slot.
    bool sawReleased = false;
    const util::Connection probe = m_renderSystem->deviceReset.connect([&] {
        sawReleased = renderer.getVertexBuffer() == nullptr && renderer.getIndexBuffer() == nullptr;
        renderer.render(1.0f, Matrix4{}, Matrix4{}); // draws nothing, breaks nothing
    });
    platform::gfx::Framework& framework = m_renderSystem->getFramework();
    // One present runs while the device is lost and one after it is restored. By then the buffers
    // must be back at full size: capacity 10 gives 10 * 4 vertices and 10 * 6 indices.
    framework.loseDevice();
    m_renderSystem->present();
    framework.restoreDevice();
    m_renderSystem->present();
    EXPECT_TRUE(sawReleased);
    ASSERT_NE(renderer.getVertexBuffer(), nullptr);
    EXPECT_EQ(renderer.getVertexBuffer()->getVertexCount(), 40u);
    EXPECT_EQ(renderer.getIndexBuffer()->getIndexCount(), 60u);
}

// Smoke comes before ash both when the materials and when the emitters are added, so only sorting
// by name can put ash first. The second smoke material is refused with a warning and the first
// keeps its capacity of 10.
TEST_F(ParticleRendererTest, MaterialsDrawInNameOrder)
{
    ParticleSystemEngine engine(*m_renderSystem);
    engine.addMaterial(material("smoke", 10));
    engine.addMaterial(material("ash", 10));
    LogCapture log;
    engine.addMaterial(material("smoke", 20));
    EXPECT_TRUE(log.contains(util::LogLevel::Warning,
                             L"Unable to add particle material, particle material: smoke already exists!"));
    EXPECT_EQ(engine.getMaterial("smoke")->getCapacity(), 10);

    auto system = std::make_shared<ParticleSystem>();
    system->addEmitter(emitterWith("smoke", 3));
    system->addEmitter(emitterWith("ash", 2));
    engine.addParticleSystem(system);
    drawFrame(engine);
    // One call per material. Ash has 2 particles and so 4 triangles, and comparing the vertex
    // buffers tells which renderer made which call.
    ASSERT_EQ(device().draws().size(), 2u);
    EXPECT_EQ(device().draws()[0].vertexBuffer, engine.getRenderer("ash")->getVertexBuffer()->getBuffer());
    EXPECT_EQ(device().draws()[0].primitiveCount, 4u);
    EXPECT_EQ(device().draws()[1].vertexBuffer, engine.getRenderer("smoke")->getVertexBuffer()->getBuffer());
    EXPECT_EQ(device().draws()[1].vertexDeclaration, engine.getVertexDeclaration()->getDeclaration());
}

// An emitter without a matching material gets no renderer, but its system is still added and
// updated. The ash material has a renderer with no emitters, so the empty list also shows that
// such a renderer issues no draw call.
TEST_F(ParticleRendererTest, AMissingMaterialWarnsPerEmitterAndDrawsNothing)
{
    ParticleSystemEngine engine(*m_renderSystem);
    engine.addMaterial(material("ash", 10));
    auto system = std::make_shared<ParticleSystem>();
    system->addEmitter(emitterWith("fog", 3));
    system->addEmitter(emitterWith("fog", 3));
    LogCapture log;
    engine.addParticleSystem(system);
    EXPECT_EQ(log.count(util::LogLevel::Warning,
                        L"Unable to add particle system emitter, no particle material with name: fog exists!"),
              2u);
    EXPECT_TRUE(engine.hasParticleSystem(system));
    engine.update(0.1f); // updated with its system
    drawFrame(engine);
    EXPECT_TRUE(device().draws().empty());
}

} // namespace
} // namespace tamsic::particles::test
