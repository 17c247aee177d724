/*
 * Keeps a zero-filled block of bytes whose length is fixed at construction, and lends out a
 * pointer into it between lock and unlock. A refused call changes nothing, and unlock raises the
 * revision whether or not bytes were written.
 */
#include "platform/gfx/GpuBuffer.h"

namespace platform::gfx {

GpuBuffer::GpuBuffer(std::uint32_t deviceSerial, Kind kind, std::uint32_t length, std::uint32_t usage, Pool pool,
                     Format format)
    : Resource(deviceSerial, pool), m_kind(kind), m_usage(usage), m_format(format), m_bytes(length, 0)
{
}

Result GpuBuffer::lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags)
{
    if (data == nullptr || m_locked || offset > m_bytes.size())
        return Result::InvalidCall;
    // The offset is already known to fit, so this cannot wrap, and comparing size with the
    // remainder avoids an overflow in offset + size.
    const std::size_t available = m_bytes.size() - offset;
    if (size > available)
        return Result::InvalidCall;
    m_locked = true;
    ++m_lockCount;
    m_lastLockFlags = flags;
    *data = m_bytes.data() + offset;
    return Result::Ok;
}

Result GpuBuffer::unlock()
{
    if (!m_locked)
        return Result::InvalidCall;
    m_locked = false;
    ++m_revision;
    return Result::Ok;
}

} // namespace platform::gfx
