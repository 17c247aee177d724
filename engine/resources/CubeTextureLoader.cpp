#include "engine/resources/CubeTextureLoader.h"

#include "engine/core/FileAccess.h"
#include "engine/graphics/CubeTexture.h"
#include "engine/graphics/RenderSystem.h"

namespace tamsic::resources {

std::shared_ptr<graphics::CubeTexture> CubeTextureLoader::load(const std::string& path)
{
    util::FileBuffer bytes;
    std::uint32_t size = 0;
    if (!util::readFileToBuffer(path, bytes, size))
        return nullptr;
    // A refusal is logged once, with the path and the reason.
    std::shared_ptr<graphics::CubeTexture> texture = m_renderSystem->createCubeTexture(bytes.get(), size, path);
    if (!texture)
        return nullptr;
    texture->setFileName(path);
    return texture;
}

} // namespace tamsic::resources
