#pragma once

#include "engine/core/Connection.h"

#include <memory>
#include <string>

namespace platform::gfx {
class GpuTexture;
}

namespace tamsic::graphics {

class RenderSystem;

// A cube texture from a file. Like a 2-D texture it is dropped when the device is destroyed and read
// again from its file when a new device is created, so it never outlives the device that made it.
class CubeTexture {
public:
    CubeTexture(RenderSystem& renderSystem, std::shared_ptr<platform::gfx::GpuTexture> texture);
    ~CubeTexture();
    CubeTexture(const CubeTexture&) = delete;
    CubeTexture& operator=(const CubeTexture&) = delete;

    bool reload();
    void unload();
    void onDeviceCreated();

    const std::shared_ptr<platform::gfx::GpuTexture>& getTexture() const { return m_texture; }
    const std::string& getFileName() const { return m_fileName; }
    void setFileName(const std::string& fileName) { m_fileName = fileName; }

private:
    RenderSystem* m_renderSystem;
    util::ConnectionList m_connections;
    std::shared_ptr<platform::gfx::GpuTexture> m_texture;
    std::string m_fileName;
};

} // namespace tamsic::graphics
