#pragma once

#include "engine/core/Connection.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::gfx {
class GpuTexture;
}

namespace tamsic::graphics {

class RenderSystem;

// A 2-D texture. One named after its file drops its device texture when the device is destroyed and
// reads the file again when a new device is created; a render target (no name) does not come back.
class Texture2D {
public:
    Texture2D(RenderSystem& renderSystem, std::shared_ptr<platform::gfx::GpuTexture> texture);
    ~Texture2D();
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    // Width and height of the top mip level; 0 while unloaded.
    std::uint32_t getWidth() const;
    std::uint32_t getHeight() const;
    bool reload();
    void unload();
    void onDeviceCreated();

    const std::shared_ptr<platform::gfx::GpuTexture>& getTexture() const { return m_texture; }
    const std::string& getFileName() const { return m_fileName; }
    void setFileName(const std::string& fileName) { m_fileName = fileName; }

private:
    util::ConnectionList m_connections;
    RenderSystem* m_renderSystem;
    std::shared_ptr<platform::gfx::GpuTexture> m_texture;
    std::string m_fileName;
};

} // namespace tamsic::graphics
