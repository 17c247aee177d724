#pragma once

#include "platform/gfx/Types.h"

#include <cstdint>
#include <string>

namespace platform::gl {

// The window a GL backend presents into, its context current on the calling thread.
class GlWindow {
public:
    GlWindow() = default;
    virtual ~GlWindow() = default;
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // Size, full screen and vertical sync of the parameters; false with the reason in problem.
    virtual bool applyMode(const gfx::PresentParameters& parameters, std::string& problem) = 0;
    virtual void swap() = 0;
    virtual void drawableSize(std::uint32_t& width, std::uint32_t& height) const = 0;
};

} // namespace platform::gl
