/*
 * Checks the resources that live on the graphics device: vertex layouts, blend factors, render
 * states, buffers, textures and shaders. The first tests are plain calculations, while the others
 * use GpuResourceTest, which creates a RenderSystem on a headless device and reads back what that
 * device recorded. The last tests replace the device, which forces each resource to be rebuilt
 * from the file it names. For that reason the files are written first and the file names set
 * before recreateDevice is called.
 */
#include "GraphicsTestSupport.h"

#include "engine/core/FileAccess.h"
#include "engine/graphics/BlendMode.h"
#include "engine/graphics/CubeTexture.h"
#include "engine/graphics/IndexBuffer.h"
#include "engine/graphics/RenderStates.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture2D.h"
#include "engine/graphics/VertexBuffer.h"
#include "engine/graphics/VertexDeclaration.h"
#include "engine/graphics/VertexElement.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/ShaderEffect.h"
#include "platform/gfx/Framework.h"
#include "platform/gfx/GpuBuffer.h"
#include "platform/gfx/GpuTexture.h"
#include "platform/gfx/GpuVertexDeclaration.h"

#include <memory>
#include <string>
#include <vector>

namespace tamsic::graphics::test {

using util::Matrix4;

namespace {

namespace gfx = platform::gfx;

// Two passes in one technique, so the shader tests can expect a pass count of 2 and begin pass 1.
const std::string EFFECT_TEXT = "float4x4 matWorld;\ntechnique Main { pass P0 { } pass P1 { } }\n";

// ASSERT_TRUE leaves only this function, not the calling test, so a failed open is recorded while
// the caller carries on. The inner call is qualified because the engine's function has the same
// name.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    util::FileHandle handle = util::INVALID_FILE_HANDLE;
    ASSERT_TRUE(util::openFile(path, util::FILE_MODE_WRITE, handle));
    util::writeFile(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    util::closeFile(handle);
}

// Keeps the end marker's offset too, so expected lists are one longer than the list of elements.
std::vector<std::uint32_t> offsetsOf(const std::vector<gfx::VertexElementDesc>& built)
{
    std::vector<std::uint32_t> offsets;
    for (const gfx::VertexElementDesc& element : built)
        offsets.push_back(element.offset);
    return offsets;
}

TEST(VertexElementTest, ModelAndParticleVerticesPackTheirElements)
{
    // Each pair is an element kind and its usage index. The sizes are 12, 12, 8, 8, 8, 16 and 16
    // bytes, which gives the offsets below and a stride of 80. The eighth built entry is the end
    // marker.
    const std::vector<VertexElement> model = {{0, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {6, 0}, {7, 0}};
    const std::vector<gfx::VertexElementDesc> built = buildVertexElements(model);
    ASSERT_EQ(built.size(), 8u);
    EXPECT_EQ(offsetsOf(built), (std::vector<std::uint32_t>{0, 12, 24, 32, 40, 48, 64, 0}));
    EXPECT_EQ(vertexStride(model), 80u);
    EXPECT_EQ(built[4].usage, gfx::DeclarationUsage::TexCoord);
    // Entry 4 comes from {3, 2}, the third set of texture coordinates.
    EXPECT_EQ(built[4].usageIndex, 2);
    EXPECT_EQ(built[6].type, gfx::DeclarationType::Float4);
    EXPECT_EQ(built[6].usage, gfx::DeclarationUsage::BlendIndices);
    // The end marker uses stream 0xFF and an unused type, by which Direct3D recognises the end of
    // a declaration.
    EXPECT_EQ(built[7].stream, 0xFF);
    EXPECT_EQ(built[7].type, gfx::DeclarationType::Unused);

    const std::vector<VertexElement> particle = {{0, 0}, {4, 0}, {3, 0}, {3, 1}};
    // 12 + 16 + 8 + 8 = 44 bytes.
    EXPECT_EQ(vertexStride(particle), 44u);
    EXPECT_EQ(offsetsOf(buildVertexElements(particle)), (std::vector<std::uint32_t>{0, 12, 28, 36, 0}));

    // An unknown kind takes no room: the next element shares its offset.
    const std::vector<gfx::VertexElementDesc> unknown = buildVertexElements({{0, 0}, {8, 0}, {5, 0}});
    EXPECT_EQ(offsetsOf(unknown), (std::vector<std::uint32_t>{0, 12, 12, 0}));
    // The unknown kind still gets an entry of its own, described as a single float position,
    // although it adds nothing to the offset.
    EXPECT_EQ(unknown[1].type, gfx::DeclarationType::Float1);
    EXPECT_EQ(unknown[1].usage, gfx::DeclarationUsage::Position);
}

TEST(BlendModeTest, EngineFactorsAreTheDeviceFactorsMinusOne)
{
    // Runs past both ends of the valid range 0..16. Factor 0 becomes 1 and factor 16 becomes 17,
    // while -1 and 17 both fall back to 1, the device's zero factor.
    for (std::int32_t factor = -2; factor <= 18; ++factor) {
        const bool known = factor >= 0 && factor <= 16;
        EXPECT_EQ(static_cast<std::int32_t>(toD3DBlend(factor)), known ? factor + 1 : 1) << factor;
    }
    const auto& names = blendModeNames();
    ASSERT_EQ(names.size(), 17u);
    EXPECT_EQ(names.front(), (std::pair<std::string, std::int32_t>{"BLEND_ZERO", 0}));
    // The position in the list equals the factor's number, here checked in the middle as well as
    // at both ends.
    EXPECT_EQ(names[5], (std::pair<std::string, std::int32_t>{"BLEND_INVSRCALPHA", 5}));
    EXPECT_EQ(names.back(), (std::pair<std::string, std::int32_t>{"BLEND_INVSRCCOLOR2", 16}));
    EXPECT_EQ(toD3DBlend(BLEND_SRCALPHASAT), gfx::BlendFactor::SourceAlphaSaturate);
}

// Gives each test its own render system. Members of this class are destroyed before those of the
// base, so the render system goes while the headless machine still exists.
class GpuResourceTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        // Runs first so that the base fixture is ready before a device is asked for.
        GraphicsTest::SetUp();
        m_renderSystem = std::make_unique<RenderSystem>(windowedMode(640, 480));
    }

    // Writes the text to disk and builds the shader from the same bytes, so a later reload by file
    // name finds what the shader was made from. Returns null if the effect cannot be created.
    std::shared_ptr<Shader> loadShader(const std::string& fileName, const std::string& text)
    {
        const std::vector<std::uint8_t> bytes = bytesOf(text);
        writeFile(fileName, bytes);
        std::shared_ptr<Shader> shader = m_renderSystem->createShader(bytes.data(), bytes.size());
        if (shader)
            shader->setFileName(fileName);
        return shader;
    }

    // Looks the device up on each call, because recreateDevice leaves the render system with a
    // different device. Don't keep the reference across a recreation.
    gfx::Device& device() const { return *m_renderSystem->getDevice(); }

    std::unique_ptr<RenderSystem> m_renderSystem;
};

TEST_F(GpuResourceTest, RenderStatesStartWithTheDefaultsInOrder)
{
    using gfx::RenderState;
    const std::vector<std::pair<RenderState, std::uint32_t>> defaults = {
        {RenderState::CullMode, static_cast<std::uint32_t>(gfx::CullMode::Clockwise)},
        {RenderState::PointSpriteEnable, 0},
        {RenderState::AlphaBlendEnable, 0},
        {RenderState::SourceBlend, static_cast<std::uint32_t>(gfx::BlendFactor::One)},
        {RenderState::DestinationBlend, static_cast<std::uint32_t>(gfx::BlendFactor::InverseSourceAlpha)},
        {RenderState::ZWriteEnable, 1},
        {RenderState::ZEnable, 1},
    };
    // The log holds the states in the order they were set, so this checks the sequence as well as
    // the values. Further entries may follow the first seven.
    const auto& log = device().renderStateLog();
    ASSERT_GE(log.size(), defaults.size());
    EXPECT_EQ(std::vector(log.begin(), log.begin() + 7), defaults);

    RenderStates& states = *m_renderSystem->getRenderStates();
    // 99 is no known factor and ends up as the zero factor, through the same fallback as
    // toD3DBlend.
    states.setSourceBlend(99);
    EXPECT_EQ(device().getRenderState(RenderState::SourceBlend), static_cast<std::uint32_t>(gfx::BlendFactor::Zero));
    states.setScissorRect(1, 2, 3, 4);
    EXPECT_EQ(device().getRenderState(RenderState::ScissorTestEnable), 1u);
    // The last argument is the bottom edge itself; taken as a height, it would give 2 + 4 = 6.
    EXPECT_EQ(device().state().scissorRect.bottom, 4);
    states.disableScissorTest();
    EXPECT_EQ(device().getRenderState(RenderState::ScissorTestEnable), 0u);
}

TEST_F(GpuResourceTest, BoundBuffersDrawWithTheirStrideAndCounts)
{
    // Six vertices of 12 bytes each, enough for the two triangles drawn below.
    const std::shared_ptr<VertexBuffer> vertices = m_renderSystem->createVertexBuffer(6, 12, 0);
    const std::shared_ptr<IndexBuffer> indices = m_renderSystem->createIndexBuffer(6);
    const std::shared_ptr<VertexDeclaration> declaration = m_renderSystem->createVertexDeclaration({{0, 0}});
    ASSERT_TRUE(vertices && indices && declaration);
    // The device reports only the real element, without the end marker.
    EXPECT_EQ(declaration->getDeclaration()->elements().size(), 1u);

    void* data = nullptr;
    ASSERT_TRUE(vertices->lock(&data, VertexBuffer::LOCK_DISCARD));
    EXPECT_FALSE(vertices->lock(&data, 0)); // already locked
    EXPECT_TRUE(vertices->unlock());
    // Still the flags of the first lock: the refused second one, with flags 0, left no trace.
    EXPECT_EQ(vertices->getBuffer()->lastLockFlags(), gfx::lock::DISCARD);
    ASSERT_TRUE(indices->lock(&data));
    EXPECT_TRUE(indices->unlock());

    RenderStates& states = *m_renderSystem->getRenderStates();
    states.setVertexBuffer(*vertices);
    states.setIndexBuffer(*indices);
    states.setVertexDeclaration(*declaration);
    // The buffers and the declaration are bound before the scene begins and stay bound for both
    // draws.
    m_renderSystem->beginScene();
    EXPECT_TRUE(m_renderSystem->drawPrimitive(gfx::PrimitiveType::TriangleList, 2));
    EXPECT_TRUE(m_renderSystem->drawIndexedPrimitive(gfx::PrimitiveType::PointList, 2, 6));
    m_renderSystem->endScene();

    const auto& draws = device().draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].type, gfx::PrimitiveType::TriangleList);
    // The stride is not passed to the draw call; it comes from the vertex buffer bound earlier.
    EXPECT_EQ(draws[0].stride, 12u);
    EXPECT_EQ(draws[0].vertexDeclaration, declaration->getDeclaration());
    EXPECT_EQ(draws[1].type, gfx::PrimitiveType::PointList);
    // The last argument of drawIndexedPrimitive, the number of vertices, reaches the device
    // unchanged.
    EXPECT_EQ(draws[1].vertexCount, 6u);
    EXPECT_EQ(draws[1].indexBuffer, indices->getBuffer());
}

TEST_F(GpuResourceTest, ShaderParametersFollowTheirRulesAndPassesCommitWithoutSavingState)
{
    const std::shared_ptr<Shader> shader = loadShader("parameters.fx", EFFECT_TEXT);
    ASSERT_NE(shader, nullptr);
    const gfx::ShaderEffect& effect = *shader->getEffect();
    EXPECT_EQ(effect.creationFlags(), 0x8010u);

    // The effect stores four components, so the missing z and w are filled with 1.
    shader->setVector2("texelOffset", util::Vector2{0.25f, -0.5f});
    const auto& vector = std::get<gfx::Vector4>(*effect.parameter("texelOffset"));
    EXPECT_EQ(vector.z, 1.0f);
    EXPECT_EQ(vector.w, 1.0f);

    // An empty array is skipped altogether, so the parameter does not even come into being.
    shader->setMatrixArray("skinnedMatricesVS20", {});
    EXPECT_EQ(effect.parameter("skinnedMatricesVS20"), nullptr);
    shader->setMatrixArray("skinnedMatricesVS20", {Matrix4{}, Matrix4{}});
    EXPECT_EQ(std::get<std::vector<gfx::Matrix>>(*effect.parameter("skinnedMatricesVS20")).size(), 2u);

    const std::vector<std::uint8_t> image = makeDds(8, false);
    const std::shared_ptr<Texture2D> texture = m_renderSystem->createTexture2D(image.data(), image.size());
    ASSERT_NE(texture, nullptr);
    shader->setTexture("tex0", texture);
    shader->setTexture("tex0", nullptr); // keeps the texture bound before
    EXPECT_EQ(std::get<std::shared_ptr<gfx::GpuTexture>>(*effect.parameter("tex0")), texture->getTexture());
    // Null and unloaded are treated differently: a null pointer is ignored, while a texture object
    // that has lost its device texture clears the parameter.
    texture->unload();
    shader->setTexture("tex0", texture); // an unloaded texture binds none
    EXPECT_EQ(std::get<std::shared_ptr<gfx::GpuTexture>>(*effect.parameter("tex0")), nullptr);

    shader->begin();
    EXPECT_EQ(shader->getPassCount(), 2u);
    EXPECT_EQ(effect.lastBeginFlags() & 0x4u, 0x4u); // device state is not saved
    shader->beginPass(1);
    // Parameters set before the pass reach the device through this one commit, made by beginPass.
    EXPECT_EQ(effect.commitCount(), 1u);
    shader->endPass();
    shader->end();
    EXPECT_FALSE(effect.isActive());
}

TEST_F(GpuResourceTest, ALossKeepsResourcesAndARecreationReloadsFilesButNotRenderTargets)
{
    LogCapture log;
    const std::shared_ptr<Shader> shader = loadShader("reload.fx", EFFECT_TEXT);
    // The clone carries the file name along, which lets it be reloaded on its own after the device
    // is replaced.
    const std::shared_ptr<Shader> clone = shader->clone();
    const std::vector<std::uint8_t> image = makeDds(16, false);
    const std::vector<std::uint8_t> cubeImage = makeDds(16, true);
    writeFile("reload.dds", image);
    writeFile("reload_cube.dds", cubeImage);
    const std::shared_ptr<Texture2D> texture = m_renderSystem->createTexture2D(image.data(), image.size());
    // The texture was created from memory, so without this name there would be nothing to load it
    // from again.
    texture->setFileName("reload.dds");
    const std::shared_ptr<CubeTexture> cube = m_renderSystem->createCubeTexture(cubeImage.data(), cubeImage.size());
    ASSERT_NE(cube, nullptr);
    cube->setFileName("reload_cube.dds");
    const std::shared_ptr<Texture2D> target = m_renderSystem->createRenderTargetTexture(64, 64);
    clone->setFloat("alpha", 0.5f);
    EXPECT_EQ(shader->getEffect()->parameter("alpha"), nullptr); // the clone has its own values

    // Loss without destruction only tells the effects.
    m_renderSystem->getFramework().loseDevice();
    // Presented once while the device is lost and once after it is restored; the second call
    // performs the reset.
    m_renderSystem->present();
    m_renderSystem->getFramework().restoreDevice();
    // Holds on to the effect so that the comparison below proves the same object survived the
    // reset.
    const std::shared_ptr<gfx::ShaderEffect> before = shader->getEffect();
    m_renderSystem->present();
    EXPECT_EQ(shader->getEffect(), before);
    EXPECT_FALSE(before->isLost());

    ASSERT_EQ(m_renderSystem->getFramework().recreateDevice(), gfx::Result::Ok);
    // Each device has its own serial. Matching it shows that a resource was built for the new
    // device and is not left over from the old one.
    const std::uint32_t serial = device().serial();
    for (const auto* resource : {&shader->getEffect(), &clone->getEffect()}) {
        ASSERT_NE(*resource, nullptr);
        EXPECT_EQ((*resource)->deviceSerial(), serial);
    }
    ASSERT_NE(texture->getTexture(), nullptr);
    EXPECT_EQ(texture->getTexture()->deviceSerial(), serial);
    ASSERT_NE(cube->getTexture(), nullptr);
    EXPECT_EQ(cube->getTexture()->deviceSerial(), serial);
    // The reload must produce a cube texture again, not a flat one from the same loader.
    EXPECT_EQ(cube->getTexture()->kind(), gfx::GpuTexture::Kind::Cube);
    EXPECT_EQ(clone->getFileName(), "reload.fx");

    // A render target has no file: it stays empty until its owner makes a new one.
    EXPECT_EQ(target->getTexture(), nullptr);
    EXPECT_EQ(target->getWidth(), 0u);
    // The target goes through the same reload as the other textures but has no file name, so an
    // error is logged.
    EXPECT_TRUE(log.contains(util::LogLevel::Error, L"Failed to reload texture2d from file "));
}

TEST_F(GpuResourceTest, AShaderWhoseFileIsGoneDoesNothing)
{
    LogCapture log;
    const std::shared_ptr<Shader> shader = loadShader("vanishing.fx", EFFECT_TEXT);
    // The file can still be read but no longer holds a technique, so the failure comes when the
    // effect is created. The orphan below fails earlier, at reading, and logs a different message.
    writeFile("vanishing.fx", bytesOf("float4 colour; // no technique"));
    ASSERT_EQ(m_renderSystem->getFramework().recreateDevice(), gfx::Result::Ok);
    EXPECT_EQ(shader->getEffect(), nullptr);
    EXPECT_TRUE(log.contains(util::LogLevel::Error, L"Failed to recreate shader-handle for shader vanishing.fx"));

    const std::shared_ptr<Shader> orphan = loadShader("orphan.fx", EFFECT_TEXT);
    orphan->setFileName("no/such/orphan.fx");
    // A second recreation, in which the first shader fails once more and stays empty.
    ASSERT_EQ(m_renderSystem->getFramework().recreateDevice(), gfx::Result::Ok);
    EXPECT_TRUE(log.contains(util::LogLevel::Error, L"Failed to reload shader from file no/such/orphan.fx"));

    // Every use is harmless and draws nothing.
    shader->setFloat("alpha", 1.0f);
    shader->setMatrix("matWorld", Matrix4{});
    shader->begin();
    EXPECT_EQ(shader->getPassCount(), 0u);
    shader->beginPass(0);
    shader->endPass();
    shader->end();
    // A shader without an effect can still be cloned; the clone is empty too but keeps the file
    // name.
    EXPECT_EQ(shader->clone()->getEffect(), nullptr);
    EXPECT_EQ(shader->clone()->getFileName(), "vanishing.fx");
}

} // namespace
} // namespace tamsic::graphics::test
