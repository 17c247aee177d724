#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

// Reads a game message from the host field by field from its start. Every read checks that the
// message still holds the field, and a float that is not finite fails too; the first failure fails
// every read after it, so a handler reads all its fields and then asks once whether they were there.
class HostMessageReader {
public:
    // Reads from the start of the payload, or from the given bit when another reader went first.
    explicit HostMessageReader(const tamsic::network::NetworkMessage& message, std::size_t startBit = 0);

    std::int32_t readInt8();
    std::uint8_t readUInt8();
    std::int32_t readInt16();
    std::int32_t readInt32();
    float readFloat();
    bool readBool();
    std::wstring readWString();

    bool isValid() const { return m_valid; }
    std::size_t getBitsLeft() const;
    // False with one Error line naming the handler when a read failed.
    bool check(const char* handler) const;

private:
    bool advanced(std::size_t before);

    const tamsic::network::NetworkMessage& m_message;
    bool m_valid = true;
};

} // namespace qv
