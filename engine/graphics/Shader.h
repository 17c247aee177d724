#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/core/Vector4.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::gfx {
class ShaderEffect;
}

namespace tamsic::graphics {

class RenderSystem;
class Texture2D;

// One effect file. Parameters are set by name. It follows the device: lost and reset go to the
// effect, destroyed drops it, created reads the file again. While it has no effect (its file failed
// to load) every operation does nothing and it has no passes, so renderers simply draw nothing.
class Shader {
public:
    Shader(RenderSystem& renderSystem, std::shared_ptr<platform::gfx::ShaderEffect> effect);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // Starts the current technique without saving device state and stores its pass count.
    void begin();
    void beginPass(std::uint32_t pass);
    void endPass();
    void end();
    std::uint32_t getPassCount() const { return m_passCount; }

    void setBool(const std::string& name, bool value);
    void setFloat(const std::string& name, float value);
    // Vectors are handed over as four floats: (x, y, 1, 1) and (x, y, z, 1).
    void setVector2(const std::string& name, const util::Vector2& value);
    void setVector2(const std::string& name, float x, float y);
    void setVector3(const std::string& name, const util::Vector3& value);
    void setVector3(const std::string& name, float x, float y, float z);
    void setVector4(const std::string& name, const util::Vector4& value);
    void setMatrix(const std::string& name, const util::Matrix4& matrix);
    // An empty list sets nothing.
    void setMatrixArray(const std::string& name, const std::vector<util::Matrix4>& matrices);
    // Null keeps the texture bound before; an unloaded texture binds no texture.
    void setTexture(const std::string& name, const std::shared_ptr<Texture2D>& texture);
    // The device's white texel, for a material that names no texture: it shows in its own colour.
    void setWhiteTexture(const std::string& name);

    // A copy with its own parameter values that reloads from the same file.
    std::shared_ptr<Shader> clone() const;
    bool reload();
    void unload();
    void onDeviceCreated();
    void onResetDevice();
    void onLostDevice();

    const std::shared_ptr<platform::gfx::ShaderEffect>& getEffect() const { return m_effect; }
    const std::string& getFileName() const { return m_fileName; }
    void setFileName(const std::string& fileName) { m_fileName = fileName; }

private:
    RenderSystem* m_renderSystem;
    util::ConnectionList m_connections;
    std::shared_ptr<platform::gfx::ShaderEffect> m_effect;
    std::uint32_t m_passCount = 0;
    std::string m_fileName;
};

} // namespace tamsic::graphics
