/*
 * Groups the bindings and fixed states into one copyable value; a copy shares the bound buffers
 * and declaration through their pointers, while the states and rectangles are duplicated.
 */
#pragma once

#include "platform/gfx/Types.h"

#include <cstdint>
#include <map>
#include <memory>

namespace platform::gfx {

class GpuBuffer;
class GpuVertexDeclaration;

// Everything a state block captures and applies again.
struct DeviceState {
    std::map<RenderState, std::uint32_t> renderStates;
    std::shared_ptr<GpuBuffer> streamSource;
    std::uint32_t streamOffset = 0;
    std::uint32_t streamStride = 0;
    std::shared_ptr<GpuBuffer> indices;
    std::shared_ptr<GpuVertexDeclaration> vertexDeclaration;
    Rect scissorRect;
    Viewport viewport;
};

} // namespace platform::gfx
