/*
 * Runs a Framework on a headless machine and checks what it reports back through its callbacks.
 * The fixture registers recorders, initialises the framework and opens a window; a test then
 * creates the device it needs and compares the recorded events, emptying the list as it goes.
 * Window input and size changes are queued first and take effect when the queue is pumped, while a
 * lost device is dealt with inside the render call. Switches on the framework and on the headless
 * machine make chosen steps fail.
 */
#include "support/ScopedHeadlessMachine.h"

#include "platform/gfx/Device.h"
#include "platform/gfx/Framework.h"
#include "platform/gfx/HeadlessMachine.h"
#include "platform/gfx/Keys.h"
#include "platform/gfx/Window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::gfx {
namespace {

// A framework with every callback recording its name.
class FrameworkTest : public ::testing::Test {
protected:
    // Stops at the window: no device exists yet and no device event is recorded, so each test
    // picks its own settings. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        m_framework.setDeviceCreatedCallback([this](Device&, const SurfaceDesc&) {
            m_events.push_back("created");
            return Result::Ok;
        });
        m_framework.setDeviceResetCallback([this](Device&, const SurfaceDesc& backBuffer) {
            // The width goes into the event so that a test can tell which mode the reset was for,
            // as in "reset 1024".
            m_events.push_back("reset " + std::to_string(backBuffer.width));
            return Result::Ok;
        });
        m_framework.setDeviceLostCallback([this] { m_events.push_back("lost"); });
        m_framework.setDeviceDestroyedCallback([this] { m_events.push_back("destroyed"); });
        m_framework.setMessageCallback([this](const WindowMessage& message, bool&) {
            m_messages.push_back(message);
            return std::int64_t{0};
        });
        ASSERT_EQ(init(m_framework), Result::Ok);
        ASSERT_EQ(m_framework.createWindow(L"test", 0, 0), Result::Ok);
    }

    // Init and device settings with the choices the render system makes.
    static Result init(Framework& framework)
    {
        return framework.init(Framework::CommandLine::Ignore, Framework::MessageBoxes::Hide,
                              Framework::Threading::MainThreadOnly);
    }

    // Serves both for the first device and for a mode change: the first call gives "created" and
    // "reset", a later one "lost" and "reset".
    Result apply(const DeviceSettings& settings)
    {
        return m_framework.createDeviceFromSettings(settings, Framework::Input::Reset,
                                                    Framework::WindowClip::SingleAdapter);
    }

    static DeviceSettings windowed(std::uint32_t width, std::uint32_t height)
    {
        DeviceSettings settings;
        settings.presentParameters.windowed = true;
        settings.presentParameters.backBufferWidth = width;
        settings.presentParameters.backBufferHeight = height;
        settings.presentParameters.enableAutoDepthStencil = true;
        settings.presentParameters.autoDepthStencilFormat = Format::D24S8;
        return settings;
    }

    // Hands over the events and leaves the list empty, so a comparison covers what happened since
    // the last call. Tests also call it and drop the result to get rid of the creation events.
    std::vector<std::string> takeEvents() { return std::exchange(m_events, {}); }

    // Drains the window queue the way a message pump does; true when a quit message came.
    bool pump()
    {
        bool quit = false;
        WindowMessage message;
        // Runs until the queue is empty, so messages queued while another is dispatched are
        // handled in the same call. A Quit does not end the loop; it is remembered and dispatched
        // like the rest.
        while (m_framework.getWindow()->peekMessage(message, platform::gfx::Window::Peek::Remove)) {
            quit = quit || message.type == MessageType::Quit;
            m_framework.getWindow()->dispatchMessage(message);
        }
        return quit;
    }

    // Declared ahead of m_framework, so it is constructed before the framework and destroyed after
    // it.
    testsupport::ScopedHeadlessMachine m_headless;
    Framework m_framework;
    std::vector<std::string> m_events;
    std::vector<WindowMessage> m_messages;
};

TEST_F(FrameworkTest, DeviceEventsComeInTheFrameworkOrder)
{
    ASSERT_EQ(apply(windowed(1024, 768)), Result::Ok);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"created", "reset 1024"}));
    // Creating a windowed device also brings the window's client area to the size of the back
    // buffer.
    EXPECT_EQ(m_framework.getWindow()->clientWidth(), 1024u);

    // A new mode on the same device is a reset, not a new device.
    const std::uint32_t serial = m_framework.getDevice()->serial();
    ASSERT_EQ(apply(windowed(800, 600)), Result::Ok);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"lost", "reset 800"}));
    EXPECT_EQ(m_framework.getDevice()->serial(), serial);

    // Takes the full way down and up although the settings are unchanged: the mode stays at 800,
    // but the new serial shows that this is another device.
    ASSERT_EQ(m_framework.recreateDevice(), Result::Ok);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"lost", "destroyed", "created", "reset 800"}));
    EXPECT_NE(m_framework.getDevice()->serial(), serial);

    m_framework.shutdown(0);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"lost", "destroyed"}));
    EXPECT_EQ(m_framework.getDevice(), nullptr);
}

TEST_F(FrameworkTest, AResizedWindowGoesThroughTheResetPathToABackBufferOfItsSize)
{
    ASSERT_EQ(apply(windowed(640, 480)), Result::Ok);
    takeEvents();
    const std::uint32_t serial = m_framework.getDevice()->serial();
    // Posting only queues the message; the reset happens while pump() dispatches it.
    m_framework.getWindow()->postMessage(WindowMessage{MessageType::Size, 1000, 700});
    pump();
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"lost", "reset 1000"}));
    EXPECT_EQ(m_framework.getDevice()->serial(), serial);
    EXPECT_EQ(m_framework.getBackBufferSurfaceDesc().height, 700u);

    // The same size again, a size of 0 (minimised) or a full-screen device: nothing to do.
    m_framework.getWindow()->postMessage(WindowMessage{MessageType::Size, 1000, 700});
    // Both messages go through one pump, so the single empty list below answers for the repeated
    // size and for the size of 0.
    m_framework.getWindow()->postMessage(WindowMessage{MessageType::Size, 0, 0});
    pump();
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(FrameworkTest, LostDeviceIsResetOnlyOnceItCanBe)
{
    ASSERT_EQ(apply(windowed(640, 480)), Result::Ok);
    takeEvents();
    // The reference can be kept through the test because the device is reset, not replaced. After
    // a recreation it would have to be fetched again.
    Device& device = *m_framework.getDevice();

    m_framework.loseDevice();
    EXPECT_EQ(device.testCooperativeLevel(), Result::DeviceLost);
    m_framework.render3DEnvironment(); // present fails: the loss is noticed
    m_framework.render3DEnvironment(); // still lost: waits
    // The lost callback does not come when the loss is noticed. It is held back until the device
    // can be reset and then comes right before the reset callback.
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(device.presentCount(), 0u);

    m_framework.restoreDevice();
    EXPECT_EQ(device.testCooperativeLevel(), Result::DeviceNotReset);
    m_framework.render3DEnvironment();
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"lost", "reset 640"}));
    EXPECT_EQ(device.testCooperativeLevel(), Result::Ok);
    // The render call that resets the device goes on to present, so the count moves from 0 to 1
    // within that one call.
    EXPECT_EQ(device.presentCount(), 1u);
}

TEST_F(FrameworkTest, FailedResetRecreatesTheDevice)
{
    ASSERT_EQ(apply(windowed(640, 480)), Result::Ok);
    takeEvents();
    m_framework.loseDevice();
    m_framework.render3DEnvironment();
    m_framework.restoreDevice();
    // Has to be set before the render call that attempts the reset. When that attempt fails the
    // framework destroys the device and creates a new one, and "lost" is reported once, not again
    // for the teardown.
    m_framework.failNextReset();
    m_framework.render3DEnvironment();
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"lost", "destroyed", "created", "reset 640"}));
    EXPECT_EQ(m_framework.getDevice()->testCooperativeLevel(), Result::Ok);
}

TEST_F(FrameworkTest, ValidSettingsSnapFullScreenToADisplayModeAndMultisampleToTheList)
{
    DeviceSettings settings = windowed(1000, 700);
    settings.presentParameters.windowed = false;
    settings.presentParameters.multisampleType = 3;
    MatchOptions match;
    match.windowed = MatchType::ClosestToInput;
    match.resolution = MatchType::ClosestToInput;
    match.multisample = MatchType::ClosestToInput;
    ASSERT_EQ(m_framework.findValidDeviceSettings(settings, match), Result::Ok);
    // The request of 1000x700 is moved to the mode 1024x768, and multisample type 3 becomes 2.
    EXPECT_EQ(settings.presentParameters.backBufferWidth, 1024u);
    EXPECT_EQ(settings.presentParameters.backBufferHeight, 768u);
    EXPECT_EQ(settings.presentParameters.multisampleType, 2);

    // Lowered after init and still seen by the next search. The callback asks for 2.0 and the
    // machine now offers 1.4, so even the settings found valid a moment ago are refused, by the
    // search and by device creation alike.
    HeadlessMachine::current().caps.pixelShaderVersion = shaderVersion(1, 4);
    m_framework.setDeviceAcceptableCallback([](const DeviceCaps& caps, Format, Format, bool) {
        return caps.pixelShaderVersion >= shaderVersion(2, 0);
    });
    EXPECT_EQ(m_framework.findValidDeviceSettings(settings, match), Result::NotAvailable);
    EXPECT_EQ(apply(settings), Result::NotAvailable);
}

TEST_F(FrameworkTest, InjectedInputArrivesPackedLikeWindowMessages)
{
    Window& window = *m_framework.getWindow();
    window.injectMouseMove(1279, 1023);
    window.injectMouseButton(2, Window::Press::Down, 5, 6);
    window.injectKeyDown(key::LEFT);
    // A second press without a release between them counts as a repeat, which is what sets
    // KEY_REPEAT_BIT on the second message alone.
    window.injectKeyDown(key::LEFT);
    window.injectKeyUp(key::LEFT);
    // U+1F600 does not fit in one UTF-16 unit and arrives as two messages, 0xD83D and 0xDE00, so
    // this text makes three messages with the 'a'.
    window.injectText(L"a\U0001F600");
    window.injectMouseButton(3, Window::Press::Down, 0, 0); // no such button: nothing
    EXPECT_FALSE(pump());

    // One move, one button, two key presses, one release and three text units make 8; button 3
    // adds none.
    ASSERT_EQ(m_messages.size(), 8u);
    EXPECT_EQ(m_messages[0].type, MessageType::MouseMove);
    EXPECT_EQ(positionX(m_messages[0].lParam), 1279u);
    EXPECT_EQ(positionY(m_messages[0].lParam), 1023u);
    EXPECT_EQ(m_messages[1].type, MessageType::MiddleButtonDown);
    EXPECT_EQ(m_messages[2].wParam, key::LEFT);
    EXPECT_EQ(m_messages[2].lParam & KEY_REPEAT_BIT, 0);
    EXPECT_NE(m_messages[3].lParam & KEY_REPEAT_BIT, 0);
    EXPECT_EQ(m_messages[4].type, MessageType::KeyUp);
    EXPECT_EQ(m_messages[5].wParam, std::uint64_t{'a'});
    EXPECT_EQ(m_messages[6].wParam, 0xD83Du);
    EXPECT_EQ(m_messages[7].wParam, 0xDE00u);
}

TEST_F(FrameworkTest, ClosingTheWindowPostsQuitInTheSamePump)
{
    m_framework.getWindow()->injectClose();
    EXPECT_TRUE(pump());
    // The window object is still handed out after its window is destroyed, so its state can be
    // asked for here.
    EXPECT_TRUE(m_framework.getWindow()->isDestroyed());
    EXPECT_FALSE(m_framework.isActive());
}

TEST_F(FrameworkTest, EscapeClosesTheWindowOnlyWhileItsHotkeyIsOn)
{
    struct Case {
        const char* what;
        // Empty means that setHotkeyHandling is not called and the framework keeps its default.
        std::optional<Hotkeys> hotkeys;
        bool closes;
    };
    const Case cases[] = {
        {"the framework's default", std::nullopt, true},
        {"escape alone", Hotkeys::EscapeQuits, true},
        {"none", Hotkeys::None, false},
        {"the other two", Hotkeys::AltEnterTogglesFullscreen | Hotkeys::PauseTogglesTime, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs its own framework, since a row may close the window. The fixture's pump()
        // drains the fixture's window, hence the separate loop below.
        Framework framework;
        ASSERT_EQ(init(framework), Result::Ok);
        ASSERT_EQ(framework.createWindow(L"keys", 0, 0), Result::Ok);
        if (c.hotkeys)
            framework.setHotkeyHandling(*c.hotkeys);
        // An empty optional compares unequal to None, so the default row expects true. The last
        // row expects true as well, although Escape is off there.
        EXPECT_EQ(framework.hotkeysEnabled(), c.hotkeys != Hotkeys::None);
        Window& window = *framework.getWindow();
        window.injectKeyDown(key::ESCAPE);
        WindowMessage message;
        while (window.peekMessage(message, Window::Peek::Remove))
            window.dispatchMessage(message);
        EXPECT_EQ(window.isDestroyed(), c.closes);
    }
}

TEST_F(FrameworkTest, ConfiguredFailuresStopEachStep)
{
    HeadlessMachine::current().failCreateDeviceFromSettings = true;
    EXPECT_NE(apply(windowed(640, 480)), Result::Ok);
    // The switch set above is still on, yet this call succeeds: it blocks creation from settings
    // and not this way of creating a device.
    EXPECT_EQ(m_framework.createDevice(Framework::Windowing::Windowed, 800, 600), Result::Ok);
    EXPECT_EQ(m_framework.getBackBufferSurfaceDesc().width, 800u);

    // The fixture's framework is already initialised, so this affects the new one, whose
    // createWindow must then fail too.
    HeadlessMachine::current().failInit = true;
    Framework other;
    EXPECT_NE(init(other), Result::Ok);
    EXPECT_NE(other.createWindow(L"x", 0, 0), Result::Ok);
}

} // namespace
} // namespace platform::gfx
