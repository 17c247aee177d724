#pragma once

#include "platform/gfx/Resource.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform::gfx {

class Device;
class EffectPool;
class GpuTexture;

// A shader effect: its source text is kept as given and nothing compiles it. The first technique's
// passes are counted from the text; parameters are stored by name as they are set, so tests can
// read what a frame handed to the effect.
class ShaderEffect : public Resource, public std::enable_shared_from_this<ShaderEffect> {
public:
    // A null texture pointer is a parameter set to "no texture".
    using Value = std::variant<bool, float, Vector4, Matrix, std::vector<Matrix>, std::shared_ptr<GpuTexture>>;

    // Fails with InvalidData and a message in errors when the text holds no technique with braces
    // that close, or when the device's backend cannot build its programs.
    static Result create(Device& device, const std::uint8_t* bytes, std::size_t size, std::uint32_t flags,
                         std::shared_ptr<EffectPool> pool, std::shared_ptr<ShaderEffect>& out, std::string& errors);

    ShaderEffect(std::uint32_t deviceSerial, std::weak_ptr<Device> device, std::string text, std::uint32_t passCount,
                 std::uint32_t flags, std::shared_ptr<EffectPool> pool);

    Result begin(std::uint32_t* passCount, std::uint32_t flags);
    Result beginPass(std::uint32_t pass);
    Result commitChanges();
    Result endPass();
    Result end();

    Result setBool(const std::string& name, bool value);
    Result setFloat(const std::string& name, float value);
    Result setVector(const std::string& name, const Vector4& value);
    Result setMatrix(const std::string& name, const Matrix& value);
    Result setMatrixArray(const std::string& name, const Matrix* values, std::uint32_t count);
    Result setTexture(const std::string& name, std::shared_ptr<GpuTexture> texture);

    Result onLostDevice();
    Result onResetDevice();

    // The device the effect was made on; null once that device is gone.
    std::shared_ptr<Device> getDevice() const { return m_device.lock(); }
    // A copy with the same text and parameter values, made on the given device.
    Result cloneEffect(Device& device, std::shared_ptr<ShaderEffect>& out) const;

    // For tests.
    const std::string& text() const { return m_text; }
    std::uint32_t passCount() const { return m_passCount; }
    std::uint32_t creationFlags() const { return m_flags; }
    const std::shared_ptr<EffectPool>& pool() const { return m_pool; }
    const Value* parameter(const std::string& name) const;
    const std::map<std::string, Value>& parameters() const { return m_parameters; }
    // The names of every parameter set so far, in name order.
    std::vector<std::string> parameterNames() const;
    bool isLost() const { return m_lost; }
    bool isActive() const { return m_active; }
    std::uint32_t lastBeginFlags() const { return m_lastBeginFlags; }
    std::uint32_t commitCount() const { return m_commitCount; }

private:
    Result setValue(const std::string& name, Value value);

    std::weak_ptr<Device> m_device;
    std::string m_text;
    std::uint32_t m_passCount;
    std::uint32_t m_flags;
    std::shared_ptr<EffectPool> m_pool;
    std::map<std::string, Value> m_parameters;
    bool m_lost = false;
    bool m_active = false;
    bool m_inPass = false;
    std::uint32_t m_lastBeginFlags = 0;
    std::uint32_t m_commitCount = 0;
};

} // namespace platform::gfx
