#pragma once

#include "engine/network/NetworkMessage.h"

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv {

// One direction of a record's wire form. A record lists its fields once, in one function that takes a
// stream: writing, each field goes into the message; reading, each field is taken out of it into the
// same member; describing, each field's name and wire kind are added to a text. Writer, reader and
// docs/protocol.md then cannot disagree on the order or the kinds of the fields.
//
// Reading checks every field: one that runs past the end of the message cuts the record short, a
// float that is not a finite number spoils it, and a record refuses values it cannot take with
// require(). The first failure is kept and every field after it reads nothing.
//
// Each field is written and read inline, with no text made: the host writes several messages through
// records every step. Only a description, or a value that fails, goes out of line to make its text.
class RecordStream {
public:
    static RecordStream writing(tamsic::network::NetworkMessage& message) { return {&message, nullptr, nullptr}; }
    static RecordStream reading(const tamsic::network::NetworkMessage& message) { return {nullptr, &message, nullptr}; }
    // The description is "name:kind" for each field, separated by blanks: kinds u8, i8, u16, i16,
    // i32, f32, bool (one bit), text (a 32-bit count of UTF-16 units, then the units), pad<n> (n zero
    // bytes), a record's name, [record] for a 32-bit count followed by that many records and u16[record]
    // for a 16-bit count followed by them. A field that travels only under a condition has "?condition"
    // after its kind.
    static RecordStream describing(std::string& description);

    bool isReading() const { return m_in != nullptr; }
    bool isDescribing() const { return m_description != nullptr; }
    // Bits left to read; 0 while writing or describing.
    std::size_t bitsLeft() const
    {
        if (m_in == nullptr)
            return 0;
        const std::size_t total = m_in->getDataSize() * 8;
        const std::size_t position = m_in->getReadPosition();
        return position < total ? total - position : 0;
    }

    void field(const char* name, std::uint8_t& value)
    {
        scalar<std::int8_t>(name, "u8", value, [](Message& out, std::uint8_t v) { out.writeInt8(v); });
    }
    void field(const char* name, std::int8_t& value)
    {
        scalar<std::int8_t>(name, "i8", value, [](Message& out, std::int8_t v) { out.writeInt8(v); });
    }
    void field(const char* name, std::uint16_t& value)
    {
        scalar<std::int16_t>(name, "u16", value, [](Message& out, std::uint16_t v) { out.writeInt16(v); });
    }
    void field(const char* name, std::int16_t& value)
    {
        scalar<std::int16_t>(name, "i16", value, [](Message& out, std::int16_t v) { out.writeInt16(v); });
    }
    void field(const char* name, std::int32_t& value)
    {
        scalar<std::int32_t>(name, "i32", value, [](Message& out, std::int32_t v) { out.writeInt32(v); });
    }
    // Reading refuses a value that is not a finite number, naming the field.
    void field(const char* name, float& value)
    {
        scalar<float>(name, "f32", value, [](Message& out, float v) { out.writeFloat(v); });
    }
    void field(const char* name, bool& value)
    {
        scalar<bool>(name, "bool", value, [](Message& out, bool v) { out.writeBool(v); });
    }
    // Reading refuses a text of more than maxUnits units.
    void field(const char* name, std::wstring& value, std::int32_t maxUnits);
    // Zero bytes that keep a block's layout.
    void padding(const char* name, std::size_t bytes);

    // A record within the record, by its own serialize; described by its NAME.
    template <typename Record>
    void record(const char* name, Record& value)
    {
        if (isDescribing()) {
            describe(name, Record::NAME);
            return;
        }
        static_cast<void>(value.serialize(*this));
    }

    // A 32-bit count, then that many records. Reading refuses a count below 0, above the limit or
    // above the bits that are left.
    template <typename Record>
    void list(const char* name, std::vector<Record>& values, std::size_t limit)
    {
        if (isDescribing()) {
            describeList(name, "", Record::NAME);
            return;
        }
        auto count = static_cast<std::int32_t>(values.size());
        countField(count, limit);
        elements(values, count, [this](Record& value) { static_cast<void>(value.serialize(*this)); });
    }

    // A 16-bit count, then that many records, described as u16[NAME]; reading refuses as list does.
    template <typename Record>
    void shortList(const char* name, std::vector<Record>& values, std::size_t limit)
    {
        if (isDescribing()) {
            describeList(name, "u16", Record::NAME);
            return;
        }
        auto count = static_cast<std::uint16_t>(values.size());
        countField(count, limit);
        elements(values, count, [this](Record& value) { static_cast<void>(value.serialize(*this)); });
    }

    // The same for numbers, described as [i32].
    void list(const char* name, std::vector<std::int32_t>& values, std::size_t limit)
    {
        if (isDescribing()) {
            describe(name, "[i32]");
            return;
        }
        auto count = static_cast<std::int32_t>(values.size());
        countField(count, limit);
        elements(values, count, [this, name](std::int32_t& value) { field(name, value); });
    }

    // Fields that travel only when a condition holds (an update's kind, an ability's type): writing and
    // reading take them when it holds; describing lists them, each with "?condition" after its kind.
    template <typename Fields>
    void optional(const char* condition, bool holds, Fields fields)
    {
        if (isDescribing()) {
            m_condition = condition;
            fields();
            m_condition = nullptr;
            return;
        }
        if (holds)
            fields();
    }

    // While reading, a value the record cannot take spoils it; the first reason is kept. The reason is
    // given in parts, texts and numbers (`"city ", city, " out of range"`), joined only when the value
    // fails, so a record that reads whole builds no text. Holds while writing and describing. Returns
    // whether the stream is still valid.
    template <typename... Parts>
    bool require(bool holds, const Parts&... reason)
    {
        if (holds || !isReading() || !isValid())
            return isValid();
        std::string text;
        (appendReason(text, reason), ...);
        return refuse(std::move(text));
    }

    // False once a read ran past the end or a value was refused.
    bool isValid() const { return m_failure == Failure::None; }
    bool isCutShort() const { return m_failure == Failure::CutShort; }
    // Why the record was refused, or cut short; empty while it is valid.
    const std::string& getReason() const { return m_reason; }

private:
    using Message = tamsic::network::NetworkMessage;
    enum class Failure : std::uint8_t { None, CutShort, Refused };

    RecordStream(Message* out, const Message* in, std::string* description)
        : m_out(out), m_in(in), m_description(description)
    {
    }

    // A value as it travels (Wire), written or read, or described; a read that runs past the end leaves
    // the value as it was.
    template <typename Wire, typename Value, typename Write>
    void scalar(const char* name, const char* kind, Value& value, Write write)
    {
        if (m_out != nullptr) {
            write(*m_out, value);
            return;
        }
        if (m_in == nullptr) {
            describe(name, kind);
            return;
        }
        // After a failure the message is read to its end, so this read fails too and keeps the value.
        Wire taken{};
        if (!m_in->tryRead(taken)) {
            cutShort();
            return;
        }
        value = static_cast<Value>(taken);
        if constexpr (std::is_floating_point_v<Value>) {
            if (!std::isfinite(value))
                refuseNotFinite(name);
        }
    }

    // Reading refuses a count below 0, above the limit or above the bits that are left.
    template <typename Count>
    void countField(Count& count, std::size_t limit)
    {
        const std::size_t left = bitsLeft();
        field("count", count);
        if (!isReading() || !isValid())
            return;
        if (std::cmp_less(count, 0) || std::cmp_greater(count, limit) || std::cmp_greater(count, left))
            refuse(countReason(count));
    }

    // The elements after their count: read into as many as the count says, or written as they are.
    template <typename Element, typename Count, typename Each>
    void elements(std::vector<Element>& values, Count count, Each each)
    {
        if (!isValid())
            return;
        if (isReading())
            values.resize(static_cast<std::size_t>(count));
        for (Element& value : values)
            each(value);
    }

    static void appendReason(std::string& text, std::string_view part) { text.append(part); }
    template <std::integral Number>
    static void appendReason(std::string& text, Number number)
    {
        text.append(std::to_string(number));
    }

    // The ways out of the inline path, each taken only while describing or where a value fails.
    // Spoils the record with the reason unless it is spoilt already, and reads the message to its
    // end, so that no field after the first failure reads anything; false then.
    bool refuse(std::string reason);
    void refuseNotFinite(const char* name);
    void cutShort();
    void fail(Failure failure, std::string reason);
    static std::string countReason(std::int64_t count);
    // Adds the field to the description.
    void describe(const char* name, const char* kind);
    void describeList(const char* name, const char* countKind, const char* recordName);

    Message* m_out;
    const Message* m_in;
    std::string* m_description;
    // While describing an optional part: its condition.
    const char* m_condition = nullptr;
    Failure m_failure = Failure::None;
    std::string m_reason;
};

// The fields of a record, as RecordStream::describing gives them.
template <typename Record>
std::string fieldsOf()
{
    std::string description;
    RecordStream stream = RecordStream::describing(description);
    Record record;
    static_cast<void>(record.serialize(stream));
    return description;
}

// The message of a payload: its ID, then its fields, written from the payload where it is, so that
// one the caller keeps (a list filled anew every step) is written without a copy.
template <typename Payload>
tamsic::network::NetworkMessage makeMessage(Payload&& payload)
{
    tamsic::network::NetworkMessage message(std::remove_reference_t<Payload>::ID);
    RecordStream stream = RecordStream::writing(message);
    static_cast<void>(payload.serialize(stream));
    return message;
}

// A payload its caller holds const is written from a copy: serialize also reads into it.
template <typename Payload>
tamsic::network::NetworkMessage makeMessage(const Payload& payload)
{
    Payload copy = payload;
    return makeMessage(copy);
}

// Reads a payload from the start of its message; the stream says whether it was whole and valid, and
// why not.
template <typename Payload>
RecordStream readMessage(const tamsic::network::NetworkMessage& message, Payload& payload)
{
    message.setReadPosition(0);
    RecordStream stream = RecordStream::reading(message);
    static_cast<void>(payload.serialize(stream));
    return stream;
}

} // namespace qv
