#include "platform/gfx/CloseSignals.h"

#include <atomic>
#include <csignal>

namespace platform::gfx {

namespace {

std::atomic<bool> g_closeRequested{false};

static_assert(std::atomic<bool>::is_always_lock_free, "the handler may only touch lock-free state");

void onCloseSignal(int /*signalNumber: both signals close alike*/)
{
    // The next signal of either kind takes the system's default action: the program ends at once.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    g_closeRequested.store(true);
}

} // namespace

void installCloseSignalHandlers()
{
    struct sigaction action {};
    action.sa_handler = onCloseSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool takeCloseRequest() { return g_closeRequested.exchange(false); }

} // namespace platform::gfx
