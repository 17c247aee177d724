/*
 * Holds one device texture and follows the device: the destroyed signal empties the handle and the
 * created signal fills it from the named file. Lost and reset are not connected, so the handle
 * stays through them. Sizes are asked of the handle on each call, so they can change with a
 * reload.
 */
#include "engine/graphics/Texture2D.h"

#include "engine/core/FileAccess.h"
#include "engine/core/Log.h"
#include "engine/graphics/RenderSystem.h"
#include "platform/gfx/GpuTexture.h"

namespace tamsic::graphics {

using util::LogLevel;

Texture2D::Texture2D(RenderSystem& renderSystem, std::shared_ptr<platform::gfx::GpuTexture> texture)
    : m_renderSystem(&renderSystem), m_texture(std::move(texture))
{
    m_connections.push_back(renderSystem.deviceCreated.connect(this, &Texture2D::onDeviceCreated));
    m_connections.push_back(renderSystem.deviceDestroyed.connect(this, &Texture2D::unload));
}

Texture2D::~Texture2D() = default;

std::uint32_t Texture2D::getWidth() const
{
    platform::gfx::SurfaceDesc desc;
    // A failed query also gives 0, so callers that divide by the size must allow for it.
    if (!m_texture || platform::gfx::failed(m_texture->getLevelDesc(0, desc)))
        return 0;
    return desc.width;
}

std::uint32_t Texture2D::getHeight() const
{
    platform::gfx::SurfaceDesc desc;
    if (!m_texture || platform::gfx::failed(m_texture->getLevelDesc(0, desc)))
        return 0;
    return desc.height;
}

void Texture2D::unload()
{
    util::log(LogLevel::Trace, "unloading texture2d: ", m_fileName);
    m_texture.reset();
}

void Texture2D::onDeviceCreated()
{
    util::log(LogLevel::Trace, "reloading texture2d ", m_fileName);
    reload();
}

// An unreadable file leaves the current texture in place; a failed creation leaves null.
bool Texture2D::reload()
{
    util::FileBuffer bytes;
    std::uint32_t size = 0;
    if (!util::readFileToBuffer(m_fileName, bytes, size)) {
        util::log(LogLevel::Error, "Failed to reload texture2d from file ", m_fileName);
        return false;
    }
    m_texture = m_renderSystem->createTextureFromMemory(bytes.get(), size);
    if (!m_texture) {
        util::log(LogLevel::Error, "Failed to recreate texture2d handle for texture ", m_fileName);
        return false;
    }
    return true;
}

} // namespace tamsic::graphics
