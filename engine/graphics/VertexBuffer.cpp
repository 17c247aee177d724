/*
 * Passes locking on to a device buffer and keeps the vertex count and size given at construction.
 */
#include "engine/graphics/VertexBuffer.h"

#include "platform/gfx/GpuBuffer.h"

namespace tamsic::graphics {

// The buffer must not be null, since lock and unlock use it without a test.
VertexBuffer::VertexBuffer(std::shared_ptr<platform::gfx::GpuBuffer> buffer, std::uint32_t vertexCount,
                           std::uint32_t vertexSize)
    : m_buffer(std::move(buffer)), m_vertexCount(vertexCount), m_vertexSize(vertexSize)
{
}

bool VertexBuffer::lock(void** data, std::int32_t mode)
{
    const std::uint32_t flags = mode == LOCK_DISCARD ? platform::gfx::lock::DISCARD : platform::gfx::lock::NONE;
    return platform::gfx::succeeded(m_buffer->lock(0, 0, data, flags));
}

bool VertexBuffer::unlock()
{
    return platform::gfx::succeeded(m_buffer->unlock());
}

} // namespace tamsic::graphics
