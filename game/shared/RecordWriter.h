#pragma once

#include "engine/network/NetworkMessage.h"
#include "game/shared/RecordField.h"

#include <cstddef>
#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace qv {

// The writing direction of a record's serialize (RecordStream.h): each field goes into the message
// as it is, inline, with nothing checked and no text made. The host writes several messages through
// records every step, so this is what hand-written code would do.
class RecordWriter {
public:
    static constexpr bool IS_READING = false;

    explicit RecordWriter(tamsic::network::NetworkMessage& message) : m_out(message) {}

    template <typename Value>
    void field(const char*, const Value& value)
    {
        write(static_cast<typename RecordField<Value>::Wire>(value));
    }
    template <FixedBytesField Value>
    void field(const char*, const Value& value)
    {
        const typename Value::Bytes bytes = value.toBytes();
        m_out.writeBytes(bytes.data(), bytes.size(), tamsic::network::LengthPrefix::None);
    }
    // What the record writes is its own: its bounds are for reading.
    template <typename Value, std::predicate<const Value&> Bound, typename... Parts>
    void field(const char* name, const Value& value, const Bound&, const Parts&...)
    {
        field(name, value);
    }
    void field(const char*, const std::wstring& value, std::int32_t) { m_out.writeWString(value); }
    void padding(const char*, std::size_t bytes)
    {
        for (std::size_t i = 0; i < bytes; ++i)
            m_out.writeInt8(0);
    }

    template <typename Record>
    void record(const char*, Record& value)
    {
        static_cast<void>(value.serialize(*this));
    }
    template <typename Record, std::predicate<const Record&> Bound, typename... Parts>
    void record(const char* name, Record& value, const Bound&, const Parts&...)
    {
        record(name, value);
    }
    template <typename Element>
    void list(const char* name, std::vector<Element>& values, std::size_t)
    {
        counted<std::int32_t>(name, values);
    }
    template <typename Element, std::predicate<const std::vector<Element>&> Bound, typename... Parts>
    void list(const char* name, std::vector<Element>& values, std::size_t limit, const Bound&, const Parts&...)
    {
        list(name, values, limit);
    }
    template <typename Element>
    void shortList(const char* name, std::vector<Element>& values, std::size_t)
    {
        counted<std::uint16_t>(name, values);
    }
    template <typename Fields>
    void optional(const char*, bool holds, Fields fields)
    {
        if (holds)
            fields();
    }

    static constexpr bool isValid() { return true; }

private:
    void write(std::int8_t value) { m_out.writeInt8(value); }
    void write(std::int16_t value) { m_out.writeInt16(value); }
    void write(std::int32_t value) { m_out.writeInt32(value); }
    void write(float value) { m_out.writeFloat(value); }
    void write(bool value) { m_out.writeBool(value); }

    template <typename Count, typename Element>
    void counted(const char* name, std::vector<Element>& values)
    {
        field("count", static_cast<Count>(values.size()));
        for (Element& value : values) {
            if constexpr (std::is_arithmetic_v<Element>)
                field(name, value);
            else
                record(name, value);
        }
    }

    tamsic::network::NetworkMessage& m_out;
};

// The message of a payload: its ID, then its fields, written from the payload where it is, so that
// one the caller keeps (a list filled anew every step) is written without a copy.
template <typename Payload>
tamsic::network::NetworkMessage makeMessage(Payload&& payload)
{
    tamsic::network::NetworkMessage message(std::remove_reference_t<Payload>::ID);
    RecordWriter writer(message);
    static_cast<void>(payload.serialize(writer));
    return message;
}

// A payload its caller holds const is written from a copy: its serialize also reads into it.
template <typename Payload>
tamsic::network::NetworkMessage makeMessage(const Payload& payload)
{
    Payload copy = payload;
    return makeMessage(copy);
}

} // namespace qv
