#pragma once

#include "engine/network/NetworkMessage.h"
#include "platform/net/Packet.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tamsic::network {

// The wire form of a message and the reading of everything the transport hands up.
// A frame: 25, sender time (u32 LE), 90, message id (u32 LE), payload length (i32 LE), payload.
class MessageFrame {
public:
    static constexpr std::uint8_t GAME_MESSAGE = 90;
    static constexpr std::size_t HEADER_SIZE = 14;
    static constexpr std::size_t MAX_PAYLOAD = 262144;
    static constexpr std::size_t MAX_PONG_DATA = 8192;

    static std::vector<std::uint8_t> write(const NetworkMessage& message, std::uint32_t senderTime);
    static std::size_t frameSize(const NetworkMessage& message) { return HEADER_SIZE + message.getDataSize(); }
    // Writes the frame into frameSize(message) bytes at out.
    static void writeTo(std::uint8_t* out, const NetworkMessage& message, std::uint32_t senderTime);

    // The message a packet stands for, with the packet's sender; an "InvalidMessage" for unknown
    // types; nothing for a frame or pong that breaks its size limits (logged and dropped). A game
    // message keeps the packet and reads its payload in place.
    static std::optional<NetworkMessage> read(platform::net::Packet&& packet, std::uint32_t localTime);

    // The packet type: the first byte, or the one after the time stamp of a framed packet; -1 if empty.
    static int packetType(const platform::net::PacketBytes& data)
    {
        if (data.empty())
            return -1;
        if (data[0] == platform::net::PacketType::TIMESTAMP && data.size() > 5)
            return data[5];
        return data[0];
    }

private:
    // Everything but a game frame: transport events, pongs and what is neither.
    [[gnu::noinline]] static std::optional<NetworkMessage> readOther(const platform::net::Packet& packet, std::uint32_t localTime);
};

} // namespace tamsic::network
