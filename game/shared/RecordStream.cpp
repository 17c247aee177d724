#include "game/shared/RecordStream.h"

#include "engine/network/NetworkMessage.h"

#include <cmath>
#include <utility>

namespace qv {

using tamsic::network::NetworkMessage;

RecordStream RecordStream::writing(NetworkMessage& message)
{
    return RecordStream(&message, nullptr, nullptr);
}

RecordStream RecordStream::reading(const NetworkMessage& message)
{
    return RecordStream(nullptr, &message, nullptr);
}

RecordStream RecordStream::describing(std::string& description)
{
    description.clear();
    return RecordStream(nullptr, nullptr, &description);
}

std::size_t RecordStream::bitsLeft() const
{
    if (m_in == nullptr)
        return 0;
    const std::size_t total = m_in->getDataSize() * 8;
    const std::size_t position = m_in->getReadPosition();
    return position < total ? total - position : 0;
}

bool RecordStream::describe(const char* name, const char* kind)
{
    if (m_description == nullptr)
        return false;
    if (!m_description->empty())
        m_description->push_back(' ');
    m_description->append(name).append(":").append(kind);
    if (m_condition != nullptr)
        m_description->append("?").append(m_condition);
    return true;
}

std::string RecordStream::listKind(const char* recordName)
{
    return std::string("[") + recordName + "]";
}

bool RecordStream::readOne(std::size_t before)
{
    if (m_in->getReadPosition() != before)
        return true;
    m_failure = Failure::CutShort;
    m_reason = "cut short";
    return false;
}

bool RecordStream::require(bool holds, std::string_view reason)
{
    return holds ? isValid() : refuse(std::string(reason));
}

bool RecordStream::refuse(std::string reason)
{
    if (m_in == nullptr || !isValid())
        return isValid();
    m_failure = Failure::Refused;
    m_reason = std::move(reason);
    return false;
}

template <typename Value, typename Read, typename Write>
void RecordStream::scalar(const char* name, const char* kind, Value& value, Read read, Write write)
{
    if (describe(name, kind))
        return;
    if (m_out != nullptr) {
        write(*m_out, value);
        return;
    }
    if (!isValid())
        return;
    const std::size_t before = m_in->getReadPosition();
    Value taken = read(*m_in);
    if (readOne(before))
        value = std::move(taken);
}

void RecordStream::field(const char* name, std::uint8_t& value)
{
    scalar(
        name, "u8", value, [](const NetworkMessage& in) { return static_cast<std::uint8_t>(in.readInt8()); },
        [](NetworkMessage& out, std::uint8_t v) { out.writeInt8(v); });
}

void RecordStream::field(const char* name, std::int8_t& value)
{
    scalar(
        name, "i8", value, [](const NetworkMessage& in) { return in.readInt8(); },
        [](NetworkMessage& out, std::int8_t v) { out.writeInt8(v); });
}

void RecordStream::field(const char* name, std::uint16_t& value)
{
    scalar(
        name, "u16", value, [](const NetworkMessage& in) { return static_cast<std::uint16_t>(in.readInt16()); },
        [](NetworkMessage& out, std::uint16_t v) { out.writeInt16(v); });
}

void RecordStream::field(const char* name, std::int16_t& value)
{
    scalar(
        name, "i16", value, [](const NetworkMessage& in) { return in.readInt16(); },
        [](NetworkMessage& out, std::int16_t v) { out.writeInt16(v); });
}

void RecordStream::field(const char* name, std::int32_t& value)
{
    scalar(
        name, "i32", value, [](const NetworkMessage& in) { return in.readInt32(); },
        [](NetworkMessage& out, std::int32_t v) { out.writeInt32(v); });
}

void RecordStream::field(const char* name, float& value)
{
    scalar(
        name, "f32", value, [](const NetworkMessage& in) { return in.readFloat(); },
        [](NetworkMessage& out, float v) { out.writeFloat(v); });
    if (!std::isfinite(value))
        refuse(std::string(name) + " is not a finite number");
}

void RecordStream::field(const char* name, bool& value)
{
    scalar(
        name, "bool", value, [](const NetworkMessage& in) { return in.readBool(); },
        [](NetworkMessage& out, bool v) { out.writeBool(v); });
}

void RecordStream::field(const char* name, std::wstring& value, std::int32_t maxUnits)
{
    if (m_in != nullptr && isValid()) {
        // The count first, so that a text longer than the record takes is refused before it is read.
        const std::size_t before = m_in->getReadPosition();
        const std::int32_t units = m_in->readInt32();
        m_in->setReadPosition(before);
        if (units > maxUnits) {
            refuse(std::string(name) + " longer than " + std::to_string(maxUnits) + " units");
            return;
        }
    }
    scalar(
        name, "text", value, [](const NetworkMessage& in) { return in.readWString(); },
        [](NetworkMessage& out, const std::wstring& v) { out.writeWString(v); });
}

void RecordStream::padding(const char* name, std::size_t bytes)
{
    const std::string kind = "pad" + std::to_string(bytes);
    if (describe(name, kind.c_str()))
        return;
    for (std::size_t i = 0; i < bytes; ++i) {
        std::uint8_t zero = 0;
        field(name, zero);
    }
}

void RecordStream::list(const char* name, std::vector<std::int32_t>& values, std::size_t limit)
{
    if (describe(name, "[i32]"))
        return;
    auto count = static_cast<std::int32_t>(values.size());
    countField(count, limit);
    if (!isValid())
        return;
    values.resize(static_cast<std::size_t>(count));
    for (std::int32_t& value : values)
        field(name, value);
}

void RecordStream::countField(std::int32_t& count, std::size_t limit)
{
    const std::size_t left = bitsLeft();
    field("count", count);
    if (count < 0 || static_cast<std::size_t>(count) > limit || static_cast<std::size_t>(count) > left)
        refuse("a count of " + std::to_string(count) + " is more than the record takes");
}

void RecordStream::countField(std::uint16_t& count, std::size_t limit)
{
    const std::size_t left = bitsLeft();
    field("count", count);
    if (count > limit || count > left)
        refuse("a count of " + std::to_string(count) + " is more than the record takes");
}

} // namespace qv
