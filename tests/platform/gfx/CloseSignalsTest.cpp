/*
 * Raises real signals in the test process to check that the first one becomes a single Close
 * message from the window's pump, while both signals return to their default action.
 */
#include "platform/gfx/CloseSignals.h"
#include "platform/gfx/Window.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace platform::gfx;

namespace {

// Passing null as the new action makes sigaction only report the current one, so asking changes
// nothing.
void (*currentHandler(int signalNumber))(int)
{
    struct sigaction action {};
    sigaction(signalNumber, nullptr, &action);
    return action.sa_handler;
}

TEST(CloseSignalsTest, TheFirstSignalClosesTheWindowAtTheNextPumpAndArmsTheDefaultForTheSecond)
{
    Window window(L"test");
    installCloseSignalHandlers();
    const auto installed = currentHandler(SIGTERM);
    EXPECT_NE(installed, SIG_DFL);
    EXPECT_EQ(currentHandler(SIGINT), installed);

    ASSERT_EQ(std::raise(SIGTERM), 0);
    // A second signal of either kind would end the program at once.
    EXPECT_EQ(currentHandler(SIGTERM), SIG_DFL);
    EXPECT_EQ(currentHandler(SIGINT), SIG_DFL);

    WindowMessage message;
    ASSERT_TRUE(window.peekMessage(message, platform::gfx::Window::Peek::Remove));
    EXPECT_EQ(message.type, MessageType::Close);
    EXPECT_FALSE(window.peekMessage(message, platform::gfx::Window::Peek::Remove));
    EXPECT_FALSE(takeCloseRequest());

    // The first signal put the defaults back, so without installing again SIGINT would end the
    // test process.
    installCloseSignalHandlers();
    ASSERT_EQ(std::raise(SIGINT), 0);
    // Taking the request consumes it, which leaves the pump nothing to report.
    EXPECT_TRUE(takeCloseRequest());
    EXPECT_FALSE(window.peekMessage(message, platform::gfx::Window::Peek::Remove));
}

} // namespace
