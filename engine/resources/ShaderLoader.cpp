#include "engine/resources/ShaderLoader.h"

#include "engine/core/FileAccess.h"
#include "engine/core/Log.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Shader.h"

namespace tamsic::resources {

std::shared_ptr<graphics::Shader> ShaderLoader::load(const std::string& path)
{
    util::FileBuffer bytes;
    std::uint32_t size = 0;
    if (!util::readFileToBuffer(path, bytes, size))
        return nullptr;
    // A refusal is logged once, with the path and the reason.
    std::shared_ptr<graphics::Shader> shader = m_renderSystem->createShader(bytes.get(), size, path);
    if (!shader)
        return nullptr;
    shader->setFileName(path);
    return shader;
}

} // namespace tamsic::resources
