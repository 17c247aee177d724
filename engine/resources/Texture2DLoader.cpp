#include "engine/resources/Texture2DLoader.h"

#include "engine/core/FileAccess.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Texture2D.h"

namespace tamsic::resources {

std::shared_ptr<graphics::Texture2D> Texture2DLoader::load(const std::string& path)
{
    util::FileBuffer bytes;
    std::uint32_t size = 0;
    if (!util::readFileToBuffer(path, bytes, size))
        return nullptr;
    // A refusal is logged once, with the path and the reason.
    std::shared_ptr<graphics::Texture2D> texture = m_renderSystem->createTexture2D(bytes.get(), size, path);
    if (!texture)
        return nullptr;
    texture->setFileName(path);
    return texture;
}

} // namespace tamsic::resources
