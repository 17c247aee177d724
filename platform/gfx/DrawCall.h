#pragma once

#include "platform/gfx/Types.h"

#include <cstdint>
#include <memory>

namespace platform::gfx {

class ShaderEffect;
class GpuBuffer;
class GpuTexture;
class GpuVertexDeclaration;
class Surface;

// One recorded draw, with what was bound when it was made.
struct DrawCall {
    enum class Kind { Primitive, IndexedPrimitive, Sprite };

    Kind kind = Kind::Primitive;
    PrimitiveType type = PrimitiveType::PointList;
    std::uint32_t primitiveCount = 0;
    std::uint32_t vertexCount = 0;
    std::shared_ptr<GpuBuffer> vertexBuffer;
    std::uint32_t stride = 0;
    std::shared_ptr<GpuBuffer> indexBuffer;
    std::shared_ptr<GpuVertexDeclaration> vertexDeclaration;
    std::shared_ptr<Surface> renderTarget;
    std::shared_ptr<const ShaderEffect> effect; // the effect whose pass was open, if any
    std::uint32_t pass = 0;
    std::shared_ptr<GpuTexture> texture; // sprites
    Matrix transform;                    // sprites
};

// One recorded clear.
struct ClearCall {
    std::uint32_t flags = 0;
    std::uint32_t color = 0;
    float z = 0.0f;
    std::uint32_t stencil = 0;
    std::shared_ptr<Surface> renderTarget;
};

} // namespace platform::gfx
