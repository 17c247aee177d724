#pragma once

#include "platform/gfx/Types.h"
#include "platform/gui/FontShelf.h"
#include "platform/gui/MoviePainter.h"
#include "platform/gui/Viewport.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::gfx {
class Device;
class GpuBuffer;
class GpuTexture;
class Sprite;
class Surface;
class Window;
} // namespace platform::gfx

namespace platform::gui {

class MovieView;

// Draws movies on the 3-D device: the movie's background quad, then its elements as sprites, fills
// from a white texel and text from each font's glyph atlas, both tinted. It holds device resources
// only between setDependentVideoMode and resetVideoMode, so the program calls resetVideoMode when
// the device is lost and setDependentVideoMode again after the reset. Every call and every movie
// drawn is recorded, with the quads of the last one.
class Renderer {
public:
    enum class Call { SetDependentVideoMode, ResetVideoMode };

    struct Display {
        std::string movie;
        Viewport viewport;
        std::shared_ptr<gfx::Surface> renderTarget;
        std::shared_ptr<gfx::Surface> depthStencil;
        bool drawn = false; // false without a video mode or outside a scene
        std::size_t quads = 0;
    };

    static constexpr std::size_t MAX_RECORDS = 4096;

    // Null when the machine cannot make one.
    static std::shared_ptr<Renderer> create();

    Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Binds to the device; false without a device or when its resources cannot be made.
    bool setDependentVideoMode(gfx::Device* device, const gfx::PresentParameters& parameters, std::uint32_t flags,
                               gfx::Window* window);
    // Releases every device resource and forgets the device.
    void resetVideoMode();
    bool hasVideoMode() const { return m_buffer != nullptr; }

    void display(const MovieView& view);
    // Whether a movie has been drawn through it: the game draws frames, so a movie it shows for the
    // first time is seen at the next frame, not when it is made visible.
    bool hasDrawn() const { return m_hasDrawn; }

    FontShelf& fonts() { return m_fonts; }
    // The oldest row a list that scrolls back shows whole with its newest rows, set as they are drawn.
    std::size_t firstWholeRow(const MovieView& view, std::size_t list, const PixelRect& area, float scale)
    {
        return m_painter.firstWholeRow(view, list, area, scale);
    }
    // The quads of the last movie drawn with a video mode, in render-target pixels.
    const std::vector<Quad>& lastQuads() const { return m_lastQuads; }

    const std::vector<Call>& calls() const { return m_calls; }
    const std::vector<Display>& displays() const { return m_displays; }
    const gfx::PresentParameters& presentParameters() const { return m_parameters; }
    std::uint32_t videoModeFlags() const { return m_flags; }
    void clearRecords();

private:
    void resetVideoModeResources();
    std::shared_ptr<gfx::GpuTexture> atlasTexture(gfx::Device& device, GlyphAtlas& atlas);
    void drawQuads(gfx::Device& device, const Viewport& viewport);

    struct AtlasTexture {
        std::uint32_t revision = 0;
        std::shared_ptr<gfx::GpuTexture> texture;
    };

    std::weak_ptr<gfx::Device> m_device;
    std::shared_ptr<gfx::GpuBuffer> m_buffer;
    std::shared_ptr<gfx::GpuTexture> m_white;
    std::shared_ptr<gfx::Sprite> m_sprite;
    std::map<const GlyphAtlas*, AtlasTexture> m_atlasTextures;
    FontShelf m_fonts;
    MoviePainter m_painter{m_fonts};
    std::vector<Quad> m_lastQuads;
    gfx::PresentParameters m_parameters;
    std::uint32_t m_flags = 0;
    std::vector<Call> m_calls;
    std::vector<Display> m_displays;
    bool m_hasDrawn = false;
};

} // namespace platform::gui
