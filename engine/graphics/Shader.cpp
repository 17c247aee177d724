/*
 * Wraps one device effect: named parameters and pass control are forwarded to it, and four render
 * system signals decide when it is dropped or built again. A draw calls begin, then beginPass and
 * endPass for each pass below the stored count, then end. Parameters are best set before
 * beginPass, which commits them. The effect pointer is the state these calls share: unload empties
 * it, reload fills it from the stored file name, and the calls that use it test it first.
 */
#include "engine/graphics/Shader.h"

#include "engine/core/FileAccess.h"
#include "engine/core/Log.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Texture2D.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/ShaderEffect.h"

namespace tamsic::graphics {

using util::LogLevel;
using util::Matrix4;

namespace {

constexpr std::uint32_t DO_NOT_SAVE_STATE = 0x4;

} // namespace

// The file name is not set here. Whoever creates the shader must call setFileName before a device
// is created anew, or reload has no file to read.
Shader::Shader(RenderSystem& renderSystem, std::shared_ptr<platform::gfx::ShaderEffect> effect)
    : m_renderSystem(&renderSystem), m_effect(std::move(effect))
{
    // The handlers are bound to this object's address, so it must stay in place; the deleted copy
    // operations ensure that.
    m_connections.push_back(renderSystem.deviceReset.connect(this, &Shader::onResetDevice));
    m_connections.push_back(renderSystem.deviceLost.connect(this, &Shader::onLostDevice));
    m_connections.push_back(renderSystem.deviceCreated.connect(this, &Shader::onDeviceCreated));
    m_connections.push_back(renderSystem.deviceDestroyed.connect(this, &Shader::unload));
}

Shader::~Shader() = default;

void Shader::begin()
{
    // Cleared first, so that without an effect a loop over getPassCount runs no passes instead of
    // repeating the count of the last begin.
    m_passCount = 0;
    if (m_effect)
        m_effect->begin(&m_passCount, DO_NOT_SAVE_STATE);
}

void Shader::beginPass(std::uint32_t pass)
{
    if (!m_effect)
        return;
    m_effect->beginPass(pass);
    // Nothing later in the pass commits again, so a parameter changed after this point needs a
    // commit of its own on the effect.
    m_effect->commitChanges();
}

void Shader::endPass()
{
    if (m_effect)
        m_effect->endPass();
}

void Shader::end()
{
    if (m_effect)
        m_effect->end();
}

void Shader::setBool(const std::string& name, bool value)
{
    if (m_effect)
        m_effect->setBool(name, value);
}

void Shader::setFloat(const std::string& name, float value)
{
    if (m_effect)
        m_effect->setFloat(name, value);
}

void Shader::setVector2(const std::string& name, const util::Vector2& value)
{
    setVector2(name, value.x, value.y);
}

void Shader::setVector2(const std::string& name, float x, float y)
{
    if (m_effect)
        m_effect->setVector(name, platform::gfx::Vector4{x, y, 1.0f, 1.0f});
}

void Shader::setVector3(const std::string& name, const util::Vector3& value)
{
    setVector3(name, value.x, value.y, value.z);
}

void Shader::setVector3(const std::string& name, float x, float y, float z)
{
    if (m_effect)
        m_effect->setVector(name, platform::gfx::Vector4{x, y, z, 1.0f});
}

void Shader::setVector4(const std::string& name, const util::Vector4& value)
{
    if (m_effect)
        m_effect->setVector(name, platform::gfx::Vector4{value.x, value.y, value.z, value.w});
}

void Shader::setMatrix(const std::string& name, const Matrix4& matrix)
{
    if (m_effect)
        m_effect->setMatrix(name, platform::gfx::Matrix{matrix.m});
}

void Shader::setMatrixArray(const std::string& name, const std::vector<Matrix4>& matrices)
{
    if (!m_effect || matrices.empty())
        return;
    // The effect takes a pointer and a count, so the matrices are converted into one contiguous
    // block that lives until this method returns.
    std::vector<platform::gfx::Matrix> converted;
    converted.reserve(matrices.size());
    for (const Matrix4& matrix : matrices)
        converted.push_back(platform::gfx::Matrix{matrix.m});
    m_effect->setMatrixArray(name, converted.data(), static_cast<std::uint32_t>(converted.size()));
}

void Shader::setTexture(const std::string& name, const std::shared_ptr<Texture2D>& texture)
{
    // This passes the handle the texture holds now. A reload gives the texture a new one, which
    // reaches the effect only through another call.
    if (m_effect && texture)
        m_effect->setTexture(name, texture->getTexture());
}

void Shader::setWhiteTexture(const std::string& name)
{
    if (!m_effect)
        return;
    if (const std::shared_ptr<platform::gfx::Device> device = m_effect->getDevice())
        m_effect->setTexture(name, device->whiteTexel());
}

// Returns a shader even when there is no effect or device to clone from; that one stays empty
// until a reload succeeds. The constructor connects it to the signals on its own, and its pass
// count is 0 until its own begin.
std::shared_ptr<Shader> Shader::clone() const
{
    std::shared_ptr<platform::gfx::ShaderEffect> copy;
    if (m_effect) {
        if (const std::shared_ptr<platform::gfx::Device> device = m_effect->getDevice())
            m_effect->cloneEffect(*device, copy);
    }
    auto shader = std::make_shared<Shader>(*m_renderSystem, std::move(copy));
    shader->setFileName(m_fileName);
    return shader;
}

// Releases only this object's reference and keeps the file name, which reload needs later.
void Shader::unload()
{
    util::log(LogLevel::Trace, "unloading shader ", m_fileName);
    m_effect.reset();
}

void Shader::onDeviceCreated()
{
    util::log(LogLevel::Trace, "reloading shader ", m_fileName);
    reload();
}

// The two failures leave different states: an unreadable file keeps the current effect, while a
// failed build replaces it with null.
bool Shader::reload()
{
    util::FileBuffer bytes;
    std::uint32_t size = 0;
    if (!util::readFileToBuffer(m_fileName, bytes, size)) {
        util::log(LogLevel::Error, "Failed to reload shader from file ", m_fileName);
        return false;
    }
    m_effect = m_renderSystem->createEffectFromMemory(bytes.get(), size);
    if (!m_effect) {
        // The factory was not given the file name, so this line is the one that tells which shader
        // failed.
        util::log(LogLevel::Error, "Failed to recreate shader-handle for shader ", m_fileName);
        return false;
    }
    return true;
}

void Shader::onResetDevice()
{
    if (m_effect)
        m_effect->onResetDevice();
}

void Shader::onLostDevice()
{
    if (m_effect)
        m_effect->onLostDevice();
}

} // namespace tamsic::graphics
