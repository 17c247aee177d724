#pragma once

#include "platform/gfx/Resource.h"

namespace platform::gfx {

// A render target, depth-stencil or texture level: only its description exists headless.
class Surface : public Resource {
public:
    Surface(std::uint32_t deviceSerial, const SurfaceDesc& desc) : Resource(deviceSerial, desc.pool), m_desc(desc) {}

    const SurfaceDesc& desc() const { return m_desc; }

private:
    SurfaceDesc m_desc;
};

} // namespace platform::gfx
