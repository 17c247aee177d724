#pragma once

#include "platform/gfx/Types.h"

#include <cstdint>

namespace platform::gfx {

// Base of every object a device creates: which device made it, and in which memory pool it lives.
class Resource {
public:
    Resource(std::uint32_t deviceSerial, Pool pool) : m_deviceSerial(deviceSerial), m_pool(pool) {}
    virtual ~Resource() = default;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // The serial number of the device that created the object; a re-created device has a new one.
    std::uint32_t deviceSerial() const { return m_deviceSerial; }
    Pool pool() const { return m_pool; }

private:
    std::uint32_t m_deviceSerial;
    Pool m_pool;
};

} // namespace platform::gfx
