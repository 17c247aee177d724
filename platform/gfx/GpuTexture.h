#pragma once

#include "platform/gfx/Resource.h"

#include <cstdint>
#include <memory>

namespace platform::gfx {

class Surface;

// A 2-D or cube texture: size, format and mip levels; pixels are not kept headless.
class GpuTexture : public Resource {
public:
    enum class Kind { Texture2D, Cube };

    GpuTexture(std::uint32_t deviceSerial, Kind kind, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
               std::uint32_t usage, Format format, Pool pool);

    Kind kind() const { return m_kind; }
    std::uint32_t levelCount() const { return m_levels; }
    std::uint32_t usage() const { return m_usage; }
    Format format() const { return m_format; }

    // Level sizes halve down to 1; a level past the chain is an invalid call.
    Result getLevelDesc(std::uint32_t level, SurfaceDesc& desc) const;
    // The surface of a level, the same object on every call.
    Result getSurfaceLevel(std::uint32_t level, std::shared_ptr<Surface>& surface);

    // Full mip chain length for a size.
    static std::uint32_t fullChainLength(std::uint32_t width, std::uint32_t height);

private:
    Kind m_kind;
    std::uint32_t m_width;
    std::uint32_t m_height;
    std::uint32_t m_levels;
    std::uint32_t m_usage;
    Format m_format;
    std::shared_ptr<Surface> m_topSurface;
};

} // namespace platform::gfx
