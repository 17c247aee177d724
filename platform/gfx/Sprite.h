#pragma once

#include "platform/gfx/Types.h"

#include <cstdint>
#include <memory>

namespace platform::gfx {

class Device;
class GpuTexture;

// Draws textured screen quads between begin and end; each draw is recorded on the device.
class Sprite {
public:
    static constexpr std::uint32_t ALPHA_BLEND = 0x10;

    static Result create(Device& device, std::shared_ptr<Sprite>& out);

    explicit Sprite(std::weak_ptr<Device> device) : m_device(std::move(device)) {}

    Result begin(std::uint32_t flags);
    Result setTransform(const Matrix& transform);
    // The source rectangle, centre and position are optional; the colour modulates the texture.
    Result draw(std::shared_ptr<GpuTexture> texture, const Rect* source, const Vector4* center,
                const Vector4* position, std::uint32_t color);
    Result end();
    Result onLostDevice();
    Result onResetDevice();

    bool isLost() const { return m_lost; }
    std::uint32_t lastBeginFlags() const { return m_lastBeginFlags; }

private:
    std::weak_ptr<Device> m_device;
    Matrix m_transform;
    bool m_begun = false;
    bool m_lost = false;
    std::uint32_t m_lastBeginFlags = 0;
};

} // namespace platform::gfx
