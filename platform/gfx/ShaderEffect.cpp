/*
 * Turns effect text into an object that knows its pass count, records parameters and enforces the
 * order of drawing calls. create counts the first technique's passes, then has the device build
 * the effect. Drawing runs begin, beginPass, commitChanges as needed, endPass and end; two flags,
 * m_active and m_inPass, turn a call out of order into InvalidCall. beginPass and endPass set and
 * clear the device's active effect through a weak pointer, so an effect does not keep its device
 * alive.
 */
#include "platform/gfx/ShaderEffect.h"

#include "platform/gfx/Device.h"
#include "platform/gfx/EffectSource.h"

#include <cctype>
#include <optional>

namespace platform::gfx {

namespace {

// Splits effect text into identifiers and single punctuation characters, skipping comments,
// string literals and numbers, which is all the pass count needs.
class EffectScanner {
public:
    explicit EffectScanner(const std::string& text) : m_text(text) {}

    // An identifier, a one-character symbol, or nothing at the end.
    std::optional<std::string> next()
    {
        while (m_position < m_text.size()) {
            const char c = m_text[m_position];
            if (std::isspace(static_cast<unsigned char>(c)) != 0) {
                ++m_position;
            } else if (startsWith("//")) {
                skipPast("\n");
            } else if (startsWith("/*")) {
                skipPast("*/");
            } else if (c == '"') {
                // Steps over the opening quote first; otherwise the search would stop at that same
                // quote.
                ++m_position;
                skipPast("\"");
            } else if (std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_') {
                const std::size_t start = m_position;
                while (m_position < m_text.size() && isWordCharacter(m_text[m_position]))
                    ++m_position;
                return m_text.substr(start, m_position - start);
            } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
                // Letters and dots belong to the number, so the f of 1.0f is not handed out as an
                // identifier.
                while (m_position < m_text.size() && (isWordCharacter(m_text[m_position]) || m_text[m_position] == '.'))
                    ++m_position;
            } else {
                ++m_position;
                return std::string(1, c);
            }
        }
        return std::nullopt;
    }

private:
    static bool isWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

    // Near the end of the text compare sees fewer characters than the prefix has and reports a
    // difference, so nothing is read past the end.
    bool startsWith(const char* prefix) const { return m_text.compare(m_position, std::char_traits<char>::length(prefix), prefix) == 0; }

    void skipPast(const char* terminator)
    {
        // Without a terminator the rest of the text is skipped, and next then reports the end.
        const std::size_t found = m_text.find(terminator, m_position);
        m_position = found == std::string::npos ? m_text.size() : found + std::char_traits<char>::length(terminator);
    }

    // Held by reference: the text must outlive the scanner.
    const std::string& m_text;
    std::size_t m_position = 0;
};

// Counts the passes of the first technique; nothing when there is no complete technique.
std::optional<std::uint32_t> countFirstTechniquePasses(const std::string& text, std::string& errors)
{
    // Each token is a fresh variable: GCC's optimizer reports an optional assigned over and over as
    // maybe uninitialized.
    EffectScanner scanner(text);
    bool technique = false;
    while (const std::optional<std::string> token = scanner.next()) {
        technique = EffectSource::isTechniqueKeyword(*token);
        if (technique)
            break;
    }
    if (!technique) {
        errors = "effect: no technique found";
        return std::nullopt;
    }
    bool opened = false;
    while (const std::optional<std::string> token = scanner.next()) {
        opened = *token == "{";
        if (opened)
            break;
    }
    std::uint32_t passes = 0;
    std::uint32_t depth = opened ? 1 : 0;
    // Depth counts open braces, and a pass counts only directly inside the technique. For { pass A
    // { } pass B { } } depth goes 1, 2, 1, 2, 1, 0 and passes ends at 2; reaching 0 stops the scan
    // before later techniques.
    while (depth > 0) {
        const std::optional<std::string> token = scanner.next();
        if (!token)
            break;
        if (*token == "{")
            ++depth;
        else if (*token == "}")
            --depth;
        else if (depth == 1 && *token == "pass")
            ++passes;
    }
    // The text ran out while a brace was still open.
    if (depth != 0) {
        errors = "effect: technique block is not closed";
        return std::nullopt;
    }
    return passes;
}

} // namespace

Result ShaderEffect::create(Device& device, const std::uint8_t* bytes, std::size_t size, std::uint32_t flags,
                            std::shared_ptr<EffectPool> pool, std::shared_ptr<ShaderEffect>& out, std::string& errors)
{
    errors.clear();
    if (bytes == nullptr || size == 0)
        return Result::InvalidCall;
    std::string text(reinterpret_cast<const char*>(bytes), size);
    const std::optional<std::uint32_t> passes = countFirstTechniquePasses(text, errors);
    if (!passes)
        return Result::InvalidData;
    // The effect must live in a shared_ptr, because beginPass calls shared_from_this.
    auto effect = std::make_shared<ShaderEffect>(device.serial(), device.weak_from_this(), std::move(text), *passes,
                                                 flags, std::move(pool));
    const Result built = device.buildEffect(*effect, errors);
    if (failed(built))
        return built;
    // Assigned last, so on every failure the caller's pointer keeps its earlier value.
    out = std::move(effect);
    return Result::Ok;
}

// Pool::Managed is the memory pool given to the base class; m_pool here is the effect pool, a
// separate member that hides the base's private one.
ShaderEffect::ShaderEffect(std::uint32_t deviceSerial, std::weak_ptr<Device> device, std::string text,
                           std::uint32_t passCount, std::uint32_t flags, std::shared_ptr<EffectPool> pool)
    : Resource(deviceSerial, Pool::Managed),
      m_device(std::move(device)),
      m_text(std::move(text)),
      m_passCount(passCount),
      m_flags(flags),
      m_pool(std::move(pool))
{
}

// The flags are only recorded, and passCount may be null when the caller does not need the number.
Result ShaderEffect::begin(std::uint32_t* passCount, std::uint32_t flags)
{
    if (m_active)
        return Result::InvalidCall;
    m_active = true;
    m_lastBeginFlags = flags;
    if (passCount != nullptr)
        *passCount = m_passCount;
    return Result::Ok;
}

Result ShaderEffect::beginPass(std::uint32_t pass)
{
    // Passes count from 0: with two passes, 0 and 1 are accepted and 2 is refused.
    if (!m_active || m_inPass || pass >= m_passCount)
        return Result::InvalidCall;
    m_inPass = true;
    // With the device gone the call still succeeds and the pass still counts as open, so endPass
    // is due as usual.
    if (const std::shared_ptr<Device> device = m_device.lock())
        device->setActiveEffect(shared_from_this(), pass);
    return Result::Ok;
}

Result ShaderEffect::commitChanges()
{
    if (!m_inPass)
        return Result::InvalidCall;
    // Parameters are stored the moment they are set, so there is nothing to flush here; the call
    // is just counted.
    ++m_commitCount;
    return Result::Ok;
}

Result ShaderEffect::endPass()
{
    if (!m_inPass)
        return Result::InvalidCall;
    m_inPass = false;
    if (const std::shared_ptr<Device> device = m_device.lock())
        device->setActiveEffect(nullptr, 0);
    return Result::Ok;
}

Result ShaderEffect::end()
{
    // An open pass must be ended first, so m_inPass is never set while m_active is clear.
    if (!m_active || m_inPass)
        return Result::InvalidCall;
    m_active = false;
    return Result::Ok;
}

Result ShaderEffect::setValue(const std::string& name, Value value)
{
    if (name.empty())
        return Result::InvalidCall;
    // Replaces an earlier value of the same name, even one of another type. Names are not checked
    // against the effect's text.
    m_parameters[name] = std::move(value);
    return Result::Ok;
}

Result ShaderEffect::setBool(const std::string& name, bool value) { return setValue(name, value); }

Result ShaderEffect::setFloat(const std::string& name, float value) { return setValue(name, value); }

Result ShaderEffect::setVector(const std::string& name, const Vector4& value) { return setValue(name, value); }

Result ShaderEffect::setMatrix(const std::string& name, const Matrix& value) { return setValue(name, value); }

Result ShaderEffect::setMatrixArray(const std::string& name, const Matrix* values, std::uint32_t count)
{
    if (values == nullptr && count > 0)
        return Result::InvalidCall;
    // Copies the matrices, so the caller's array may go away afterwards. A null pointer with a
    // count of 0 stores an empty array.
    return setValue(name, std::vector<Matrix>(values, values + count));
}

Result ShaderEffect::setTexture(const std::string& name, std::shared_ptr<GpuTexture> texture)
{
    // The stored pointer shares ownership, keeping the texture alive until the parameter is set
    // again or the effect goes.
    return setValue(name, std::move(texture));
}

Result ShaderEffect::onLostDevice()
{
    // Just a flag for isLost: parameters, an open begin and the pass state stay as they are.
    m_lost = true;
    return Result::Ok;
}

Result ShaderEffect::onResetDevice()
{
    m_lost = false;
    return Result::Ok;
}

Result ShaderEffect::cloneEffect(Device& device, std::shared_ptr<ShaderEffect>& out) const
{
    // The pass count is taken over rather than counted again, and the effect pool is shared.
    // Begin, pass and lost state start fresh in the copy.
    auto copy =
        std::make_shared<ShaderEffect>(device.serial(), device.weak_from_this(), m_text, m_passCount, m_flags, m_pool);
    // Texture parameters copy the pointer, so both effects refer to the same textures.
    copy->m_parameters = m_parameters;
    std::string problem;
    const Result built = device.buildEffect(*copy, problem);
    if (failed(built))
        return built;
    out = std::move(copy);
    return Result::Ok;
}

const ShaderEffect::Value* ShaderEffect::parameter(const std::string& name) const
{
    // A lookup that adds no entry for an unknown name. The returned pointer stays valid while
    // other parameters are set, since map entries do not move.
    const auto found = m_parameters.find(name);
    return found == m_parameters.end() ? nullptr : &found->second;
}

std::vector<std::string> ShaderEffect::parameterNames() const
{
    std::vector<std::string> names;
    names.reserve(m_parameters.size());
    for (const auto& [name, value] : m_parameters)
        names.push_back(name);
    return names;
}

} // namespace platform::gfx
