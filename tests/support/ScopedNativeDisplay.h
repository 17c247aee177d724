#pragma once

#include "platform/gfx/NativeDisplay.h"

#include <memory>
#include <utility>

namespace testsupport {

// A display installed as the framework's for as long as the guard lives; the framework is headless
// again when it goes, however the test ends, so no later test finds a display left behind.
class ScopedNativeDisplay {
public:
    explicit ScopedNativeDisplay(std::shared_ptr<platform::gfx::NativeDisplay> display)
    {
        platform::gfx::NativeDisplay::install(std::move(display));
    }
    ~ScopedNativeDisplay() { platform::gfx::NativeDisplay::install(nullptr); }
    ScopedNativeDisplay(const ScopedNativeDisplay&) = delete;
    ScopedNativeDisplay& operator=(const ScopedNativeDisplay&) = delete;
};

} // namespace testsupport
