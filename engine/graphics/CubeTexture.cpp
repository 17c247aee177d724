/*
 * Keeps a cube texture in step with the device by listening to the render system: the handle is
 * dropped when the device is destroyed and rebuilt from the file when one is created. The file
 * name must be set before a reload, as the constructor receives only the finished texture.
 */
#include "engine/graphics/CubeTexture.h"

#include "engine/core/FileAccess.h"
#include "engine/core/Log.h"
#include "engine/graphics/RenderSystem.h"
#include "platform/gfx/GpuTexture.h"

namespace tamsic::graphics {

using util::LogLevel;

CubeTexture::CubeTexture(RenderSystem& renderSystem, std::shared_ptr<platform::gfx::GpuTexture> texture)
    : m_renderSystem(&renderSystem), m_texture(std::move(texture))
{
    m_connections.push_back(renderSystem.deviceCreated.connect(this, &CubeTexture::onDeviceCreated));
    m_connections.push_back(renderSystem.deviceDestroyed.connect(this, &CubeTexture::unload));
}

CubeTexture::~CubeTexture() = default;

void CubeTexture::unload()
{
    util::log(LogLevel::Trace, "unloading cube texture: ", m_fileName);
    m_texture.reset();
}

void CubeTexture::onDeviceCreated()
{
    util::log(LogLevel::Trace, "reloading cube texture ", m_fileName);
    reload();
}

bool CubeTexture::reload()
{
    util::FileBuffer bytes;
    std::uint32_t size = 0;
    // A failed read returns before the handle is touched, so a texture still loaded stays.
    if (!util::readFileToBuffer(m_fileName, bytes, size)) {
        util::log(LogLevel::Error, "Failed to reload cube texture from file ", m_fileName);
        return false;
    }
    // This overwrites the old handle even on failure, leaving it empty.
    m_texture = m_renderSystem->createCubeTextureFromMemory(bytes.get(), size);
    if (!m_texture) {
        util::log(LogLevel::Error, "Failed to recreate cube texture handle for texture ", m_fileName);
        return false;
    }
    return true;
}

} // namespace tamsic::graphics
