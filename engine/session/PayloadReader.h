#pragma once

#include "engine/network/NetworkAddress.h"
#include "engine/network/NetworkMessage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tamsic::session {

// Reads a payload from its start and says when a value is missing. The message's own reads give 0
// for a short payload, which cannot be told apart from a real 0; the session must refuse short or
// absurd payloads from its peers instead of acting on those zeros.
class PayloadReader {
public:
    explicit PayloadReader(const network::NetworkMessage& message);

    bool readUInt8(std::uint8_t& value);
    bool readInt32(std::int32_t& value);
    bool readUInt32(std::uint32_t& value);
    bool readBool(bool& value);
    // Counts above the limits are refused before anything is read.
    bool readString(std::string& value, std::int32_t maxBytes);
    bool readWString(std::wstring& value, std::int32_t maxUnits);
    bool readAddress(network::NetworkAddress& address);
    // Exactly count raw bytes, without a length before them.
    bool readBytes(void* out, std::size_t count);
    // A 32-bit length, then that many bytes.
    bool readBlock(std::vector<std::uint8_t>& bytes);

    std::size_t getBitsLeft() const { return m_sizeBits - m_position; }

private:
    bool peekCount(std::int32_t& count);

    network::NetworkMessage m_message;
    std::size_t m_position = 0;
    std::size_t m_sizeBits = 0;
};

} // namespace tamsic::session
