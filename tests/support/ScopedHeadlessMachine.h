#pragma once

#include "platform/gfx/HeadlessMachine.h"

namespace testsupport {

// The headless framework's machine (display modes, device caps, failing steps) for as long as it
// lives: it starts as the default one, a test changes it through the guard, and the default comes back
// when the guard goes.
class ScopedHeadlessMachine {
public:
    ScopedHeadlessMachine() { platform::gfx::HeadlessMachine::reset(); }
    ~ScopedHeadlessMachine() { platform::gfx::HeadlessMachine::reset(); }
    ScopedHeadlessMachine(const ScopedHeadlessMachine&) = delete;
    ScopedHeadlessMachine& operator=(const ScopedHeadlessMachine&) = delete;

    // The default machine again, for the rest of a test that broke it on purpose.
    void reset() const { platform::gfx::HeadlessMachine::reset(); }

    platform::gfx::HeadlessMachine& operator*() const { return platform::gfx::HeadlessMachine::current(); }
    platform::gfx::HeadlessMachine* operator->() const { return &platform::gfx::HeadlessMachine::current(); }
};

} // namespace testsupport
