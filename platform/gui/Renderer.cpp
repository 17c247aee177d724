/*
 * Draws movie views on a graphics device and keeps a bounded log of what was asked of it. A
 * successful setDependentVideoMode builds the buffer, white texture and sprite that display needs;
 * without them display still logs the movie but draws nothing. In display, the movie's own quad
 * goes first, and only if the device accepts it does the painter turn the view into quads for
 * drawQuads to send through the sprite. Glyph textures are made on demand from the font atlases
 * and cached until the video mode is reset.
 */
#include "platform/gui/Renderer.h"

#include "platform/gfx/Device.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageFile.h"
#include "platform/gfx/Sprite.h"
#include "platform/gui/GlyphAtlas.h"
#include "platform/gui/GuiMachine.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/MovieView.h"

#include "platform/gui/RecentRecords.h"
#include <algorithm>

namespace platform::gui {

namespace {

// A quad of four positions with a colour, drawn as a strip of two triangles.
constexpr std::uint32_t VERTEX_STRIDE = 16;
constexpr std::uint32_t QUAD_VERTICES = 4;

// Device viewports are unsigned, so a negative value becomes 0 here; a plain cast would turn -5
// into 4294967291.
std::uint32_t clampedPixels(std::int32_t value) { return static_cast<std::uint32_t>(std::max(value, 0)); }

// White texels whose alpha is the given coverage, one byte per texel.
std::shared_ptr<gfx::GpuTexture> whiteTexture(gfx::Device& device, std::uint32_t width, std::uint32_t height,
                                              const std::vector<std::uint8_t>& coverage)
{
    // The coverage must hold width times height bytes. Colour bytes stay 0xFF and only each fourth
    // byte is replaced, so the coverage of texel 2 lands in byte 11.
    gfx::Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(coverage.size() * 4, 0xFF);
    for (std::size_t i = 0; i < coverage.size(); ++i)
        image.rgba[i * 4 + 3] = coverage[i];
    std::shared_ptr<gfx::GpuTexture> texture;
    if (gfx::failed(gfx::createTextureFromImage(device, image, texture)))
        return nullptr;
    return texture;
}

// Scales the sprite's source rectangle to the area and moves it there.
gfx::Matrix placement(const PixelRect& area, float sourceWidth, float sourceHeight)
{
    // The source sides are divisors and must not be zero. A glyph 20 pixels wide drawn into an
    // area 10 wide gets a scale of 0.5, while a one-texel fill takes the area's width itself as
    // its scale.
    gfx::Matrix matrix;
    matrix.m[0] = area.width / sourceWidth;
    matrix.m[5] = area.height / sourceHeight;
    matrix.m[12] = area.x;
    matrix.m[13] = area.y;
    return matrix;
}

} // namespace

std::shared_ptr<Renderer> Renderer::create()
{
    if (GuiMachine::current().failCreateRenderer)
        return nullptr;
    return std::make_shared<Renderer>();
}

bool Renderer::setDependentVideoMode(gfx::Device* device, const gfx::PresentParameters& parameters,
                                     std::uint32_t flags, gfx::Window* /*window: the device draws into its own*/)
{
    keepRecent(m_calls, MAX_RECORDS);
    // Logged before the outcome is known, so failed attempts appear among the calls too.
    m_calls.push_back(Call::SetDependentVideoMode);
    // The old resources go first, so a failure further down leaves the renderer with no video mode
    // rather than the previous one.
    resetVideoModeResources();
    if (device == nullptr)
        return false;
    // New resources stay in locals until all of them exist. A set m_buffer therefore means that
    // m_white and m_sprite are set too, which is why display tests the buffer alone.
    std::shared_ptr<gfx::GpuBuffer> buffer;
    if (gfx::failed(device->createVertexBuffer(VERTEX_STRIDE * QUAD_VERTICES, gfx::usage::DYNAMIC | gfx::usage::WRITE_ONLY,
                                               gfx::Pool::Default, buffer)))
        return false;
    std::shared_ptr<gfx::Sprite> sprite;
    std::shared_ptr<gfx::GpuTexture> white = whiteTexture(*device, 1, 1, {0xFF});
    if (!white || gfx::failed(gfx::Sprite::create(*device, sprite)))
        return false;
    // A weak reference does not keep the device alive; display locks it for each movie and draws
    // nothing once the device is gone.
    m_device = device->weak_from_this();
    m_buffer = std::move(buffer);
    m_white = std::move(white);
    m_sprite = std::move(sprite);
    m_parameters = parameters;
    m_flags = flags;
    return true;
}

void Renderer::resetVideoMode()
{
    keepRecent(m_calls, MAX_RECORDS);
    m_calls.push_back(Call::ResetVideoMode);
    resetVideoModeResources();
}

void Renderer::resetVideoModeResources()
{
    // The fonts and their atlases stay, so the glyph textures can be built again from them under
    // the next video mode. The presentation parameters and flags also keep their last values.
    m_atlasTextures.clear();
    m_sprite.reset();
    m_white.reset();
    m_buffer.reset();
    m_device.reset();
}

void Renderer::display(const MovieView& view)
{
    // Set even when nothing reaches the device, so hasDrawn tells that display was called, not
    // that pixels changed.
    m_hasDrawn = true;
    // Trimming comes before the append at the end: with 4096 records the older 2048 go, and the
    // new one makes 2049.
    keepRecent(m_displays, MAX_RECORDS);
    Viewport viewport;
    view.getViewport(viewport);
    Display record{view.definition().getPath(), viewport, nullptr, nullptr, false, 0};
    const std::shared_ptr<gfx::Device> device = m_device.lock();
    if (device && m_buffer) {
        device->getRenderTarget(0, record.renderTarget);
        device->getDepthStencilSurface(record.depthStencil);
        gfx::Viewport area;
        area.x = clampedPixels(viewport.left);
        area.y = clampedPixels(viewport.top);
        area.width = clampedPixels(viewport.width);
        area.height = clampedPixels(viewport.height);
        device->setViewport(area);
        device->setRenderState(gfx::RenderState::AlphaBlendEnable, 1);
        device->setStreamSource(0, m_buffer, 0, VERTEX_STRIDE);
        record.drawn = gfx::succeeded(device->drawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2));
        // The device keeps no hold on the renderer's buffer, so a reset can release it.
        device->setStreamSource(0, nullptr, 0, 0);
        // When the device refuses the first quad, the painter is not run and m_lastQuads keeps the
        // quads of an earlier movie.
        if (record.drawn) {
            m_lastQuads = m_painter.paint(view);
            record.quads = m_lastQuads.size();
            drawQuads(*device, viewport);
        }
    }
    m_displays.push_back(std::move(record));
}

// Sprites are placed in render-target pixels, so they draw with the viewport on the whole buffer.
void Renderer::drawQuads(gfx::Device& device, const Viewport& viewport)
{
    // With no quads the viewport also stays on the movie's area, since the switch to the whole
    // buffer comes after this test.
    if (m_lastQuads.empty())
        return;
    gfx::Viewport whole;
    whole.width = clampedPixels(viewport.bufferWidth);
    whole.height = clampedPixels(viewport.bufferHeight);
    device.setViewport(whole);
    if (gfx::failed(m_sprite->begin(gfx::Sprite::ALPHA_BLEND)))
        return;
    for (const Quad& quad : m_lastQuads) {
        if (quad.kind == Quad::Kind::Fill) {
            // The single white texel is stretched over the area and takes its colour from the
            // quad.
            const gfx::Rect source{0, 0, 1, 1};
            m_sprite->setTransform(placement(quad.area, 1.0f, 1.0f));
            m_sprite->draw(m_white, &source, nullptr, nullptr, quad.color);
            continue;
        }
        const std::shared_ptr<gfx::GpuTexture> texture = atlasTexture(device, *quad.atlas);
        // A glyph quad without a texture is skipped on its own, so the remaining quads still draw
        // and the sprite's begin is still matched by its end.
        if (!texture)
            continue;
        // The rectangle is given by its edges, not its size: a source at x 10 with width 20 runs
        // from 10 to 30.
        const gfx::Rect source{quad.sourceX, quad.sourceY, quad.sourceX + quad.sourceWidth, quad.sourceY + quad.sourceHeight};
        m_sprite->setTransform(placement(quad.area, static_cast<float>(quad.sourceWidth), static_cast<float>(quad.sourceHeight)));
        m_sprite->draw(texture, &source, nullptr, nullptr, quad.color);
    }
    m_sprite->end();
}

// The atlas as a texture of white texels with the glyphs' coverage as alpha, made again once the
// atlas has new glyphs.
std::shared_ptr<gfx::GpuTexture> Renderer::atlasTexture(gfx::Device& device, GlyphAtlas& atlas)
{
    // The first use of an atlas inserts an empty entry. The texture is tested as well as the
    // revision, because a new entry's revision of 0 could equal the atlas's own.
    AtlasTexture& entry = m_atlasTextures[&atlas];
    if (entry.texture && entry.revision == atlas.revision())
        return entry.texture;
    const auto side = static_cast<std::uint32_t>(GlyphAtlas::SIDE);
    // If this fails the entry holds null, so the next quad that needs the atlas tries again even
    // though the revision matches.
    entry.texture = whiteTexture(device, side, side, atlas.coverage());
    entry.revision = atlas.revision();
    return entry.texture;
}

void Renderer::clearRecords()
{
    // Dropping the display records also lets go of the render targets and depth surfaces they
    // share. hasDrawn is not affected.
    m_calls.clear();
    m_displays.clear();
    m_lastQuads.clear();
}

} // namespace platform::gui
