#pragma once

#include <memory>
#include <utility>

namespace platform::gfx {
class Surface;
}

namespace tamsic::graphics {

// A depth-stencil surface of the render system's device, bound beside a render target through
// RenderSystem::setDepthSurface. An empty handle stands for no depth surface at all; the surface
// lives as long as a handle to it, so a screen target's owner drops its handle on a device loss.
class DepthSurface {
public:
    DepthSurface() = default;
    explicit DepthSurface(std::shared_ptr<platform::gfx::Surface> surface) : m_surface(std::move(surface)) {}

    explicit operator bool() const { return m_surface != nullptr; }
    void reset() { m_surface.reset(); }
    // The device's own surface, for the engine's drawing and the tests that look at what it holds.
    const std::shared_ptr<platform::gfx::Surface>& getSurface() const { return m_surface; }

private:
    std::shared_ptr<platform::gfx::Surface> m_surface;
};

} // namespace tamsic::graphics
