#pragma once

#include <cstdint>
#include <memory>

namespace platform::gfx {
class GpuBuffer;
}

namespace tamsic::graphics {

// A device vertex buffer with its vertex count and the vertex size used as stride when bound.
class VertexBuffer {
public:
    static constexpr std::int32_t LOCK_DISCARD = 1;

    VertexBuffer(std::shared_ptr<platform::gfx::GpuBuffer> buffer, std::uint32_t vertexCount, std::uint32_t vertexSize);
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    // Locks the whole buffer; mode LOCK_DISCARD drops the old contents, any other mode keeps them.
    bool lock(void** data, std::int32_t mode);
    bool unlock();

    std::uint32_t getVertexCount() const { return m_vertexCount; }
    std::uint32_t getVertexSize() const { return m_vertexSize; }
    const std::shared_ptr<platform::gfx::GpuBuffer>& getBuffer() const { return m_buffer; }

private:
    std::shared_ptr<platform::gfx::GpuBuffer> m_buffer;
    std::uint32_t m_vertexCount;
    std::uint32_t m_vertexSize;
};

} // namespace tamsic::graphics
