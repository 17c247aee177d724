/*
 * Describes a texture by its size, format and mip levels, and derives each level's description on
 * demand. getSurfaceLevel builds on getLevelDesc, so both refuse the same levels.
 */
#include "platform/gfx/GpuTexture.h"

#include "platform/gfx/Surface.h"

#include <algorithm>

namespace platform::gfx {

GpuTexture::GpuTexture(std::uint32_t deviceSerial, Kind kind, std::uint32_t width, std::uint32_t height,
                       std::uint32_t levels, std::uint32_t usage, Format format, Pool pool)
    : Resource(deviceSerial, pool),
      m_kind(kind),
      m_width(width),
      m_height(height),
      m_levels(levels == 0 ? fullChainLength(width, height) : levels),
      m_usage(usage),
      m_format(format)
{
}

// Counts the halvings of the longer side down to 1: 640 x 480 passes 320, 160, 80, 40, 20, 10, 5
// and 2, which makes 10 levels. A size of 0 gives 1.
std::uint32_t GpuTexture::fullChainLength(std::uint32_t width, std::uint32_t height)
{
    std::uint32_t levels = 1;
    for (std::uint32_t size = std::max(width, height); size > 1; size /= 2)
        ++levels;
    return levels;
}

Result GpuTexture::getLevelDesc(std::uint32_t level, SurfaceDesc& desc) const
{
    if (level >= m_levels)
        return Result::InvalidCall;
    desc.format = m_format;
    desc.usage = m_usage;
    desc.pool = pool();
    desc.multisampleType = 0;
    // The shorter side reaches 0 first, so both are held at 1: level 7 of 256 x 64 is 2 x 1.
    desc.width = std::max<std::uint32_t>(1, m_width >> level);
    desc.height = std::max<std::uint32_t>(1, m_height >> level);
    return Result::Ok;
}

Result GpuTexture::getSurfaceLevel(std::uint32_t level, std::shared_ptr<Surface>& surface)
{
    SurfaceDesc desc;
    const Result result = getLevelDesc(level, desc);
    if (failed(result))
        return result;
    if (level != 0) {
        surface = std::make_shared<Surface>(deviceSerial(), desc);
        return Result::Ok;
    }
    // The top surface is made on first use and takes the backend object the texture has at that
    // moment; a later change of it is not passed on here.
    if (!m_topSurface) {
        m_topSurface = std::make_shared<Surface>(deviceSerial(), desc);
        m_topSurface->setBackendObject(backendObject());
    }
    surface = m_topSurface;
    return Result::Ok;
}

} // namespace platform::gfx
