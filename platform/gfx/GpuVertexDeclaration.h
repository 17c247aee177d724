#pragma once

#include "platform/gfx/Resource.h"

#include <vector>

namespace platform::gfx {

// The vertex layout a device was given, without its end marker.
class GpuVertexDeclaration : public Resource {
public:
    GpuVertexDeclaration(std::uint32_t deviceSerial, std::vector<VertexElementDesc> elements)
        : Resource(deviceSerial, Pool::Managed), m_elements(std::move(elements))
    {
    }

    const std::vector<VertexElementDesc>& elements() const { return m_elements; }

private:
    std::vector<VertexElementDesc> m_elements;
};

} // namespace platform::gfx
