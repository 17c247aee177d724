/*
 * Forwards locking and unlocking to the wrapped device buffer and turns its result codes into true
 * or false, keeping the index count given at construction.
 */
#include "engine/graphics/IndexBuffer.h"

#include "platform/gfx/GpuBuffer.h"

namespace tamsic::graphics {

IndexBuffer::IndexBuffer(std::shared_ptr<platform::gfx::GpuBuffer> buffer, std::uint32_t indexCount)
    : m_buffer(std::move(buffer)), m_indexCount(indexCount)
{
}

bool IndexBuffer::lock(void** data)
{
    return platform::gfx::succeeded(m_buffer->lock(0, 0, data, platform::gfx::lock::NONE));
}

bool IndexBuffer::unlock()
{
    return platform::gfx::succeeded(m_buffer->unlock());
}

} // namespace tamsic::graphics
