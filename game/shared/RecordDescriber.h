#pragma once

#include "game/shared/RecordField.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace qv {

// The describing direction of a record's serialize (RecordStream.h): each field's name and wire kind
// are added to a text, "name:kind" for each field, separated by blanks. Kinds: u8, i8, u16, i16, i32,
// f32, bool (one bit), text (a 32-bit count of UTF-16 units, then the units), pad<n> (n zero bytes),
// bytes<n> (a block of n bytes a value makes and takes itself: FixedBytesField), a record's name,
// [record] for a 32-bit count followed by that many records and u16[record] for a 16-bit count
// followed by them. A field that travels only under a condition has "?condition" after
// its kind. docs/protocol.md lists every message's fields so, and a test holds it to this text.
//
// Given a map of named records, the describer also describes into it every record the description
// names, by its NAME, and those that record names in turn: the records a message carries, found from
// the message alone.
class RecordDescriber {
public:
    static constexpr bool IS_READING = false;
    // Records by their NAME, each with its fields as the describer gives them.
    using NamedRecords = std::map<std::string, std::string>;

    // Starts the description empty.
    explicit RecordDescriber(std::string& description, NamedRecords* named = nullptr);

    template <typename Value>
    void field(const char* name, const Value&)
    {
        describe(name, RecordField<Value>::KIND);
    }
    template <FixedBytesField Value>
    void field(const char* name, const Value&)
    {
        describeBytes(name, Value::SIZE);
    }
    void field(const char* name, const std::wstring&, std::int32_t) { describe(name, "text"); }
    void padding(const char* name, std::size_t bytes);

    // A record within the record, by its NAME.
    template <typename Record>
    void record(const char* name, const Record&)
    {
        describe(name, Record::NAME);
        noteRecord<Record>();
    }
    template <typename Element>
    void list(const char* name, const std::vector<Element>&, std::size_t)
    {
        describeList(name, "", kindOf<Element>());
        noteRecord<Element>();
    }
    template <typename Element>
    void shortList(const char* name, const std::vector<Element>&, std::size_t)
    {
        describeList(name, "u16", kindOf<Element>());
        noteRecord<Element>();
    }
    // Every optional field is listed, with its condition.
    template <typename Fields>
    void optional(const char* condition, bool, Fields fields)
    {
        m_condition = condition;
        fields();
        m_condition = nullptr;
    }

    template <typename... Parts>
    static constexpr bool require(bool, const Parts&...)
    {
        return true;
    }
    static constexpr bool isValid() { return true; }

private:
    template <typename Element>
    static const char* kindOf()
    {
        if constexpr (std::is_arithmetic_v<Element>)
            return RecordField<Element>::KIND;
        else
            return Element::NAME;
    }

    // A record the description names goes into the named records, with the records it names.
    template <typename Record>
    void noteRecord()
    {
        if constexpr (!std::is_arithmetic_v<Record>) {
            if (m_named == nullptr || m_named->contains(Record::NAME))
                return;
            std::string fields;
            RecordDescriber inner(fields, m_named);
            Record record;
            static_cast<void>(record.serialize(inner));
            (*m_named)[Record::NAME] = fields;
        }
    }

    void describe(const char* name, const char* kind);
    void describeBytes(const char* name, std::size_t size);
    void describeList(const char* name, const char* countKind, const char* elementKind);

    std::string& m_description;
    NamedRecords* m_named;
    // While describing an optional part: its condition.
    const char* m_condition = nullptr;
};

// The fields of a record, as RecordDescriber gives them; with a map, also every record they name, as
// RecordDescriber notes them.
template <typename Record>
std::string fieldsOf(RecordDescriber::NamedRecords* named = nullptr)
{
    std::string description;
    RecordDescriber describer(description, named);
    Record record;
    static_cast<void>(record.serialize(describer));
    return description;
}

} // namespace qv
