/*
 * Keeps the state of a Direct3D 9 style device, checks calls against it, records draws, clears and
 * render states, and passes the work to a backend if there is one. Without a backend the same
 * checks and records still run, but nothing is drawn. Creation calls hand out shared objects that
 * the device itself follows only weakly. Draws need an open scene, present needs it closed again,
 * and reset brings back the starting state with new back buffers.
 */
#include "platform/gfx/Device.h"

#include "platform/gfx/GpuBuffer.h"
#include "platform/gfx/GpuTexture.h"
#include "platform/gfx/GpuVertexDeclaration.h"
#include "platform/gfx/StateBlock.h"
#include "platform/gfx/Surface.h"

#include <algorithm>

namespace platform::gfx {

namespace {

// Bounds the search for the end mark in a list whose length the caller does not pass.
constexpr std::size_t MAX_DECLARATION_ELEMENTS = 64;

bool isEnd(const VertexElementDesc& element) { return element.stream == 0xFF; }

} // namespace

Device::Device(std::uint32_t serial, const DeviceSettings& settings, const DeviceCaps& caps,
               std::unique_ptr<RenderBackend> backend)
    : m_serial(serial), m_settings(settings), m_caps(caps), m_backend(std::move(backend))
{
    makeBackBuffers();
    makeWhiteTexel();
}

Device::~Device() = default;

// Not tracked with the objects the device's users made: it is the device's own.
void Device::makeWhiteTexel()
{
    m_whiteTexel = std::make_shared<GpuTexture>(m_serial, GpuTexture::Kind::Texture2D, 1, 1, 1, 0, Format::A8R8G8B8,
                                                Pool::Managed);
    // With no backend there is nothing to hold pixels. With one, a failure here is reported but
    // does not stop the device from being made.
    if (!m_backend)
        return;
    std::string problem;
    if (failed(m_backend->onTextureCreated(*m_whiteTexel, problem)))
        report(problem);
    else if (failed(loadPixels(*m_whiteTexel, Image{1, 1, {0xFF, 0xFF, 0xFF, 0xFF}})))
        report("the white texel has no pixels");
}

void Device::report(const std::string& problem) const
{
    // Ignoring empty text lets callers pass on a problem string without checking whether anything
    // was written to it.
    if (m_problemReporter && !problem.empty())
        m_problemReporter(problem);
}

void Device::makeBackBuffers()
{
    // Runs at construction and on each reset. A surface handed out earlier stays with whoever
    // holds it, but the device no longer draws to it by default.
    const PresentParameters& parameters = m_settings.presentParameters;
    SurfaceDesc colour;
    colour.format = parameters.backBufferFormat;
    colour.usage = usage::RENDER_TARGET;
    colour.multisampleType = parameters.multisampleType;
    colour.width = parameters.backBufferWidth;
    colour.height = parameters.backBufferHeight;
    m_backBuffer = std::make_shared<Surface>(m_serial, colour);
    m_renderTarget = m_backBuffer;

    // Dropped first, so a reset that turns the automatic depth buffer off leaves none behind.
    m_autoDepthStencil.reset();
    if (parameters.enableAutoDepthStencil) {
        // Copied from the colour description so that size and multisampling of the two always
        // agree.
        SurfaceDesc depth = colour;
        depth.format = parameters.autoDepthStencilFormat;
        depth.usage = usage::DEPTH_STENCIL;
        m_autoDepthStencil = std::make_shared<Surface>(m_serial, depth);
    }
    m_depthStencil = m_autoDepthStencil;
    m_state.viewport = Viewport{0, 0, colour.width, colour.height, 0.0f, 1.0f};
    if (m_backend) {
        std::string problem;
        if (failed(m_backend->attachBackBuffer(*m_backBuffer, m_autoDepthStencil.get(), problem)))
            report(problem);
    }
}

Result Device::testCooperativeLevel() const
{
    // Lost means reset is still refused; NotReset means it may now be tried, and its success makes
    // the device operational again.
    switch (m_condition) {
    case Condition::Operational:
        return Result::Ok;
    case Condition::Lost:
        return Result::DeviceLost;
    case Condition::NotReset:
        return Result::DeviceNotReset;
    }
    return Result::Ok;
}

bool Device::takeCreationFailure(Result& result)
{
    // A planned failure serves one creation only. Each create method asks for it before looking at
    // its arguments, so even a call with bad arguments uses it up.
    if (!m_nextCreationFailure)
        return false;
    result = *m_nextCreationFailure;
    m_nextCreationFailure.reset();
    return true;
}

void Device::track(const std::shared_ptr<Resource>& resource)
{
    // Weak references keep tracking from prolonging an object's life. Sweeping out the dead ones
    // at each addition stops the list from growing with everything ever created.
    std::erase_if(m_resources, [](const std::weak_ptr<Resource>& held) { return held.expired(); });
    m_resources.push_back(resource);
}

Result Device::createVertexBuffer(std::uint32_t length, std::uint32_t usage, Pool pool,
                                  std::shared_ptr<GpuBuffer>& out)
{
    Result failure = Result::Ok;
    if (takeCreationFailure(failure))
        return failure;
    if (length == 0)
        return Result::InvalidCall;
    // The backend is not told of new buffers here, unlike textures and depth surfaces, so no
    // backend failure can come from this call.
    out = std::make_shared<GpuBuffer>(m_serial, GpuBuffer::Kind::Vertex, length, usage, pool, Format::Unknown);
    track(out);
    return Result::Ok;
}

Result Device::createIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                                 std::shared_ptr<GpuBuffer>& out)
{
    Result failure = Result::Ok;
    if (takeCreationFailure(failure))
        return failure;
    // Only 16-bit indices are accepted.
    if (length == 0 || format != Format::Index16)
        return Result::InvalidCall;
    out = std::make_shared<GpuBuffer>(m_serial, GpuBuffer::Kind::Index, length, usage, pool, format);
    track(out);
    return Result::Ok;
}

Result Device::createVertexDeclaration(const VertexElementDesc* elements,
                                       std::shared_ptr<GpuVertexDeclaration>& out)
{
    Result failure = Result::Ok;
    if (takeCreationFailure(failure))
        return failure;
    if (elements == nullptr)
        return Result::InvalidCall;
    std::vector<VertexElementDesc> list;
    // The end mark stops the copy and is not stored. A list of 64 elements followed by the mark
    // passes; a 65th real element is refused, so nothing beyond that entry is read.
    for (std::size_t i = 0; !isEnd(elements[i]); ++i) {
        if (list.size() == MAX_DECLARATION_ELEMENTS)
            return Result::InvalidCall;
        list.push_back(elements[i]);
    }
    out = std::make_shared<GpuVertexDeclaration>(m_serial, std::move(list));
    track(out);
    return Result::Ok;
}

Result Device::createTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                             Format format, Pool pool, std::shared_ptr<GpuTexture>& out)
{
    Result failure = Result::Ok;
    if (takeCreationFailure(failure))
        return failure;
    if (width == 0 || height == 0)
        return Result::InvalidCall;
    // Render targets may live in the default pool only.
    if ((usage & usage::RENDER_TARGET) != 0 && pool != Pool::Default)
        return Result::InvalidCall;
    // Held locally until the backend accepts it: on failure the texture is dropped, and out keeps
    // what it had.
    auto texture = std::make_shared<GpuTexture>(m_serial, GpuTexture::Kind::Texture2D, width, height, levels, usage,
                                                format, pool);
    if (m_backend) {
        std::string problem;
        const Result made = m_backend->onTextureCreated(*texture, problem);
        if (failed(made)) {
            report(problem);
            return made;
        }
    }
    out = std::move(texture);
    track(out);
    return Result::Ok;
}

Result Device::createCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage, Format format,
                                 Pool pool, std::shared_ptr<GpuTexture>& out)
{
    Result failure = Result::Ok;
    if (takeCreationFailure(failure))
        return failure;
    if (edge == 0)
        return Result::InvalidCall;
    // The edge serves as both width and height, since cube faces are square.
    auto texture = std::make_shared<GpuTexture>(m_serial, GpuTexture::Kind::Cube, edge, edge, levels, usage, format,
                                                pool);
    if (m_backend) {
        std::string problem;
        const Result made = m_backend->onTextureCreated(*texture, problem);
        if (failed(made)) {
            report(problem);
            return made;
        }
    }
    out = std::move(texture);
    track(out);
    return Result::Ok;
}

Result Device::createDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                         std::int32_t multisampleType, std::uint32_t /*multisampleQuality*/,
                                         bool /*discard*/, std::shared_ptr<Surface>& out)
{
    Result failure = Result::Ok;
    if (takeCreationFailure(failure))
        return failure;
    // Two depth formats are accepted. The multisample quality and discard arguments have no
    // influence on the result.
    if (width == 0 || height == 0 || (format != Format::D24S8 && format != Format::D16))
        return Result::InvalidCall;
    SurfaceDesc desc;
    desc.format = format;
    desc.usage = usage::DEPTH_STENCIL;
    desc.pool = Pool::Default;
    desc.multisampleType = multisampleType;
    desc.width = width;
    desc.height = height;
    auto surface = std::make_shared<Surface>(m_serial, desc);
    if (m_backend) {
        std::string problem;
        const Result made = m_backend->onDepthStencilCreated(*surface, problem);
        if (failed(made)) {
            report(problem);
            return made;
        }
    }
    out = std::move(surface);
    track(out);
    return Result::Ok;
}

Result Device::createStateBlock(std::shared_ptr<StateBlock>& out)
{
    Result failure = Result::Ok;
    if (takeCreationFailure(failure))
        return failure;
    // The block gets a weak reference, so it cannot keep the device alive. That reference is only
    // usable if the device itself is owned by a shared pointer.
    out = std::make_shared<StateBlock>(m_serial, weak_from_this(), m_state);
    track(out);
    return Result::Ok;
}

Result Device::beginScene()
{
    // Scenes do not nest: a second begin without an end is refused and not counted.
    if (m_inScene)
        return Result::InvalidCall;
    m_inScene = true;
    ++m_sceneCount;
    return Result::Ok;
}

Result Device::endScene()
{
    if (!m_inScene)
        return Result::InvalidCall;
    m_inScene = false;
    return Result::Ok;
}

Result Device::clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil)
{
    if (flags == 0)
        return Result::InvalidCall;
    // Clearing depth or stencil needs a bound depth surface. The whole call is refused then, even
    // if it also asked for colour.
    if ((flags & (clear::ZBUFFER | clear::STENCIL)) != 0 && !m_depthStencil)
        return Result::InvalidCall;
    // The target is noted with the clear, because it may have changed by the time the record is
    // looked at.
    m_clears.push_back(ClearCall{flags, color, z, stencil, m_renderTarget});
    if (m_backend)
        m_backend->clear(*this, flags, color, z, stencil);
    return Result::Ok;
}

Result Device::present()
{
    // Both Lost and NotReset give DeviceLost here; testCooperativeLevel tells them apart.
    if (m_condition != Condition::Operational)
        return Result::DeviceLost;
    if (m_inScene)
        return Result::InvalidCall;
    ++m_presentCount;
    if (m_backend) {
        std::string problem;
        // A problem in the backend is only reported; the frame still counts as presented and the
        // call succeeds.
        m_backend->present(problem);
        report(problem);
    }
    trimRecords();
    return Result::Ok;
}

void Device::trimRecords()
{
    const auto trim = [](auto& records) {
        // Cuts down to the newest half of the limit rather than to the limit itself, so the costly
        // move of the remaining records happens once in a while and not at every present.
        // Positions in the logs shift when this happens.
        if (records.size() > MAX_RECORDS)
            records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(records.size() - MAX_RECORDS / 2));
    };
    trim(m_draws);
    trim(m_clears);
    trim(m_renderStateLog);
}

Result Device::setViewport(const Viewport& viewport)
{
    // Taken as given, without a check against the target's size. A later setRenderTarget or reset
    // replaces it.
    m_state.viewport = viewport;
    return Result::Ok;
}

Result Device::drawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount)
{
    // Needs an open scene and a bound vertex buffer; a refused draw leaves no record.
    if (!m_inScene || !m_state.streamSource)
        return Result::InvalidCall;
    DrawCall draw;
    draw.kind = DrawCall::Kind::Primitive;
    draw.type = type;
    draw.primitiveCount = primitiveCount;
    draw.vertexBuffer = m_state.streamSource;
    draw.stride = m_state.streamStride;
    draw.vertexDeclaration = m_state.vertexDeclaration;
    draw.renderTarget = m_renderTarget;
    draw.effect = m_activeEffect;
    draw.pass = m_activePass;
    m_draws.push_back(std::move(draw));
    // The request carries just the range to draw. The backend also gets the device, whose bound
    // state the request does not repeat. The base vertex and start index are zero, as they belong
    // to indexed draws.
    if (m_backend)
        m_backend->draw(*this, DrawRequest{type, false, 0, startVertex, 0, primitiveCount});
    return Result::Ok;
}

Result Device::drawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertex, std::uint32_t /*minIndex*/,
                                    std::uint32_t vertexCount, std::uint32_t startIndex, std::uint32_t primitiveCount)
{
    // An indexed draw needs an index buffer as well as the vertex buffer and the open scene.
    if (!m_inScene || !m_state.streamSource || !m_state.indices)
        return Result::InvalidCall;
    DrawCall draw;
    draw.kind = DrawCall::Kind::IndexedPrimitive;
    draw.type = type;
    draw.primitiveCount = primitiveCount;
    // Goes into the record only; the backend's request has no vertex count, and the lowest index
    // is ignored altogether.
    draw.vertexCount = vertexCount;
    draw.vertexBuffer = m_state.streamSource;
    draw.stride = m_state.streamStride;
    draw.indexBuffer = m_state.indices;
    draw.vertexDeclaration = m_state.vertexDeclaration;
    draw.renderTarget = m_renderTarget;
    draw.effect = m_activeEffect;
    draw.pass = m_activePass;
    m_draws.push_back(std::move(draw));
    if (m_backend)
        m_backend->draw(*this, DrawRequest{type, true, baseVertex, 0, startIndex, primitiveCount});
    return Result::Ok;
}

void Device::drawSprite(const SpriteRequest& request)
{
    // Recorded first, as the other draws are, so the log also shows sprites when no backend is
    // there.
    recordSpriteDraw(request.texture, request.transform);
    if (m_backend)
        m_backend->drawSprite(*this, request);
}

Result Device::loadImage(GpuTexture& texture, const std::uint8_t* bytes, std::size_t size)
{
    // Succeeds without looking at the bytes, so damaged image data is only noticed when a backend
    // decodes it.
    if (!m_backend)
        return Result::Ok;
    std::string problem;
    const Result result = m_backend->loadImage(texture, bytes, size, problem);
    if (failed(result))
        report(problem);
    return result;
}

Result Device::loadPixels(GpuTexture& texture, const Image& image)
{
    SurfaceDesc desc;
    // Checked ahead of the backend test, so a mismatch fails with or without one. The image must
    // match the top level exactly, at four bytes a pixel: 256 by 128 needs 131072 bytes. Widening
    // first keeps the product from overflowing 32 bits.
    if (failed(texture.getLevelDesc(0, desc)) || desc.width != image.width || desc.height != image.height
        || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return Result::InvalidCall;
    if (!m_backend)
        return Result::Ok;
    std::string problem;
    const Result result = m_backend->loadPixels(texture, image, problem);
    if (failed(result))
        report(problem);
    return result;
}

Result Device::buildEffect(ShaderEffect& effect, std::string& problem)
{
    // The problem text goes back to the caller and is not sent to the reporter, unlike failures to
    // create textures.
    if (!m_backend)
        return Result::Ok;
    return m_backend->onEffectCreated(effect, problem);
}

bool Device::readFrame(Image& out) const
{
    return m_backend && m_backend->readFrame(out);
}

void Device::recordSpriteDraw(std::shared_ptr<GpuTexture> texture, const Matrix& transform)
{
    DrawCall draw;
    draw.kind = DrawCall::Kind::Sprite;
    draw.type = PrimitiveType::TriangleList;
    // A sprite is a rectangle, counted as two triangles. The buffers, effect and pass are not
    // filled in for it.
    draw.primitiveCount = 2;
    draw.renderTarget = m_renderTarget;
    draw.texture = std::move(texture);
    draw.transform = transform;
    m_draws.push_back(std::move(draw));
}

Result Device::setRenderState(RenderState state, std::uint32_t value)
{
    // The map keeps the latest value of each state, while the log keeps every call in order,
    // including ones that set the same value again.
    m_state.renderStates[state] = value;
    m_renderStateLog.emplace_back(state, value);
    return Result::Ok;
}

std::optional<std::uint32_t> Device::getRenderState(RenderState state) const
{
    const auto found = m_state.renderStates.find(state);
    // An empty result means the map holds no value for this state; no default is made up for it.
    if (found == m_state.renderStates.end())
        return std::nullopt;
    return found->second;
}

Result Device::setIndices(std::shared_ptr<GpuBuffer> buffer)
{
    // A null buffer is allowed and unbinds the current one, after which indexed draws are refused.
    if (buffer && buffer->kind() != GpuBuffer::Kind::Index)
        return Result::InvalidCall;
    m_state.indices = std::move(buffer);
    return Result::Ok;
}

Result Device::setStreamSource(std::uint32_t stream, std::shared_ptr<GpuBuffer> buffer, std::uint32_t offset,
                               std::uint32_t stride)
{
    // Only stream 0 exists here. A null buffer unbinds it, and both kinds of draw are then
    // refused.
    if (stream != 0 || (buffer && buffer->kind() != GpuBuffer::Kind::Vertex))
        return Result::InvalidCall;
    m_state.streamSource = std::move(buffer);
    m_state.streamOffset = offset;
    m_state.streamStride = stride;
    return Result::Ok;
}

Result Device::setVertexDeclaration(std::shared_ptr<GpuVertexDeclaration> declaration)
{
    m_state.vertexDeclaration = std::move(declaration);
    return Result::Ok;
}

Result Device::setScissorRect(const Rect& rect)
{
    m_state.scissorRect = rect;
    return Result::Ok;
}

Result Device::getBackBuffer(std::uint32_t index, std::shared_ptr<Surface>& out)
{
    if (index != 0)
        return Result::InvalidCall;
    out = m_backBuffer;
    return Result::Ok;
}

Result Device::getDepthStencilSurface(std::shared_ptr<Surface>& out)
{
    // Having no depth surface is a normal state, so it gets its own result, distinct from a bad
    // argument. The caller's pointer is left as it was.
    if (!m_depthStencil)
        return Result::NotAvailable;
    out = m_depthStencil;
    return Result::Ok;
}

Result Device::getRenderTarget(std::uint32_t index, std::shared_ptr<Surface>& out)
{
    if (index != 0)
        return Result::InvalidCall;
    out = m_renderTarget;
    return Result::Ok;
}

Result Device::setRenderTarget(std::uint32_t index, std::shared_ptr<Surface> surface)
{
    // Null is refused, unlike for the depth surface, so a bound render target can be replaced but
    // not removed.
    if (index != 0 || !surface || (surface->desc().usage & usage::RENDER_TARGET) == 0)
        return Result::InvalidCall;
    m_renderTarget = std::move(surface);
    // Read through the member, as the argument has just been moved from. The viewport then covers
    // the whole new target: after binding one of 256 by 256 it is 0, 0, 256, 256, whatever was set
    // before.
    const SurfaceDesc& desc = m_renderTarget->desc();
    m_state.viewport = Viewport{0, 0, desc.width, desc.height, 0.0f, 1.0f};
    return Result::Ok;
}

Result Device::setDepthStencilSurface(std::shared_ptr<Surface> surface)
{
    // Null is valid and means drawing without depth; clear then refuses the depth and stencil
    // flags.
    if (surface && (surface->desc().usage & usage::DEPTH_STENCIL) == 0)
        return Result::InvalidCall;
    m_depthStencil = std::move(surface);
    return Result::Ok;
}

bool Device::showCursor(bool show)
{
    const bool previous = m_cursorShown;
    m_cursorShown = show;
    return previous;
}

void Device::setActiveEffect(std::shared_ptr<const ShaderEffect> effect, std::uint32_t pass)
{
    // Noted in each buffer draw recorded from now on, until another effect is set or a reset drops
    // it.
    m_activeEffect = std::move(effect);
    m_activePass = pass;
}

void Device::clearRecords()
{
    // Only the logs and counters are emptied; bound objects, render states and an open scene stay
    // as they are.
    m_draws.clear();
    m_clears.clear();
    m_renderStateLog.clear();
    m_sceneCount = 0;
    m_presentCount = 0;
}

std::size_t Device::liveResourceCount(Pool pool) const
{
    return static_cast<std::size_t>(std::count_if(m_resources.begin(), m_resources.end(),
                                                  [pool](const std::weak_ptr<Resource>& held) {
                                                      // Locked once and then tested, so the object cannot
                                                      // vanish between the two steps. The back buffers and
                                                      // the white texel are never tracked and so never
                                                      // counted.
                                                      const std::shared_ptr<Resource> resource = held.lock();
                                                      return resource && resource->pool() == pool;
                                                  }));
}

Result Device::reset(const PresentParameters& parameters)
{
    // A lost device must first become resettable. An operational one may be reset too, for
    // instance to change the back buffer's size.
    if (m_condition == Condition::Lost)
        return Result::DeviceLost;
    if (m_backend) {
        std::string problem;
        // The backend goes first: if it fails, the settings, state and condition here are still
        // the old ones and the caller can try again.
        const Result result = m_backend->reset(parameters, problem);
        if (failed(result)) {
            report(problem);
            return result;
        }
    }
    m_settings.presentParameters = parameters;
    // Has to come before makeBackBuffers, which writes the new viewport into this state. The logs
    // and counters live outside it and survive the reset.
    m_state = DeviceState{};
    m_inScene = false;
    m_activeEffect.reset();
    makeBackBuffers();
    m_condition = Condition::Operational;
    return Result::Ok;
}

} // namespace platform::gfx
