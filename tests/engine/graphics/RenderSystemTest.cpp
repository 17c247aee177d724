/*
 * Checks RenderSystem as a whole: creating and replacing the device, the order of its signals,
 * window input, render targets and the errors its factories report. HeadlessMachine stands in for
 * the display hardware, and its fail and caps members let a test break one step before a
 * RenderSystem is built. Results are then read from the device, the window, the captured log or
 * the connected signals. Most changes take effect only in a later present or pumpMessages call, so
 * the order of calls matters.
 */
#include "GraphicsTestSupport.h"

#include "engine/graphics/DeviceErrorText.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/RenderSystemException.h"
#include "engine/graphics/Texture2D.h"
#include "engine/graphics/VertexBuffer.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Framework.h"
#include "platform/gfx/GpuBuffer.h"
#include "platform/gfx/Keys.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace tamsic::graphics::test {
namespace {

using platform::gfx::HeadlessMachine;

// Records the render system's device signals by name, in the order they come.
class SignalRecorder {
public:
    // The slots capture this, so a recorder must stay where it was built. It connects to a
    // finished render system, so the signals of the first creation are not recorded.
    explicit SignalRecorder(RenderSystem& renderSystem)
    {
        m_connections.push_back(renderSystem.renderModeChanged.connect([this](const RenderMode& mode) {
            events.push_back("renderModeChanged " + std::to_string(mode.width));
        }));
        m_connections.push_back(renderSystem.deviceReset.connect([this] { events.push_back("reset"); }));
        m_connections.push_back(renderSystem.deviceLost.connect([this] { events.push_back("lost"); }));
        m_connections.push_back(renderSystem.deviceCreated.connect([this] { events.push_back("created"); }));
        m_connections.push_back(renderSystem.deviceDestroyed.connect([this] { events.push_back("destroyed"); }));
    }

    // Empties the record as it returns it, so each step of a test sees only the signals it caused
    // itself.
    std::vector<std::string> take() { return std::exchange(events, {}); }

    std::vector<std::string> events;

private:
    // Declared after events and therefore destroyed first, so no slot can run on a list that is
    // already gone.
    util::ConnectionList m_connections;
};

using RenderSystemTest = GraphicsTest;

TEST_F(RenderSystemTest, DeviceSignalsComeInOrderOnResetLossAndRecreation)
{
    RenderSystem renderSystem(windowedMode(1024, 768));
    SignalRecorder recorder(renderSystem);
    platform::gfx::Framework& framework = renderSystem.getFramework();

    // A new size resets the device.
    ASSERT_TRUE(renderSystem.setRenderMode(windowedMode(800, 600)));
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"lost", "reset", "renderModeChanged 800"}));

    // A lost device renders nothing until it can be reset in a later frame.
    framework.loseDevice();
    EXPECT_FALSE(renderSystem.canRender());
    // While the device cannot be reset, present still succeeds but sends no signal. Even "lost"
    // waits for the frame in which the reset works.
    EXPECT_TRUE(renderSystem.present());
    EXPECT_TRUE(renderSystem.present());
    EXPECT_TRUE(recorder.take().empty());
    framework.restoreDevice();
    EXPECT_TRUE(renderSystem.present());
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"lost", "reset"}));
    EXPECT_TRUE(renderSystem.canRender());

    // Software vertex processing needs a new device: destroyed, then created with its new mode.
    HeadlessMachine::current().caps.hardwareTransformAndLight = false;
    ASSERT_TRUE(renderSystem.setRenderMode(windowedMode(640, 480)));
    // Unlike a plain reset, the mode change is announced before the final reset. Code that depends
    // on both signals must not rely on one fixed order.
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"lost", "lost", "destroyed", "created",
                                                         "renderModeChanged 640", "reset"}));
    EXPECT_EQ(renderSystem.getRenderMode().width, 640u);
    // The render states must be there again for the new device.
    ASSERT_NE(renderSystem.getRenderStates(), nullptr);
}

TEST_F(RenderSystemTest, NewDeviceStartsClearedPresentedAndWithDefaultStates)
{
    RenderMode mode = windowedMode(1024, 768);
    // Shows the cursor in full screen and, with it, stops the framework from confining the cursor
    // to the window.
    mode.cursorVisibleInFullscreen = true;
    RenderSystem renderSystem(mode);
    const platform::gfx::Framework& framework = renderSystem.getFramework();
    EXPECT_FALSE(framework.hotkeysEnabled());
    EXPECT_TRUE(framework.showsCursorInFullscreen());
    EXPECT_FALSE(framework.clipsCursorInFullscreen());
    EXPECT_TRUE(renderSystem.getRenderMode().cursorVisibleInFullscreen);
    platform::gfx::Device* device = renderSystem.getDevice();
    ASSERT_NE(device, nullptr);
    // Creation itself clears and presents one frame, so the first thing shown is not leftover
    // memory. A depth of 1 is the far end, which lets later drawing pass the depth test.
    ASSERT_EQ(device->clears().size(), 1u);
    EXPECT_EQ(device->clears()[0].flags, platform::gfx::clear::TARGET | platform::gfx::clear::ZBUFFER);
    EXPECT_EQ(device->clears()[0].z, 1.0f);
    EXPECT_EQ(device->presentCount(), 1u);
    EXPECT_EQ(device->getViewport().width, 1024u);
    EXPECT_EQ(device->getRenderState(platform::gfx::RenderState::Lighting), 0u);
    EXPECT_EQ(renderSystem.getWindowHandle()->title(), L"Quarvel");
}

TEST_F(RenderSystemTest, ClearEmptiesExactlyTheNamedBuffers)
{
    namespace clear = platform::gfx::clear;
    struct Case {
        ClearBuffers buffers;
        std::uint32_t flags;
    };
    // Each buffer alone, two pairs and all three, so a flag that drags another along is noticed.
    const Case cases[] = {
        {ClearBuffers::Target, clear::TARGET},
        {ClearBuffers::Depth, clear::ZBUFFER},
        {ClearBuffers::Stencil, clear::STENCIL},
        {ClearBuffers::Target | ClearBuffers::Depth, clear::TARGET | clear::ZBUFFER},
        {ClearBuffers::Depth | ClearBuffers::Stencil, clear::ZBUFFER | clear::STENCIL},
        {ClearBuffers::Target | ClearBuffers::Depth | ClearBuffers::Stencil,
            clear::TARGET | clear::ZBUFFER | clear::STENCIL},
    };
    RenderSystem renderSystem(windowedMode(640, 480));
    platform::gfx::Device* device = renderSystem.getDevice();
    ASSERT_NE(device, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const std::size_t before = device->clears().size();
        renderSystem.clear(c.buffers);
        // Exactly one device clear for each call; combined buffers must not be split into several.
        ASSERT_EQ(device->clears().size(), before + 1);
        EXPECT_EQ(device->clears().back().flags, c.flags);
    }
}

TEST_F(RenderSystemTest, FailedCreationFallsBackTo800x600AndThenThrows)
{
    LogCapture log;
    // Breaks only the normal way of creating a device, which forces the fallback.
    HeadlessMachine::current().failCreateDeviceFromSettings = true;
    RenderMode fullscreen = windowedMode(1280, 1024);
    fullscreen.isFullscreen = true;
    {
        RenderSystem renderSystem(fullscreen);
        // The fallback replaces the requested 1280 by 1024 but keeps full screen.
        EXPECT_EQ(renderSystem.getRenderMode().width, 800u);
        EXPECT_EQ(renderSystem.getRenderMode().height, 600u);
        EXPECT_TRUE(renderSystem.getRenderMode().isFullscreen);
        EXPECT_TRUE(log.contains(util::LogLevel::Error, L"RenderSystem::setRenderMode() - DXUTCreateDeviceFromSettings FAILED"));
    }

    struct Case {
        const char* name;
        // A plain function pointer is enough, as none of the lambdas below captures anything.
        void (*breakMachine)(HeadlessMachine&);
        const char* message;
    };
    const Case cases[] = {
        {"init", [](HeadlessMachine& m) { m.failInit = true; }, "Could not initialize Direct3D rendering system!"},
        {"window", [](HeadlessMachine& m) { m.failCreateWindow = true; }, "Could not create Direct3D window!"},
        {"fallback", [](HeadlessMachine& m) { m.failCreateDevice = true; },
         "Could not create a valid Direct3D device!"},
        {"shader model 1", [](HeadlessMachine& m) { m.caps.pixelShaderVersion = platform::gfx::shaderVersion(1, 4); },
         "Could not create a valid Direct3D device!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the faults of the case before, so each message has a single cause. The fault
        // flags must be set after this and before the constructor runs.
        HeadlessMachine::reset();
        HeadlessMachine::current().failCreateDeviceFromSettings = true;
        c.breakMachine(HeadlessMachine::current());
        try {
            RenderSystem renderSystem(fullscreen);
            // Reached only when the constructor returns normally, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const RenderSystemException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_TRUE(log.contains(util::LogLevel::Error, L"RenderSystem::setRenderMode() - Fallback creation (DXUTCreateDevice) FAILED"));
}

TEST_F(RenderSystemTest, ModeRequestsAreReadBackFromTheDevice)
{
    LogCapture log;
    HeadlessMachine::current().failFindValidSettings = true; // only logged
    RenderMode mode = windowedMode(1024, 768);
    mode.title = L"";
    mode.multisampleLevel = 1;
    mode.vsyncEnabled = false;
    RenderSystem renderSystem(mode);
    EXPECT_TRUE(log.contains(util::LogLevel::Error, L"RenderSystem::setRenderMode() - DXUTFindValidDeviceSettings FAILED"));
    // An empty title gives the window a default one, while the mode keeps the empty title it was
    // given.
    EXPECT_EQ(renderSystem.getWindowHandle()->title(), L"Tamsic");
    EXPECT_EQ(renderSystem.getRenderMode().title, L"");
    EXPECT_EQ(renderSystem.getRenderMode().multisampleLevel, 0); // the non-maskable type reads as none
    // The device really uses type 1; only the mode read back reports it as 0.
    EXPECT_EQ(renderSystem.getPresentParameters().multisampleType, 1);
    EXPECT_FALSE(renderSystem.getRenderMode().vsyncEnabled);

    // The mode as it stands now changes nothing.
    SignalRecorder recorder(renderSystem);
    const std::uint32_t serial = renderSystem.getDevice()->serial();
    // Drops the messages from creation, so the trace line must come from the call below.
    log.clear();
    // Passes the mode as read back, with multisample level 0 where 1 was asked for, and this must
    // still count as no change.
    EXPECT_TRUE(renderSystem.setRenderMode(renderSystem.getRenderMode()));
    EXPECT_TRUE(log.contains(util::LogLevel::Trace, L"RenderSystem::setRenderMode() - no mode changes,ignoring call"));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(renderSystem.getDevice()->serial(), serial);

    // Even a request equal to the empty starting mode gets its window a device.
    HeadlessMachine::reset();
    // Without a first device this request must not be dismissed as unchanged. The size left unset
    // turns into a width of 640.
    RenderSystem empty{RenderMode{}};
    ASSERT_NE(empty.getDevice(), nullptr);
    EXPECT_EQ(empty.getRenderMode().width, 640u);
}

TEST_F(RenderSystemTest, OptionListsHoldEveryResolutionAndMultisampleAndDepthSurfacesTakeTheLastNotAbove)
{
    RenderSystem renderSystem(windowedMode(1024, 768));
    // The list starts with an entry to show that the call adds to it and does not list that
    // resolution twice.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resolutions{{1024, 768}};
    renderSystem.getDisplayResolutions(resolutions);
    EXPECT_EQ(resolutions, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                               {1024, 768}, {640, 480}, {800, 600}, {1280, 1024}, {1920, 1080}}));

    // Here the old content must vanish: this list is replaced, not extended.
    std::vector<std::int32_t> types{99};
    renderSystem.getMultisampleTypes(types);
    EXPECT_EQ(types, (std::vector<std::int32_t>{0, 2, 4, 8}));

    // The depth surface takes the last listed type not above the wanted one.
    const std::pair<std::int32_t, std::int32_t> picks[] = {{0, 0}, {1, 0}, {2, 2}, {3, 2}, {7, 4}, {16, 8}};
    // With 0, 2, 4 and 8 on offer, a wish for 3 gives 2, 7 gives 4 and 16 gives 8.
    for (const auto& [wanted, chosen] : picks) {
        SCOPED_TRACE("wanted " + std::to_string(wanted));
        const DepthSurface surface = renderSystem.createDepthSurface(512, 256, wanted);
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface.getSurface()->desc().multisampleType, chosen);
        EXPECT_EQ(surface.getSurface()->desc().format, platform::gfx::Format::D24S8);
    }
}

TEST_F(RenderSystemTest, WindowInputBecomesSignalsOnlyInTheForeground)
{
    RenderSystem renderSystem(windowedMode(1024, 768));
    std::vector<std::string> input;
    util::ConnectionList connections;
    connections.push_back(renderSystem.mouseMoved.connect(
        [&](int x, int y) { input.push_back("move " + std::to_string(x) + "," + std::to_string(y)); }));
    connections.push_back(renderSystem.mouseButtonDown.connect(
        [&](int b, int x, int y) { input.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y)); }));
    connections.push_back(renderSystem.mouseButtonUp.connect([&](int b, int, int) { input.push_back("up " + std::to_string(b)); }));
    connections.push_back(renderSystem.keyDown.connect([&](std::uint32_t k) { input.push_back("keyDown " + std::to_string(k)); }));
    connections.push_back(renderSystem.keyUp.connect([&](std::uint32_t k) { input.push_back("keyUp " + std::to_string(k)); }));
    connections.push_back(renderSystem.charTyped.connect([&](std::uint32_t c) { input.push_back("char " + std::to_string(c)); }));

    platform::gfx::Window& window = *renderSystem.getWindowHandle();
    // 40000 is more than a signed 16-bit number holds, so a coordinate cut to that size would come
    // out negative.
    window.injectMouseMove(40000, 3);
    window.injectMouseButton(1, platform::gfx::Window::Press::Down, 10, 20);
    window.injectMouseButton(1, platform::gfx::Window::Press::Up, 10, 20);
    window.injectKeyDown(platform::gfx::key::ESCAPE);
    // A second press without a release, as a held key produces, is passed on as another keyDown.
    window.injectKeyDown(platform::gfx::key::ESCAPE);
    window.injectKeyUp(platform::gfx::key::ESCAPE);
    window.injectCharacter('q');
    renderSystem.pumpMessages();
    EXPECT_EQ(input, (std::vector<std::string>{"move 40000,3", "down 1 10,20", "up 1", "keyDown 27", "keyDown 27",
                                               "keyUp 27", "char 113"}));
    EXPECT_TRUE(renderSystem.present()); // the escape key does not quit

    input.clear();
    // In the background, input is dropped and rendering stops as well.
    window.setForeground(false);
    window.injectMouseMove(1, 1);
    window.injectKeyDown(platform::gfx::key::UP);
    renderSystem.pumpMessages();
    EXPECT_TRUE(input.empty());
    EXPECT_FALSE(renderSystem.canRender());
}

TEST_F(RenderSystemTest, SetCursorIsHandledInsideTheWindowAndInFullScreen)
{
    RenderSystem renderSystem(windowedMode(1024, 768));
    platform::gfx::Window& window = *renderSystem.getWindowHandle();
    window.setForeground(false); // handled regardless of focus
    const platform::gfx::WindowMessage setCursor{platform::gfx::MessageType::SetCursor, 0, 0};

    // One pixel beyond the right edge of the 1024 wide window, so the message is left unhandled.
    window.setCursorPosition(1025, 10);
    window.dispatchMessage(setCursor);
    EXPECT_FALSE(window.isCursorImageCleared());

    window.setCursorPosition(1024, 768); // the right and bottom edges count as inside
    // A result of 1 tells the window system that the message was handled, which keeps it from
    // setting a cursor of its own.
    EXPECT_EQ(window.dispatchMessage(setCursor), 1);
    EXPECT_TRUE(window.isCursorImageCleared());
    EXPECT_TRUE(renderSystem.getDevice()->isCursorShown());

    RenderMode fullscreen = windowedMode(1024, 768);
    fullscreen.isFullscreen = true;
    // The window reference taken above is used again afterwards, so the window has to survive the
    // change of mode.
    ASSERT_TRUE(renderSystem.setRenderMode(fullscreen));
    EXPECT_EQ(window.dispatchMessage(setCursor), 1);
    EXPECT_FALSE(renderSystem.getDevice()->isCursorShown());
}

TEST_F(RenderSystemTest, ClosingTheWindowStopsPresenting)
{
    LogCapture log;
    RenderSystem renderSystem(windowedMode(640, 480));
    // Taken before the close, so that the comparison at the end proves no further frame went out.
    const std::uint32_t presents = renderSystem.getDevice()->presentCount();
    renderSystem.getWindowHandle()->injectClose();
    // The close request is noticed only when messages are pumped; from then on present returns
    // false, which ends a caller's frame loop.
    renderSystem.pumpMessages();
    EXPECT_TRUE(log.contains(util::LogLevel::Debug, L"Received WM_QUIT"));
    EXPECT_FALSE(renderSystem.present());
    EXPECT_EQ(renderSystem.getDevice()->presentCount(), presents);
}

TEST_F(RenderSystemTest, GlDebugOutputAskedForHeadlessIsOneWarning)
{
    RenderSystem renderSystem(windowedMode(640, 480));
    // Starts after the render system is built, so that messages from its creation do not count.
    LogCapture log;
    renderSystem.setDebugOutput(platform::gfx::DebugOutput::Off);
    EXPECT_TRUE(log.empty());
    renderSystem.setDebugOutput(platform::gfx::DebugOutput::On);
    EXPECT_EQ(log.count(util::LogLevel::Warning, L"GL debug output was asked for, but the drawing side offers none"), 1u);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(RenderSystemTest, RenderTargetsSwitchAndReturnToTheBackBuffer)
{
    RenderSystem renderSystem(windowedMode(640, 480));
    platform::gfx::Device& device = *renderSystem.getDevice();
    std::shared_ptr<platform::gfx::Surface> backBuffer;
    std::shared_ptr<platform::gfx::Surface> depth;
    // Remembers the device's own surfaces, which must be back in place at the end.
    device.getRenderTarget(0, backBuffer);
    device.getDepthStencilSurface(depth);

    const std::shared_ptr<Texture2D> target = renderSystem.createRenderTargetTexture(256, 256);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getWidth(), 256u);
    const DepthSurface ownDepth = renderSystem.createDepthSurface(256, 256, 0);
    ASSERT_TRUE(ownDepth);
    renderSystem.setRenderTarget(target.get());
    // Set after the render target and equal to it in size, 256 by 256, with the same multisample
    // setting.
    renderSystem.setDepthSurface(ownDepth);
    EXPECT_EQ(renderSystem.getDepthSurface().getSurface(), ownDepth.getSurface());
    std::shared_ptr<platform::gfx::Surface> current;
    device.getRenderTarget(0, current);
    EXPECT_NE(current, backBuffer);

    // Null stands for the back buffer and also brings back the original depth surface, with no
    // separate call for it.
    renderSystem.setRenderTarget(nullptr);
    device.getRenderTarget(0, current);
    EXPECT_EQ(current, backBuffer);
    device.getDepthStencilSurface(current);
    EXPECT_EQ(current, depth);
}

TEST_F(RenderSystemTest, FactoriesReportDeviceErrorsWithTheirText)
{
    const std::pair<platform::gfx::Result, const char*> texts[] = {
        {platform::gfx::Result::OutOfMemory, "Out of memory."},
        {platform::gfx::Result::OutOfVideoMemory, "Out of video memory."},
        {platform::gfx::Result::NotAvailable, "The requested technique is not available."},
        {platform::gfx::Result::InvalidCall, "Invalid call."},
        {platform::gfx::Result::InvalidData, "Invalid data."},
        {platform::gfx::Result::DeviceLost, "Unknown error."},
    };
    for (const auto& [result, text] : texts)
        EXPECT_EQ(deviceErrorText(result), text);

    LogCapture log;
    RenderSystem renderSystem(windowedMode(640, 480));
    // Affects one creation only, so the failures further down have causes of their own.
    renderSystem.getDevice()->failNextCreation(platform::gfx::Result::OutOfVideoMemory);
    EXPECT_EQ(renderSystem.createVertexBuffer(4, 12, 0), nullptr);
    EXPECT_TRUE(log.contains(util::LogLevel::Error, L"Could not create vertex buffer:Out of video memory."));
    // 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits. The size must be checked before it
    // is multiplied in that type.
    EXPECT_EQ(renderSystem.createVertexBuffer(0x10000, 0x10000, 0), nullptr); // more bytes than a buffer holds
    EXPECT_EQ(renderSystem.createTexture2D(nullptr, 0), nullptr);
    EXPECT_TRUE(log.contains(util::LogLevel::Error, L"Could not create 2D texture:Invalid call."));
    const std::vector<std::uint8_t> notAnEffect = bytesOf("float4 colour;");
    EXPECT_EQ(renderSystem.createShader(notAnEffect.data(), notAnEffect.size()), nullptr);
    EXPECT_TRUE(log.contains(util::LogLevel::Error, L"Could not create shader effect: effect: no technique found"));

    // Flag 2 makes a dynamic buffer in the default pool; flag 4 adds point usage.
    const std::shared_ptr<VertexBuffer> dynamic = renderSystem.createVertexBuffer(4, 44, 2 | 4);
    const std::shared_ptr<VertexBuffer> managed = renderSystem.createVertexBuffer(4, 44, 1);
    ASSERT_TRUE(dynamic && managed);
    using namespace platform::gfx::usage;
    // Every buffer here is write-only; flag 1 on the second one adds no further usage and leaves
    // it in the managed pool.
    EXPECT_EQ(dynamic->getBuffer()->usage(), WRITE_ONLY | DYNAMIC | POINTS);
    EXPECT_EQ(dynamic->getBuffer()->pool(), platform::gfx::Pool::Default);
    EXPECT_EQ(managed->getBuffer()->usage(), WRITE_ONLY);
    EXPECT_EQ(managed->getBuffer()->pool(), platform::gfx::Pool::Managed);
    // 4 vertices of 44 bytes each.
    EXPECT_EQ(managed->getBuffer()->length(), 176u);
}

} // namespace
} // namespace tamsic::graphics::test
