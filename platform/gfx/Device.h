#pragma once

#include "platform/gfx/DeviceState.h"
#include "platform/gfx/DrawCall.h"
#include "platform/gfx/RenderBackend.h"
#include "platform/gfx/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::gfx {

class ShaderEffect;
class GpuBuffer;
class GpuTexture;
class GpuVertexDeclaration;
class Resource;
class StateBlock;
class Surface;

// The 3-D device: creates objects in memory, keeps render states and bindings, and records clears,
// draws and presents so tests can read what a frame did. A drawing backend, when it has one, gets
// every object, clear, draw and present as well; without one the device draws nothing (headless).
// Created and reset by the Framework.
class Device : public std::enable_shared_from_this<Device> {
public:
    enum class Condition { Operational, Lost, NotReset };
    // Hears of what the backend could not do (a shader that does not build, an image it cannot read).
    using ProblemReporter = std::function<void(const std::string& problem)>;

    Device(std::uint32_t serial, const DeviceSettings& settings, const DeviceCaps& caps,
           std::unique_ptr<RenderBackend> backend = nullptr);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    std::uint32_t serial() const { return m_serial; }
    const DeviceCaps& caps() const { return m_caps; }
    const DeviceSettings& settings() const { return m_settings; }
    const PresentParameters& presentParameters() const { return m_settings.presentParameters; }

    // Ok while usable; DeviceLost while lost; DeviceNotReset once it can be reset.
    Result testCooperativeLevel() const;

    Result createVertexBuffer(std::uint32_t length, std::uint32_t usage, Pool pool, std::shared_ptr<GpuBuffer>& out);
    Result createIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                             std::shared_ptr<GpuBuffer>& out);
    // The list ends with VERTEX_ELEMENT_END; at most 64 elements before it.
    Result createVertexDeclaration(const VertexElementDesc* elements, std::shared_ptr<GpuVertexDeclaration>& out);
    Result createTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                         Format format, Pool pool, std::shared_ptr<GpuTexture>& out);
    Result createCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage, Format format, Pool pool,
                             std::shared_ptr<GpuTexture>& out);
    // The multisample quality and the discard choice are taken and change nothing.
    Result createDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                     std::int32_t multisampleType, std::uint32_t multisampleQuality, bool discard,
                                     std::shared_ptr<Surface>& out);
    // A block holding every state; capture and apply copy the device's states into and out of it.
    Result createStateBlock(std::shared_ptr<StateBlock>& out);

    Result beginScene();
    Result endScene();
    Result clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil);
    Result present();

    Result setViewport(const Viewport& viewport);
    const Viewport& getViewport() const { return m_state.viewport; }

    Result drawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount);
    // The lowest index is taken and not needed: the indices are read as they are.
    Result drawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertex, std::uint32_t minIndex,
                                std::uint32_t vertexCount, std::uint32_t startIndex, std::uint32_t primitiveCount);

    Result setRenderState(RenderState state, std::uint32_t value);
    std::optional<std::uint32_t> getRenderState(RenderState state) const;

    Result setIndices(std::shared_ptr<GpuBuffer> buffer);
    Result setStreamSource(std::uint32_t stream, std::shared_ptr<GpuBuffer> buffer, std::uint32_t offset,
                           std::uint32_t stride);
    Result setVertexDeclaration(std::shared_ptr<GpuVertexDeclaration> declaration);
    Result setScissorRect(const Rect& rect);

    Result getBackBuffer(std::uint32_t index, std::shared_ptr<Surface>& out);
    Result getDepthStencilSurface(std::shared_ptr<Surface>& out);
    Result getRenderTarget(std::uint32_t index, std::shared_ptr<Surface>& out);
    Result setRenderTarget(std::uint32_t index, std::shared_ptr<Surface> surface);
    // A null surface leaves the device without depth buffer.
    Result setDepthStencilSurface(std::shared_ptr<Surface> surface);

    // Returns the previous visibility.
    bool showCursor(bool show);
    bool isCursorShown() const { return m_cursorShown; }

    // Used by effects and sprites so draws record which pass drew them.
    void setActiveEffect(std::shared_ptr<const ShaderEffect> effect, std::uint32_t pass);
    void recordSpriteDraw(std::shared_ptr<GpuTexture> texture, const Matrix& transform);
    // Records the sprite and has the backend draw it.
    void drawSprite(const SpriteRequest& request);
    // The pixels of a texture made from an image file or in memory, and the programs of a new effect,
    // made by the backend; without a backend they succeed at once.
    Result loadImage(GpuTexture& texture, const std::uint8_t* bytes, std::size_t size);
    // The image must have the texture's size; InvalidCall otherwise.
    Result loadPixels(GpuTexture& texture, const Image& image);
    Result buildEffect(ShaderEffect& effect, std::string& problem);

    RenderBackend* backend() const { return m_backend.get(); }
    // One white texel: what a sampler reads when no texture is set for it, so an untextured material
    // shows its own colour. Made with the device and kept through resets.
    const std::shared_ptr<GpuTexture>& whiteTexel() const { return m_whiteTexel; }
    void setProblemReporter(ProblemReporter reporter) { m_problemReporter = std::move(reporter); }
    // The frame last presented; false without a backend that draws.
    bool readFrame(Image& out) const;

    const std::shared_ptr<Surface>& currentRenderTarget() const { return m_renderTarget; }
    const std::shared_ptr<Surface>& currentDepthStencil() const { return m_depthStencil; }
    const std::shared_ptr<const ShaderEffect>& activeEffect() const { return m_activeEffect; }
    std::uint32_t activePass() const { return m_activePass; }
    bool isInScene() const { return m_inScene; }

    const DeviceState& state() const { return m_state; }
    void restoreState(const DeviceState& state) { m_state = state; }

    // Records for tests. A long run keeps only the most recent entries of each record.
    static constexpr std::size_t MAX_RECORDS = 16384;
    const std::vector<DrawCall>& draws() const { return m_draws; }
    const std::vector<ClearCall>& clears() const { return m_clears; }
    const std::vector<std::pair<RenderState, std::uint32_t>>& renderStateLog() const { return m_renderStateLog; }
    std::uint32_t sceneCount() const { return m_sceneCount; }
    std::uint32_t presentCount() const { return m_presentCount; }
    void clearRecords();
    // Objects of a pool that are still held by someone.
    std::size_t liveResourceCount(Pool pool) const;

    // The next object creation fails with this result (tests).
    void failNextCreation(Result result) { m_nextCreationFailure = result; }

    // Driven by the Framework.
    void setCondition(Condition condition) { m_condition = condition; }
    Condition condition() const { return m_condition; }
    Result reset(const PresentParameters& parameters);

private:
    bool takeCreationFailure(Result& result);
    void trimRecords();
    void track(const std::shared_ptr<Resource>& resource);
    void makeBackBuffers();
    void makeWhiteTexel();
    void report(const std::string& problem) const;

    std::uint32_t m_serial;
    DeviceSettings m_settings;
    DeviceCaps m_caps;
    Condition m_condition = Condition::Operational;
    DeviceState m_state;
    std::shared_ptr<Surface> m_backBuffer;
    std::shared_ptr<Surface> m_autoDepthStencil;
    std::shared_ptr<Surface> m_renderTarget;
    std::shared_ptr<Surface> m_depthStencil;
    std::shared_ptr<const ShaderEffect> m_activeEffect;
    std::uint32_t m_activePass = 0;
    bool m_inScene = false;
    bool m_cursorShown = true;
    std::uint32_t m_sceneCount = 0;
    std::uint32_t m_presentCount = 0;
    std::vector<DrawCall> m_draws;
    std::vector<ClearCall> m_clears;
    std::vector<std::pair<RenderState, std::uint32_t>> m_renderStateLog;
    std::vector<std::weak_ptr<Resource>> m_resources;
    std::optional<Result> m_nextCreationFailure;
    std::unique_ptr<RenderBackend> m_backend;
    std::shared_ptr<GpuTexture> m_whiteTexel;
    ProblemReporter m_problemReporter;
};

} // namespace platform::gfx
