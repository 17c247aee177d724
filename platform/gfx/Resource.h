#pragma once

#include "platform/gfx/BackendObject.h"
#include "platform/gfx/Types.h"

#include <cstdint>
#include <memory>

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

    // What the drawing backend keeps for the object; shared by a texture and its top surface.
    const std::shared_ptr<BackendObject>& backendObject() const { return m_backendObject; }
    void setBackendObject(std::shared_ptr<BackendObject> object) { m_backendObject = std::move(object); }

private:
    std::uint32_t m_deviceSerial;
    Pool m_pool;
    std::shared_ptr<BackendObject> m_backendObject;
};

} // namespace platform::gfx
