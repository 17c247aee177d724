#include "platform/gui/Renderer.h"

#include "platform/gfx/Device.h"
#include "platform/gui/GuiMachine.h"

#include <algorithm>

namespace platform::gui {

namespace {

// A quad of four positions with a colour, drawn as a strip of two triangles.
constexpr std::uint32_t VERTEX_STRIDE = 16;
constexpr std::uint32_t QUAD_VERTICES = 4;

template <typename Record>
void keepRecent(std::vector<Record>& records)
{
    if (records.size() >= Renderer::MAX_RECORDS)
        records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(records.size() / 2));
}

std::uint32_t clampedPixels(std::int32_t value) { return static_cast<std::uint32_t>(std::max(value, 0)); }

} // namespace

std::shared_ptr<Renderer> Renderer::create()
{
    if (GuiMachine::current().failCreateRenderer)
        return nullptr;
    return std::make_shared<Renderer>();
}

bool Renderer::setDependentVideoMode(gfx::Device* device, const gfx::PresentParameters& parameters,
                                     std::uint32_t flags, gfx::Window* window)
{
    (void)window; // the headless device draws into no window
    keepRecent(m_calls);
    m_calls.push_back(Call::SetDependentVideoMode);
    m_buffer.reset();
    m_device.reset();
    if (device == nullptr)
        return false;
    std::shared_ptr<gfx::GpuBuffer> buffer;
    if (gfx::failed(device->createVertexBuffer(VERTEX_STRIDE * QUAD_VERTICES, gfx::usage::DYNAMIC | gfx::usage::WRITE_ONLY,
                                               gfx::Pool::Default, buffer)))
        return false;
    m_device = device->weak_from_this();
    m_buffer = std::move(buffer);
    m_parameters = parameters;
    m_flags = flags;
    return true;
}

void Renderer::resetVideoMode()
{
    keepRecent(m_calls);
    m_calls.push_back(Call::ResetVideoMode);
    m_buffer.reset();
    m_device.reset();
}

void Renderer::display(const std::string& movie, const Viewport& viewport)
{
    keepRecent(m_displays);
    Display record{movie, viewport, nullptr, nullptr, false};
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
    }
    m_displays.push_back(std::move(record));
}

void Renderer::clearRecords()
{
    m_calls.clear();
    m_displays.clear();
}

} // namespace platform::gui
