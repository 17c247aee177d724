#pragma once

#include "platform/gfx/RenderBackend.h"
#include "platform/gl/GlContextLife.h"
#include "platform/gl/GlWindow.h"

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>

namespace platform::gfx {
class GpuBuffer;
struct DeviceState;
} // namespace platform::gfx

namespace platform::gl {

class GlProgram;
class GlTexture;

// A value for every render state, indexed by the state.
using RenderStateValues = std::array<std::uint32_t, gfx::RENDER_STATE_COUNT>;

// Counts of one frame, for benchmarks.
struct GlFrameStats {
    std::uint32_t drawCalls = 0;
    std::uint32_t stateChanges = 0;
    std::uint32_t skippedDraws = 0; // draws with no effect pass open: nothing to draw them with
};

// The OpenGL 3.3 core side of the device, translating the device's conventions as RenderBackend.h
// states them. Draws use the open effect pass's program; sprites use one of their own.
class GlBackend : public gfx::RenderBackend {
public:
    GlBackend(std::shared_ptr<GlWindow> window, GlContextWatch context);
    ~GlBackend() override;

    gfx::Result attachBackBuffer(gfx::Surface& colour, gfx::Surface* depth, std::string& problem) override;
    gfx::Result onTextureCreated(gfx::GpuTexture& texture, std::string& problem) override;
    gfx::Result loadImage(gfx::GpuTexture& texture, const std::uint8_t* bytes, std::size_t size,
                          std::string& problem) override;
    gfx::Result loadPixels(gfx::GpuTexture& texture, const gfx::Image& image, std::string& problem) override;
    gfx::Result onDepthStencilCreated(gfx::Surface& surface, std::string& problem) override;
    gfx::Result onEffectCreated(gfx::ShaderEffect& effect, std::string& problem) override;

    void clear(const gfx::Device& device, std::uint32_t flags, std::uint32_t color, float z,
               std::uint32_t stencil) override;
    void draw(const gfx::Device& device, const gfx::DrawRequest& request) override;
    void drawSprite(const gfx::Device& device, const gfx::SpriteRequest& request) override;
    void present(std::string& problem) override;
    gfx::Result reset(const gfx::PresentParameters& parameters, std::string& problem) override;
    bool readFrame(gfx::Image& out) override;

    // The counts of the frame presented last.
    const GlFrameStats& lastFrameStats() const { return m_lastFrame; }
    std::uint32_t maxTextureSize() const { return m_maxTextureSize; }

private:
    // The GL states a draw depends on, as last set, so unchanged ones are not sent again; a state GL
    // has not been sent yet holds its default.
    struct StateCache {
        RenderStateValues renderStates{};
        std::array<bool, gfx::RENDER_STATE_COUNT> known{};

        std::uint32_t value(gfx::RenderState state) const { return renderStates[static_cast<std::size_t>(state)]; }
        // Changed behind the cache's back: the next draw sends the state again.
        void forget(gfx::RenderState state) { known[static_cast<std::size_t>(state)] = false; }
    };

    // What a new texture's faces start with: no storage until its image is loaded, storage a frame
    // buffer of its own draws into, or every texel of every face one colour.
    enum class TextureStart : std::uint8_t { Empty, ForDrawing, Filled };
    struct TextureRequest {
        GLenum target = GL_TEXTURE_2D; // or GL_TEXTURE_CUBE_MAP
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        TextureStart start = TextureStart::Empty;
        std::array<std::uint8_t, 4> colour{}; // RGBA, for Filled
    };
    // Every texture of the backend, flat or cube, is made here; it is left bound.
    std::shared_ptr<GlTexture> createTexture(const TextureRequest& request);
    gfx::Result loadCubeFaces(gfx::GpuTexture& texture, const std::uint8_t* bytes, std::size_t size,
                              std::string& problem);
    bool bindTarget(const gfx::Device& device);
    void applyViewport(const gfx::Viewport& viewport);
    void applyStates(const gfx::DeviceState& state, const std::vector<std::pair<gfx::RenderState, std::uint32_t>>& pass);
    void setState(gfx::RenderState state, std::uint32_t value);
    // Sets the scissor rectangle while the scissor test is on, as last set.
    void applyScissor(const gfx::DeviceState& state);
    bool bindVertices(const gfx::DeviceState& state);
    // Binds the texture to the unit, or a white one of the sampler's kind when there is none of that kind.
    bool bindTexture(const std::shared_ptr<gfx::GpuTexture>& texture, GLenum samplerType, GLint unit,
                     const gfx::Device& device);
    void buildSpriteProgram();
    void makeWhiteCube();
    // A multisampled back buffer's samples into its texture, before it is shown or read.
    void resolveBackBuffer();
    void uploadBuffer(gfx::GpuBuffer& buffer, GLenum target);

    std::shared_ptr<GlWindow> m_window;
    GlContextWatch m_context;
    GLuint m_vertexArray = 0;
    GLuint m_spriteBuffer = 0;
    std::unique_ptr<GlProgram> m_spriteProgram;
    std::shared_ptr<GlTexture> m_backBuffer;
    std::shared_ptr<GlTexture> m_whiteCube;
    std::uint64_t m_nextDepthSerial = 1;
    std::uint32_t m_maxTextureSize = 0;
    std::uint32_t m_maxRenderbufferSize = 0;
    StateCache m_cache;
    GlFrameStats m_frame;
    GlFrameStats m_lastFrame;
};

} // namespace platform::gl
