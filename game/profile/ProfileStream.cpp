/*
 * Turns numbers and texts into little-endian bytes and back through one set of field() calls,
 * whose direction is fixed by which of two vectors the stream points to. The stream keeps a
 * pointer, so that vector must outlive it. Reading asks has() before take(); the first failure
 * fails the stream for good, so a caller can read a whole list of fields and ask isValid() once at
 * the end.
 */
#include "game/profile/ProfileStream.h"

#include <bit>

namespace qv {

namespace {

bool isHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool isLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

std::vector<std::uint16_t> toUnits(const std::wstring& text)
{
    std::vector<std::uint16_t> units;
    for (const wchar_t c : text) {
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): a wchar_t holds a whole code point, not a signed char
        const auto point = static_cast<std::uint32_t>(c);
        if (point < 0x10000) {
            units.push_back(static_cast<std::uint16_t>(point));
        } else {
            // Example: U+1F600 less 0x10000 is 0xF600; its upper bits, 0x3D, give 0xD83D and its
            // lower ten, 0x200, give 0xDE00. fromUnits() reverses this and steps over the second
            // half.
            units.push_back(static_cast<std::uint16_t>(0xD800 + ((point - 0x10000) >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
        }
    }
    return units;
}

std::wstring fromUnits(const std::vector<std::uint16_t>& units)
{
    std::wstring text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t unit = units[i];
        if (isHighSurrogate(unit) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
            text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00u)));
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            text.push_back(static_cast<wchar_t>(0xD800));
        } else {
            text.push_back(static_cast<wchar_t>(unit));
        }
    }
    return text;
}

} // namespace

ProfileStream ProfileStream::writing(std::vector<std::uint8_t>& bytes) { return ProfileStream(&bytes, nullptr); }

ProfileStream ProfileStream::reading(const std::vector<std::uint8_t>& bytes) { return ProfileStream(nullptr, &bytes); }

bool ProfileStream::has(std::size_t count)
{
    // The subtraction cannot wrap, because m_position moves on only after this test has passed. A
    // failure stays, since m_valid is tested first.
    m_valid = m_valid && m_in->size() - m_position >= count;
    return m_valid;
}

void ProfileStream::append(std::size_t bytes, std::uint32_t value)
{
    for (std::size_t i = 0; i < bytes; ++i)
        m_out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t ProfileStream::take(std::size_t bytes)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        value |= static_cast<std::uint32_t>((*m_in)[m_position + i]) << (8 * i);
    m_position += bytes;
    return value;
}

void ProfileStream::field(std::uint32_t& value)
{
    if (!isReading())
        append(4, value);
    else if (has(4))
        value = take(4);
}

void ProfileStream::field(std::int32_t& value)
{
    // A failed read leaves raw alone, so value gets its own number back.
    auto raw = static_cast<std::uint32_t>(value);
    field(raw);
    value = static_cast<std::int32_t>(raw);
}

void ProfileStream::field(float& value)
{
    auto raw = std::bit_cast<std::uint32_t>(value);
    field(raw);
    value = std::bit_cast<float>(raw);
}

void ProfileStream::field(std::wstring& value)
{
    if (!isReading()) {
        const std::vector<std::uint16_t> units = toUnits(value);
        append(4, static_cast<std::uint32_t>(units.size()));
        for (const std::uint16_t unit : units)
            append(2, unit);
        return;
    }
    std::uint32_t count = 0;
    field(count);
    // The product is formed in std::size_t: in 32 bits a count of 0x80000000 would double to 0 and
    // pass the check.
    if (!isValid() || !has(std::size_t{2} * count))
        return;
    std::vector<std::uint16_t> units(count);
    for (std::uint16_t& unit : units)
        unit = static_cast<std::uint16_t>(take(2));
    value = fromUnits(units);
}

} // namespace qv
