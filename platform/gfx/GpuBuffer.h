#pragma once

#include "platform/gfx/Resource.h"

#include <cstdint>
#include <vector>

namespace platform::gfx {

// A vertex or index buffer kept in memory; locking hands out a pointer into its bytes.
class GpuBuffer : public Resource {
public:
    enum class Kind { Vertex, Index };

    GpuBuffer(std::uint32_t deviceSerial, Kind kind, std::uint32_t length, std::uint32_t usage, Pool pool, Format format);

    // Locks [offset, offset + size); a size of 0 means up to the end. One lock at a time.
    Result lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags);
    Result unlock();

    Kind kind() const { return m_kind; }
    std::uint32_t length() const { return static_cast<std::uint32_t>(m_bytes.size()); }
    std::uint32_t usage() const { return m_usage; }
    Format format() const { return m_format; }
    bool isLocked() const { return m_locked; }
    std::uint32_t lockCount() const { return m_lockCount; }
    std::uint32_t lastLockFlags() const { return m_lastLockFlags; }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    // Counts unlocks: a drawing backend uploads the bytes again when it changed.
    std::uint32_t revision() const { return m_revision; }

private:
    Kind m_kind;
    std::uint32_t m_usage;
    Format m_format;
    std::vector<std::uint8_t> m_bytes;
    bool m_locked = false;
    std::uint32_t m_lockCount = 0;
    std::uint32_t m_lastLockFlags = 0;
    std::uint32_t m_revision = 0;
};

} // namespace platform::gfx
