#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

// One direction of a record's wire form. A record lists its fields once, in one function that takes a
// stream: writing, each field goes into the message; reading, each field is taken out of it into the
// same member. Writer and reader then cannot disagree on the order or the kinds of the fields.
class RecordStream {
public:
    static RecordStream writing(tamsic::network::NetworkMessage& message);
    static RecordStream reading(const tamsic::network::NetworkMessage& message);

    bool isReading() const { return m_in != nullptr; }
    // Bits left to read; 0 while writing.
    std::size_t bitsLeft() const;

    // 8 bits.
    void field(std::uint8_t& value);
    // 32 bits.
    void field(std::int32_t& value);
    void field(float& value);
    // 1 bit.
    void field(bool& value);
    // A 32-bit count of UTF-16 units, then the units.
    void field(std::wstring& value);

private:
    RecordStream(tamsic::network::NetworkMessage* out, const tamsic::network::NetworkMessage* in) : m_out(out), m_in(in)
    {
    }

    tamsic::network::NetworkMessage* m_out;
    const tamsic::network::NetworkMessage* m_in;
};

} // namespace qv
