#pragma once

#include "platform/gfx/Types.h"
#include "platform/gui/Viewport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::gfx {
class Device;
class GpuBuffer;
class Surface;
class Window;
} // namespace platform::gfx

namespace platform::gui {

// Draws movies on the 3-D device. It holds device resources only between setDependentVideoMode
// and resetVideoMode, so the program calls resetVideoMode when the device is lost and
// setDependentVideoMode again after the reset. Every call and every movie drawn is recorded.
class Renderer {
public:
    enum class Call { SetDependentVideoMode, ResetVideoMode };

    struct Display {
        std::string movie;
        Viewport viewport;
        std::shared_ptr<gfx::Surface> renderTarget;
        std::shared_ptr<gfx::Surface> depthStencil;
        bool drawn = false; // false without a video mode or outside a scene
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

    void display(const std::string& movie, const Viewport& viewport);

    const std::vector<Call>& calls() const { return m_calls; }
    const std::vector<Display>& displays() const { return m_displays; }
    const gfx::PresentParameters& presentParameters() const { return m_parameters; }
    std::uint32_t videoModeFlags() const { return m_flags; }
    void clearRecords();

private:
    std::weak_ptr<gfx::Device> m_device;
    std::shared_ptr<gfx::GpuBuffer> m_buffer;
    gfx::PresentParameters m_parameters;
    std::uint32_t m_flags = 0;
    std::vector<Call> m_calls;
    std::vector<Display> m_displays;
};

} // namespace platform::gui
