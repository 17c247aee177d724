/*
 * Plays one scripted frame on two devices, a headless one and the fixture's GL one, and checks
 * that both recorded the same calls. The test builds the headless device from the GL device's
 * settings, runs the script on both, and compares their recordings as text. It then reads the GL
 * frame back and samples pixels, since matching recordings alone would not prove that anything was
 * drawn.
 */
#include "GlDeviceFixture.h"

#include "support/GameDataFiles.h"
#include "support/TestPaths.h"

#include "platform/gfx/GpuTexture.h"
#include "platform/gfx/ImageFile.h"
#include "platform/gfx/Sprite.h"
#include "platform/gfx/Surface.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace platform::gfx;

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// vector here, with no error of its own.
std::vector<std::uint8_t> readBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// What a device recorded of a frame, in a form two devices can be compared by.
std::string describe(const Device& device)
{
    // The text is grouped by log: clears, draws, render states, then the two counters. The order
    // within a log is compared, but not how a clear falls between two draws.
    std::ostringstream text;
    // The two devices own different surface objects, so a target is written by its width, which
    // can match across devices, and not by its pointer.
    for (const ClearCall& clear : device.clears())
        text << "clear " << clear.flags << ' ' << clear.color << ' ' << clear.renderTarget->desc().width << '\n';
    // A draw made without an effect is written with a pass count of 0.
    for (const DrawCall& draw : device.draws())
        text << "draw " << static_cast<int>(draw.kind) << ' ' << static_cast<int>(draw.type) << ' '
             << draw.primitiveCount << ' ' << draw.stride << ' ' << (draw.effect ? draw.effect->passCount() : 0u) << ' '
             << draw.pass << ' ' << draw.renderTarget->desc().width << '\n';
    for (const auto& [state, value] : device.renderStateLog())
        text << "state " << static_cast<int>(state) << ' ' << value << '\n';
    text << "scenes " << device.sceneCount() << " presents " << device.presentCount() << '\n';
    return text.str();
}

} // namespace

class SameCallsTest : public GlDeviceFixture {
protected:
    // One frame as the game draws one: a render target with a shipped effect's pass, the back buffer
    // cleared, the layer composited, and the cursor sprite.
    void scriptedFrame(Device& device)
    {
        const std::filesystem::path data = std::filesystem::path(QV_SOURCE_DIR) / "data";
        const std::string quadText = testsupport::readDataFile(data / "shaders" / "fullscreen_quad.fx");
        std::shared_ptr<ShaderEffect> quad;
        std::string errors;
        // A failed ASSERT returns from this helper alone, not from the test that called it, so the
        // caller has to look for fatal failures afterwards.
        ASSERT_EQ(ShaderEffect::create(device, reinterpret_cast<const std::uint8_t*>(quadText.data()), quadText.size(), 0,
                                 nullptr, quad, errors),
                  Result::Ok)
            << errors;
        const std::vector<std::uint8_t> cursorFile = readBytes(data / "textures" / "cursor_normal.dds");
        std::shared_ptr<GpuTexture> cursor;
        std::string problem;
        ASSERT_EQ(createTextureFromFileInMemory(device, cursorFile.data(), cursorFile.size(), cursor, problem), Result::Ok)
            << problem;
        std::shared_ptr<GpuTexture> layer;
        // The layer needs the render target usage because it is cleared as a target first and read
        // as a texture later in the same frame.
        ASSERT_EQ(device.createTexture(SIZE, SIZE, 1, usage::RENDER_TARGET, Format::A8R8G8B8, Pool::Default, layer),
                  Result::Ok);
        std::shared_ptr<Surface> layerSurface;
        std::shared_ptr<Surface> backBuffer;
        layer->getSurfaceLevel(0, layerSurface);
        device.getBackBuffer(0, backBuffer);

        std::shared_ptr<GpuBuffer> buffer;
        // Six vertices of three 4-byte floats: 6 * 12 = 72 bytes, the size of quadVertices copied
        // in below.
        ASSERT_EQ(device.createVertexBuffer(6 * 12, 0, Pool::Managed, buffer), Result::Ok);
        // Two triangles that share the diagonal from top right to bottom left and together cover
        // clip space from -1 to 1.
        const float quadVertices[] = {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, 1, -1, 0, -1, -1, 0};
        void* bytes = nullptr;
        buffer->lock(0, 0, &bytes, 0);
        std::memcpy(bytes, quadVertices, sizeof quadVertices);
        buffer->unlock();
        // Position is the sole element, so a vertex is 12 bytes long. The stride given to
        // setStreamSource has to change with this layout.
        const VertexElementDesc elements[] = {{0, 0, DeclarationType::Float3, 0, DeclarationUsage::Position, 0},
                                              VERTEX_ELEMENT_END};
        std::shared_ptr<GpuVertexDeclaration> declaration;
        device.createVertexDeclaration(elements, declaration);

        device.beginScene();
        // A clear acts on the target bound at that moment, so each surface is bound before its own
        // clear.
        device.setRenderTarget(0, layerSurface);
        // The colour is ARGB: alpha 0x80 is 128 of 255, which makes the red about half
        // transparent.
        device.clear(clear::TARGET, 0x80FF0000, 1.0f, 0);
        // Binding the back buffer also takes the layer off as target before the quad samples it.
        device.setRenderTarget(0, backBuffer);
        device.clear(clear::TARGET | clear::ZBUFFER, 0xFF000020, 1.0f, 0);
        device.setRenderState(RenderState::CullMode, static_cast<std::uint32_t>(CullMode::None));
        device.setRenderState(RenderState::ZEnable, 1);
        device.setStreamSource(0, buffer, 0, 12);
        device.setVertexDeclaration(declaration);
        quad->setTexture("tex0", layer);
        quad->setBool("gammaCorrect", false);
        // begin fills in the pass count, and the loop draws the two triangles once for every pass.
        std::uint32_t passes = 0;
        quad->begin(&passes, 0);
        for (std::uint32_t pass = 0; pass < passes; ++pass) {
            quad->beginPass(pass);
            device.drawPrimitive(PrimitiveType::TriangleList, 0, 2);
            quad->endPass();
        }
        quad->end();
        std::shared_ptr<Sprite> sprite;
        Sprite::create(device, sprite);
        sprite->begin(Sprite::ALPHA_BLEND);
        Matrix at;
        // Elements 12 and 13 hold the translation, moving the sprite 8 pixels right and 8 down.
        at.m[12] = 8;
        at.m[13] = 8;
        sprite->setTransform(at);
        sprite->draw(cursor, nullptr, nullptr, nullptr, 0xFFFFFFFF);
        sprite->end();
        device.endScene();
        ASSERT_EQ(device.present(), Result::Ok);
    }
};

TEST_F(SameCallsTest, TheGlSideAndTheHeadlessSideSeeTheSameCallsForAScriptedFrame)
{
    // Sharing the settings gives both devices the same back buffer size, which matters because
    // target widths are part of the compared text.
    const DeviceSettings settings = m_device->settings();
    const auto headless = std::make_shared<Device>(2, settings, DeviceCaps{});
    scriptedFrame(*headless);
    scriptedFrame(*m_device);
    // Without this check a script that stopped early in the same way on both devices could still
    // compare equal.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(describe(*m_device), describe(*headless));
    // One draw for the quad's single pass and one for the cursor sprite.
    EXPECT_EQ(m_backend->lastFrameStats().drawCalls, 2u);
    EXPECT_EQ(m_backend->lastFrameStats().skippedDraws, 0u);

    // And the GL side drew them: the layer's half-transparent red over the blue clear, and the cursor
    // somewhere below and right of (8, 8).
    const Image image = frame();
    // (60, 60) lies outside the square searched for the cursor, so it shows the composited
    // background and serves as the reference colour below.
    const std::uint8_t* middle = image.pixel(60, 60);
    // An ordinary alpha blend gives about 128 red here. The blue clear of 0x20 is 32, and about
    // half of it, 16, remains, hence the low bound of 10 for blue.
    EXPECT_GT(middle[0], 100) << rgb(image, 60, 60);
    EXPECT_GT(middle[2], 10) << rgb(image, 60, 60);
    // Counts the pixels in the 32 by 32 square from (8, 8) that differ from the background. More
    // than 20 of the 1024 must, which leaves the cursor's exact shape open.
    std::size_t cursorPixels = 0;
    for (std::uint32_t y = 8; y < 40; ++y)
        for (std::uint32_t x = 8; x < 40; ++x)
            cursorPixels += rgb(image, x, y) != rgb(image, 60, 60) ? 1 : 0;
    EXPECT_GT(cursorPixels, 20u);
}
