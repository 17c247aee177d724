/*
 * Turns messages into framed bytes and received packets back into messages. Reading splits on
 * where a packet came from: a game frame from a remote system is checked and then takes over the
 * packet's bytes, while everything else goes through readOther, which accepts pongs and connection
 * events from the transport alone. An empty result means the packet was dropped and logged; a
 * packet of no known kind still yields a message, InvalidMessage.
 */
#include "engine/network/MessageFrame.h"

#include "engine/core/Log.h"
#include "engine/network/AddressConversion.h"
#include "engine/network/ConnectionReason.h"
#include "engine/network/NetworkMessageNames.h"

#include <cstring>

namespace tamsic::network {

namespace {

using platform::net::Packet;
namespace PacketType = platform::net::PacketType;

// Shifts fix the byte order as lowest byte first whatever the machine's own order: 0x01020304 is
// stored as 04 03 02 01.
void writeU32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 as a signed
// int would reach the sign bit.
std::uint32_t readU32(const std::uint8_t* in)
{
    return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8)
        | (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}

NetworkMessage eventMessage(std::uint32_t id) { return NetworkMessage(id); }

// The payload is the reason's number alone: PeerFull is sent on as 1.
NetworkMessage failureMessage(ConnectionFailure reason)
{
    NetworkMessage message(msg::ConnectionRequestFailed);
    message.writeInt32(static_cast<std::int32_t>(reason));
    return message;
}

NetworkMessage lossMessage(ConnectionLoss reason)
{
    NetworkMessage message(msg::ConnectionLost);
    message.writeInt32(static_cast<std::int32_t>(reason));
    return message;
}

// Kept out of line so the rare logging code does not weigh on the path of good frames.
[[gnu::cold, gnu::noinline]] void logTruncatedFrame(const Packet& packet)
{
    tamsic::util::log(tamsic::util::LogLevel::Warning, L"NetworkPeer: dropped a truncated frame of ", packet.data.size(),
        L" bytes from ", toNetworkAddress(packet.sender));
}

[[gnu::cold, gnu::noinline]] void logBadLength(const Packet& packet, std::int32_t length, std::size_t available)
{
    tamsic::util::log(tamsic::util::LogLevel::Warning, L"NetworkPeer: dropped a frame with payload length ", length,
        L" (", available, L" bytes present) from ", toNetworkAddress(packet.sender));
}

// Made in out, the caller's return value, so the message is built once where it ends up.
void readGameFrame(Packet& packet, std::uint32_t localTime, std::optional<NetworkMessage>& out)
{
    const platform::net::PacketBytes& data = packet.data;
    // A time stamp and the type byte are enough to get here, so a packet of 6 to 13 bytes can
    // still lack the rest of the header.
    if (data.size() < MessageFrame::HEADER_SIZE) {
        logTruncatedFrame(packet);
        return;
    }
    const auto length = static_cast<std::int32_t>(readU32(data.data() + 10));
    const std::size_t available = data.size() - MessageFrame::HEADER_SIZE;
    // The sign is tested first, because -1 cast to size_t would become a huge number. A 20-byte
    // packet has 6 bytes after the header: length 7 is dropped, while length 4 is accepted and the
    // 2 bytes after it are left out of the message.
    if (length < 0 || static_cast<std::size_t>(length) > MessageFrame::MAX_PAYLOAD
        || static_cast<std::size_t>(length) > available) {
        logBadLength(packet, length, available);
        return;
    }
    // The id and time are read before the packet's bytes are moved away below, as data only refers
    // to them.
    const std::uint32_t id = readU32(data.data() + 6);
    const std::uint32_t senderTime = readU32(data.data() + 1);
    out.emplace(id, senderTime, localTime, std::move(packet.data), MessageFrame::HEADER_SIZE, static_cast<std::size_t>(length));
    out->setSender(packet.sender);
}

std::optional<NetworkMessage> readPong(const Packet& packet, std::uint32_t localTime)
{
    const platform::net::PacketBytes& data = packet.data;
    // The type byte and a 4-byte time must be present; the pong's own data may be empty.
    if (data.size() < 5) {
        tamsic::util::log(tamsic::util::LogLevel::Warning, L"NetworkPeer: dropped a truncated pong from ", toNetworkAddress(packet.sender));
        return std::nullopt;
    }
    const std::size_t size = data.size() - 5;
    if (size > MessageFrame::MAX_PONG_DATA) {
        tamsic::util::log(tamsic::util::LogLevel::Warning, L"NetworkPeer: dropped a pong with ", size, L" bytes of data from ",
            toNetworkAddress(packet.sender));
        return std::nullopt;
    }
    tamsic::util::log(tamsic::util::LogLevel::Trace, L"internal pong message, data size: ", size);
    NetworkMessage message(msg::Pong, 0, 0, data.data() + 5, size);
    // Unsigned subtraction stays right when the clock wraps: a time of 0xFFFFFFFB answered at 5
    // gives 10. The difference is written after the data given to the constructor.
    message.writeInt32(static_cast<std::int32_t>(localTime - readU32(data.data() + 1)));
    return message;
}

std::optional<NetworkMessage> readEvent(const Packet& packet)
{
    // Needs at least one byte; readOther makes sure of it by calling only for a type of 0 or more.
    switch (packet.data[0]) {
    case PacketType::UNCONNECTED_PING:
        return eventMessage(msg::Ping);
    case PacketType::CONNECTION_ACCEPTED:
        return eventMessage(msg::ConnectionRequestAccepted);
    case PacketType::CONNECTION_ATTEMPT_FAILED:
        return failureMessage(ConnectionFailure::ConnectionAttempt);
    case PacketType::NEW_INCOMING_CONNECTION:
        return eventMessage(msg::PeerConnected);
    case PacketType::NO_FREE_INCOMING_CONNECTIONS:
        return failureMessage(ConnectionFailure::PeerFull);
    case PacketType::DISCONNECTION_NOTIFICATION:
        return lossMessage(ConnectionLoss::PeerShutDown);
    case PacketType::CONNECTION_LOST:
        return lossMessage(ConnectionLoss::TimedOut);
    case PacketType::INVALID_PASSWORD:
        return failureMessage(ConnectionFailure::InvalidPassword);
    case PacketType::NAT_TARGET_NOT_CONNECTED:
        return failureMessage(ConnectionFailure::NatTargetNotConnected);
    case PacketType::NAT_TARGET_CONNECTION_LOST:
        return lossMessage(ConnectionLoss::NatTarget);
    default:
        // Empty here means an unknown type, which the caller turns into InvalidMessage, unlike the
        // empty result of a pong, which drops the packet.
        return std::nullopt;
    }
}

} // namespace

std::vector<std::uint8_t> MessageFrame::write(const NetworkMessage& message, std::uint32_t senderTime)
{
    // Sized once for header and payload: 3 payload bytes make a frame of 17.
    std::vector<std::uint8_t> frame(frameSize(message));
    writeTo(frame.data(), message, senderTime);
    return frame;
}

void MessageFrame::writeTo(std::uint8_t* out, const NetworkMessage& message, std::uint32_t senderTime)
{
    const std::size_t size = message.getDataSize();
    out[0] = PacketType::TIMESTAMP;
    writeU32(out + 1, senderTime);
    out[5] = GAME_MESSAGE;
    writeU32(out + 6, message.getId());
    writeU32(out + 10, static_cast<std::uint32_t>(size));
    // An empty payload skips the copy, since memcpy must not be given a null pointer even for zero
    // bytes.
    if (size > 0)
        std::memcpy(out + HEADER_SIZE, message.getData(), size);
}

std::optional<NetworkMessage> MessageFrame::read(Packet&& packet, std::uint32_t localTime)
{
    // Connection events come only from the transport itself; from a remote system only frames count.
    // Frames, by far the most, are made in place.
    std::optional<NetworkMessage> message;
    // The first byte is tested as well because packetType also reports 90 for a packet that merely
    // begins with 90 and has no time stamp; such a packet goes to readOther.
    if (!packet.fromTransport && packetType(packet.data) == GAME_MESSAGE && packet.data[0] == PacketType::TIMESTAMP)
        readGameFrame(packet, localTime, message);
    else
        message = readOther(packet, localTime);
    return message;
}

std::optional<NetworkMessage> MessageFrame::readOther(const Packet& packet, std::uint32_t localTime)
{
    const int type = packetType(packet.data);
    std::optional<NetworkMessage> message;
    if (packet.fromTransport && type == PacketType::UNCONNECTED_PONG) {
        message = readPong(packet, localTime);
        // A bad pong is already logged, so it returns here and does not become an InvalidMessage
        // below.
        if (!message)
            return std::nullopt;
    } else if (packet.fromTransport && type >= 0) {
        message = readEvent(packet);
    }
    // Left empty by a remote packet that is no game frame, by an empty packet (type -1) and by an
    // event type without a case.
    if (!message) {
        tamsic::util::log(tamsic::util::LogLevel::Fatal, L"Invalid RakNet message type: ", type);
        message = NetworkMessage(msg::InvalidMessage);
    }
    // Set here for pongs, events and invalid messages alike; game frames get theirs in
    // readGameFrame.
    message->setSender(packet.sender);
    return message;
}

} // namespace tamsic::network
