#pragma once

#include "engine/graphics/RenderMode.h"
#include "engine/graphics/RenderSystem.h"
#include "platform/gfx/Types.h"
#include "platform/gfx/WindowMessage.h"

#include <memory>

namespace platform::gfx {
class EffectPool;
class StateBlock;
}

namespace tamsic::graphics {

// What the render system keeps of a device between its reset and its loss, plus the effect pool
// every effect it compiles shares.
struct DeviceStateRecord {
    std::shared_ptr<platform::gfx::StateBlock> stateBlock;
    std::shared_ptr<platform::gfx::Surface> backBuffer;
    std::shared_ptr<platform::gfx::Surface> depthStencil;
    std::shared_ptr<platform::gfx::EffectPool> effectPool;
};

// The render system's window and device over the framework: the render mode, the device's
// callbacks through creation, reset, loss and destruction, the window's messages, and drawing.
class DeviceWindow {
public:
    explicit DeviceWindow(RenderSystem& owner);
    ~DeviceWindow();
    DeviceWindow(const DeviceWindow&) = delete;
    DeviceWindow& operator=(const DeviceWindow&) = delete;

    // Framework, window and device; throws RenderSystemException after shutting down on failure.
    void initialize(const RenderMode& mode);

    bool setRenderMode(const RenderMode& mode);
    bool updateRenderMode();
    const RenderMode& getRenderMode() const { return m_mode; }
    platform::gfx::Device* getDevice() const { return m_device; }
    RenderStates* getRenderStates() const { return m_renderStates.get(); }
    platform::gfx::Framework& getFramework() const { return *m_framework; }

    bool present();
    void pumpMessages();
    void shutdown();

    // What the render system draws with between a reset and a loss: the state block, and the back
    // buffer and its depth surface that drawing returns to.
    const DeviceStateRecord& getDeviceState() const { return *m_deviceState; }
    std::shared_ptr<platform::gfx::EffectPool> getEffectPool() const { return m_deviceState->effectPool; }
    std::int32_t chooseDepthMultisample(std::int32_t wanted) const;

private:
    void installCallbacks();
    bool applyRenderMode(const RenderMode& mode);
    bool isDeviceAcceptable(const platform::gfx::DeviceCaps& caps) const;
    bool modifyDeviceSettings(platform::gfx::DeviceSettings& settings, const platform::gfx::DeviceCaps& caps) const;
    platform::gfx::Result onCreateDevice(platform::gfx::Device& device);
    platform::gfx::Result onResetDevice(platform::gfx::Device& device);
    void onLostDevice();
    void onDestroyDevice();
    std::int64_t onWindowMessage(const platform::gfx::WindowMessage& message, bool& noFurtherProcessing);
    void handleSetCursor(bool& noFurtherProcessing);
    void logMode(const char* prefix, const RenderMode& mode) const;

    RenderSystem& m_owner;
    std::shared_ptr<DeviceStateRecord> m_deviceState;
    platform::gfx::Device* m_device = nullptr;
    std::unique_ptr<RenderStates> m_renderStates;
    RenderMode m_mode;
    bool m_quit = false;
    std::unique_ptr<platform::gfx::Framework> m_framework;
};

} // namespace tamsic::graphics
