#pragma once

#include "engine/network/NetworkMessage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
class RecordStream {
public:
    static RecordStream writing(tamsic::network::NetworkMessage& message);
    static RecordStream reading(const tamsic::network::NetworkMessage& message);
    // The description is "name:kind" for each field, separated by blanks: kinds u8, i8, u16, i16,
    // i32, f32, bool (one bit), text (a 32-bit count of UTF-16 units, then the units), pad<n> (n zero
    // bytes), a record's name, [record] for a 32-bit count followed by that many records and u16[record]
    // for a 16-bit count followed by them. A field that travels only under a condition has "?condition"
    // after its kind.
    static RecordStream describing(std::string& description);

    bool isReading() const { return m_in != nullptr; }
    bool isDescribing() const { return m_description != nullptr; }
    // Bits left to read; 0 while writing or describing.
    std::size_t bitsLeft() const;

    void field(const char* name, std::uint8_t& value);
    void field(const char* name, std::int8_t& value);
    void field(const char* name, std::uint16_t& value);
    void field(const char* name, std::int16_t& value);
    void field(const char* name, std::int32_t& value);
    void field(const char* name, float& value);
    void field(const char* name, bool& value);
    // Reading refuses a text of more than maxUnits units.
    void field(const char* name, std::wstring& value, std::int32_t maxUnits);
    // Zero bytes that keep a block's layout.
    void padding(const char* name, std::size_t bytes);

    // A record within the record, by its own serialize; described by its NAME.
    template <typename Record>
    void record(const char* name, Record& value)
    {
        if (describe(name, Record::NAME))
            return;
        static_cast<void>(value.serialize(*this));
    }

    // A 32-bit count, then that many records. Reading refuses a count below 0, above the limit or
    // above the bits that are left.
    template <typename Record>
    void list(const char* name, std::vector<Record>& values, std::size_t limit)
    {
        if (describe(name, listKind(Record::NAME).c_str()))
            return;
        auto count = static_cast<std::int32_t>(values.size());
        countField(count, limit);
        if (!isValid())
            return;
        values.resize(static_cast<std::size_t>(count));
        for (Record& value : values)
            static_cast<void>(value.serialize(*this));
    }

    // A 16-bit count, then that many records, described as u16[NAME]; reading refuses as list does.
    template <typename Record>
    void shortList(const char* name, std::vector<Record>& values, std::size_t limit)
    {
        if (describe(name, ("u16" + listKind(Record::NAME)).c_str()))
            return;
        auto count = static_cast<std::uint16_t>(values.size());
        countField(count, limit);
        if (!isValid())
            return;
        values.resize(count);
        for (Record& value : values)
            static_cast<void>(value.serialize(*this));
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

    // The same for numbers, described as [i32].
    void list(const char* name, std::vector<std::int32_t>& values, std::size_t limit);

    // While reading, a value the record cannot take spoils it, with the reason; the first reason is
    // kept. Holds while writing and describing. Returns whether the stream is still valid.
    bool require(bool holds, std::string_view reason);

    // False once a read ran past the end or a value was refused.
    bool isValid() const { return m_failure == Failure::None; }
    bool isCutShort() const { return m_failure == Failure::CutShort; }
    // Why the record was refused, or cut short; empty while it is valid.
    const std::string& getReason() const { return m_reason; }

private:
    enum class Failure : std::uint8_t { None, CutShort, Refused };

    RecordStream(tamsic::network::NetworkMessage* out, const tamsic::network::NetworkMessage* in,
        std::string* description)
        : m_out(out), m_in(in), m_description(description)
    {
    }

    // While reading, spoils the record with the reason unless it is spoilt already; the reason is only
    // built where a value fails, so a record that reads whole costs no text.
    bool refuse(std::string reason);
    // Adds the field to the description; true while describing.
    bool describe(const char* name, const char* kind);
    static std::string listKind(const char* recordName);
    // Reading: whether a read left the position where it was, which cuts the record short.
    bool readOne(std::size_t before);
    void countField(std::int32_t& count, std::size_t limit);
    void countField(std::uint16_t& count, std::size_t limit);
    template <typename Value, typename Read, typename Write>
    void scalar(const char* name, const char* kind, Value& value, Read read, Write write);

    tamsic::network::NetworkMessage* m_out;
    const tamsic::network::NetworkMessage* m_in;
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

// The message of a payload: its ID, then its fields.
template <typename Payload>
tamsic::network::NetworkMessage makeMessage(Payload payload)
{
    tamsic::network::NetworkMessage message(Payload::ID);
    RecordStream stream = RecordStream::writing(message);
    static_cast<void>(payload.serialize(stream));
    return message;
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
