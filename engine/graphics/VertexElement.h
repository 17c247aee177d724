#pragma once

#include "platform/gfx/Types.h"

#include <cstdint>
#include <vector>

namespace tamsic::graphics {

// One element of an engine vertex. Kinds: 0 position (3 floats), 1 position (2 floats), 2 normal,
// 3 texture coordinate (2 floats), 4 colour (4 floats), 5 point size, 6 blend weights, 7 blend
// indices (4 floats each); any other kind takes no room.
struct VertexElement {
    std::uint32_t kind = 0;
    std::uint8_t usageIndex = 0;
};

// Size in bytes of one element of the kind.
std::uint32_t vertexElementSize(std::uint32_t kind);

// Bytes of one vertex made of the elements.
std::uint32_t vertexStride(const std::vector<VertexElement>& elements);

// The device's element list: packed in order on stream 0, closed by the end marker.
std::vector<platform::gfx::VertexElementDesc> buildVertexElements(const std::vector<VertexElement>& elements);

} // namespace tamsic::graphics
