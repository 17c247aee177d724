#pragma once

namespace platform::gfx {

// What a drawing backend keeps for one device object (a GL buffer, texture or program); the object
// owns it and releases it with itself.
class BackendObject {
public:
    BackendObject() = default;
    virtual ~BackendObject() = default;
    BackendObject(const BackendObject&) = delete;
    BackendObject& operator=(const BackendObject&) = delete;
};

} // namespace platform::gfx
