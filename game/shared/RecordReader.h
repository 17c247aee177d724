#pragma once

#include "engine/network/NetworkMessage.h"
#include "game/shared/RecordField.h"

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

// The reading direction of a record's serialize (RecordStream.h): each field is taken out of the
// message into the same member it is written from, and checked. A field that runs past the end of the
// message cuts the record short, a float that is not a finite number spoils it, and a record refuses
// values it cannot take with require(). The first failure is kept, and the message is read to its
// end then, so that no field after it reads anything.
//
// Each field is read with one call to the message and no text made: the text of a failure is made out
// of line, only when a value fails.
class RecordReader {
public:
    static constexpr bool IS_READING = true;

    explicit RecordReader(const tamsic::network::NetworkMessage& message) : m_in(message) {}

    // Bits left to read.
    std::size_t bitsLeft() const
    {
        const std::size_t total = m_in.getDataSize() * 8;
        const std::size_t position = m_in.getReadPosition();
        return position < total ? total - position : 0;
    }

    // A value that runs past the end stays as it was and cuts the record short there; a float is
    // refused when it is not a finite number. Either names the field.
    template <typename Value>
    void field(const char* name, Value& value)
    {
        typename RecordField<Value>::Wire taken{};
        if (!m_in.tryRead(taken)) {
            cutShort(name);
            return;
        }
        value = static_cast<Value>(taken);
        if constexpr (std::is_floating_point_v<Value>) {
            if (!std::isfinite(value))
                refuseNotFinite(name);
        }
    }
    // A block that runs past the end leaves the value as it was and cuts the record short there.
    template <FixedBytesField Value>
    void field(const char* name, Value& value)
    {
        typename Value::Bytes bytes{};
        if (!m_in.readRaw(bytes.data(), bytes.size())) {
            cutShort(name);
            return;
        }
        value = Value::fromBytes(bytes);
    }
    // Refuses a text of more than maxUnits units.
    void field(const char* name, std::wstring& value, std::int32_t maxUnits);
    void padding(const char* name, std::size_t bytes)
    {
        for (std::size_t i = 0; i < bytes; ++i) {
            std::uint8_t zero = 0;
            field(name, zero);
        }
    }

    template <typename Record>
    void record(const char*, Record& value)
    {
        static_cast<void>(value.serialize(*this));
    }
    // A 32-bit count, then that many elements; refuses a count below 0, above the limit or above the
    // bits that are left, before anything is made for it.
    template <typename Element>
    void list(const char* name, std::vector<Element>& values, std::size_t limit)
    {
        counted<std::int32_t>(name, values, limit);
    }
    // The same with a 16-bit count.
    template <typename Element>
    void shortList(const char* name, std::vector<Element>& values, std::size_t limit)
    {
        counted<std::uint16_t>(name, values, limit);
    }
    template <typename Fields>
    void optional(const char*, bool holds, Fields fields)
    {
        if (holds)
            fields();
    }

    // A value the record cannot take spoils it; the first reason is kept. The reason is given in
    // parts, texts and numbers (`"city ", city, " out of range"`), joined only when the value fails.
    // Returns whether the record is still valid.
    template <typename... Parts>
    bool require(bool holds, const Parts&... reason)
    {
        if (holds || !isValid())
            return isValid();
        std::string text;
        (appendReason(text, reason), ...);
        refuse(std::move(text));
        return false;
    }

    // Refuses a record that leaves whole bytes unread: a payload is the whole of its message. The bits of
    // the last byte that a boolean did not fill are no bytes.
    void requireEnd()
    {
        if (isValid() && bitsLeft() >= 8)
            refuseLeftOver(bitsLeft() / 8);
    }

    // False once a read ran past the end or a value was refused.
    bool isValid() const { return m_failure == Failure::None; }
    bool isCutShort() const { return m_failure == Failure::CutShort; }
    // Why the record was refused, or cut short; empty while it is valid.
    const std::string& getReason() const { return m_reason; }

private:
    enum class Failure : std::uint8_t { None, CutShort, Refused };

    template <typename Count, typename Element>
    void counted(const char* name, std::vector<Element>& values, std::size_t limit)
    {
        const std::size_t left = bitsLeft();
        Count count = 0;
        field("count", count);
        if (!isValid())
            return;
        if (std::cmp_less(count, 0) || std::cmp_greater(count, limit) || std::cmp_greater(count, left)) {
            refuseCount(name, count);
            return;
        }
        values.resize(static_cast<std::size_t>(count));
        for (Element& value : values) {
            if constexpr (std::is_arithmetic_v<Element>)
                field(name, value);
            else
                record(name, value);
        }
    }

    static void appendReason(std::string& text, std::string_view part) { text.append(part); }
    template <std::integral Number>
    static void appendReason(std::string& text, Number number)
    {
        text.append(std::to_string(number));
    }

    // The ways out of the inline path, each taken only where a value fails: each spoils the record
    // unless it is spoilt already, and reads the message to its end.
    void refuse(std::string reason);
    void refuseNotFinite(const char* name);
    void refuseCount(const char* name, std::int64_t count);
    void refuseLeftOver(std::size_t bytes);
    void cutShort(const char* name);
    void fail(Failure failure, std::string reason);

    const tamsic::network::NetworkMessage& m_in;
    Failure m_failure = Failure::None;
    std::string m_reason;
};

// Reads a payload from the start of its message; the reader says whether it was whole and valid, and
// why not. Bytes after the payload spoil it.
template <typename Payload>
RecordReader readMessage(const tamsic::network::NetworkMessage& message, Payload& payload)
{
    message.setReadPosition(0);
    RecordReader reader(message);
    static_cast<void>(payload.serialize(reader));
    reader.requireEnd();
    return reader;
}

// Reads the head of a message whose own fields follow it (an ability message's), from the start of
// the message; what follows is left for the reader of those fields.
template <typename Head>
RecordReader readMessageHead(const tamsic::network::NetworkMessage& message, Head& head)
{
    message.setReadPosition(0);
    RecordReader reader(message);
    static_cast<void>(head.serialize(reader));
    return reader;
}

} // namespace qv
