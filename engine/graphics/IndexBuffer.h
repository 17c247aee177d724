/*
 * Pairs a shared device buffer with the number of indices it was made for, so binding code and
 * callers read both from one object.
 */
#pragma once

#include <cstdint>
#include <memory>

namespace platform::gfx {
class GpuBuffer;
}

namespace tamsic::graphics {

// A device buffer of 16-bit indices.
class IndexBuffer {
public:
    IndexBuffer(std::shared_ptr<platform::gfx::GpuBuffer> buffer, std::uint32_t indexCount);
    IndexBuffer(const IndexBuffer&) = delete;
    IndexBuffer& operator=(const IndexBuffer&) = delete;

    // Locks the whole buffer.
    bool lock(void** data);
    bool unlock();

    std::uint32_t getIndexCount() const { return m_indexCount; }
    const std::shared_ptr<platform::gfx::GpuBuffer>& getBuffer() const { return m_buffer; }

private:
    // Shared ownership: a holder of a copy of this pointer keeps the device buffer alive after the
    // IndexBuffer is gone.
    std::shared_ptr<platform::gfx::GpuBuffer> m_buffer;
    std::uint32_t m_indexCount;
};

} // namespace tamsic::graphics
