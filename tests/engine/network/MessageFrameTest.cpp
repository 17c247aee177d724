/*
 * Pins down how raw packets become NetworkMessage objects. The flag in a packet decides its path
 * through MessageFrame::read: bytes from the other side are parsed as frames, while local
 * transport events are translated by their type byte into a message id and, for failures, a
 * reason. The tests cover the byte layout, the size limits on both paths, the translation and the
 * separation of the two origins, then send damaged packets down both.
 */
#include "engine/network/ConnectionReason.h"
#include "engine/network/HashString.h"
#include "engine/network/MessageFrame.h"
#include "engine/network/NetworkMessageNames.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>

using namespace tamsic::network;
using platform::net::Endpoint;
using platform::net::Packet;

namespace {

const Endpoint SENDER{0x7F000001u, 4000};

// The last field is the origin: false for bytes from the other side, true for an event of the
// local transport.
Packet remote(std::vector<std::uint8_t> data) { return Packet{SENDER, std::move(data), false}; }
Packet event(std::vector<std::uint8_t> data) { return Packet{SENDER, std::move(data), true}; }

// Builds a frame whose length field is set apart from the payload that follows, so the two can
// disagree. The length goes low byte first: 10 becomes 0A 00 00 00 and -1 becomes FF FF FF FF.
std::vector<std::uint8_t> frameWithLength(std::int32_t length, std::size_t payloadBytes)
{
    std::vector<std::uint8_t> frame = {25, 0, 0, 0, 0, 90, 1, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        frame.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(length) >> (8 * i)));
    frame.resize(frame.size() + payloadBytes, 0xAB);
    return frame;
}

} // namespace

TEST(MessageFrameTest, FrameBytesAreTimeStampTypeIdLengthPayload)
{
    NetworkMessage message(hashString("Ping"));
    message.writeBool(true);
    message.writeInt8(0x7F);
    const std::vector<std::uint8_t> frame = MessageFrame::write(message, 0x01020304);
    // Time, id and length are stored low byte first. The payload is packed by bits from the top:
    // true gives 1 and 0x7F gives 01111111, so the nine bits 10111111 1 are padded to BF 80, two
    // bytes.
    EXPECT_EQ(frame, (std::vector<std::uint8_t>{25, 0x04, 0x03, 0x02, 0x01, 90, 0x7C, 0x90, 0x7A, 0x4A, 2, 0, 0, 0, 0xBF, 0x80}));

    const std::optional<NetworkMessage> read = MessageFrame::read(remote(frame), 500);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getId(), 0x4A7A907Cu);
    EXPECT_EQ(read->getSenderTime(), 0x01020304u);
    EXPECT_EQ(read->getReceiveTime(), 500u);
    EXPECT_EQ(read->getSender(), NetworkAddress("127.0.0.1", 4000));
    EXPECT_TRUE(read->readBool());
    EXPECT_EQ(read->readInt8(), 0x7F);

    const std::optional<NetworkMessage> empty = MessageFrame::read(remote(frameWithLength(0, 0)), 1);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getDataSize(), 0u);
}

TEST(MessageFrameTest, FramesBreakingTheirLimitsAreDropped)
{
    struct Case {
        std::int32_t length;
        std::size_t present;
    };
    // Two negative lengths, one byte over the limit of 262144 with the payload present, and a
    // payload one byte shorter than its length says.
    for (const Case c : {Case{-1, 4}, Case{INT32_MIN, 0}, Case{262145, 262145}, Case{10, 9}}) {
        EXPECT_FALSE(MessageFrame::read(remote(frameWithLength(c.length, c.present)), 1)) << c.length;
    }
    EXPECT_TRUE(MessageFrame::read(remote(frameWithLength(262144, 262144)), 1));
    // Cut off inside the four id bytes.
    EXPECT_FALSE(MessageFrame::read(remote({25, 0, 0, 0, 0, 90, 1}), 1));

    std::vector<std::uint8_t> pong = {26, 0, 0, 0, 0};
    // The first five bytes are the type and the echoed time, so the limit of 8192 applies to the
    // responder data alone.
    pong.resize(5 + 8193);
    EXPECT_FALSE(MessageFrame::read(event(pong), 1));
    pong.resize(5 + 8192);
    EXPECT_TRUE(MessageFrame::read(event(pong), 1));
}

TEST(MessageFrameTest, TransportEventsBecomeMessagesWithTheirReasons)
{
    struct Case {
        std::uint8_t type;
        std::uint32_t id;
        std::int32_t reason; // -1: empty payload
    };
    // Several types share an id, and the reason in the payload tells them apart. Type 16 has no
    // translation and becomes InvalidMessage instead of being dropped.
    const Case cases[] = {
        {1, msg::Ping, -1},
        {14, msg::ConnectionRequestAccepted, -1},
        {15, msg::ConnectionRequestFailed, static_cast<std::int32_t>(ConnectionFailure::ConnectionAttempt)},
        {17, msg::PeerConnected, -1},
        {18, msg::ConnectionRequestFailed, static_cast<std::int32_t>(ConnectionFailure::PeerFull)},
        {19, msg::ConnectionLost, static_cast<std::int32_t>(ConnectionLoss::PeerShutDown)},
        {20, msg::ConnectionLost, static_cast<std::int32_t>(ConnectionLoss::TimedOut)},
        {23, msg::ConnectionRequestFailed, static_cast<std::int32_t>(ConnectionFailure::InvalidPassword)},
        {63, msg::ConnectionRequestFailed, static_cast<std::int32_t>(ConnectionFailure::NatTargetNotConnected)},
        {64, msg::ConnectionLost, static_cast<std::int32_t>(ConnectionLoss::NatTarget)},
        {16, msg::InvalidMessage, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("packet type " + std::to_string(int(c.type)));
        // The bytes after the type must not leak into the message: the sender time stays 0 and the
        // payload holds the reason or nothing.
        const std::optional<NetworkMessage> message = MessageFrame::read(event({c.type, 1, 2, 3, 4, 5, 6}), 1);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->getId(), c.id);
        EXPECT_EQ(message->getSenderTime(), 0u);
        if (c.reason >= 0) {
            EXPECT_EQ(message->readInt32(), c.reason);
        } else {
            EXPECT_EQ(message->getDataSize(), 0u);
        }
    }

    // Pong: the responder data, then the round trip from the echoed time.
    const std::optional<NetworkMessage> pong = MessageFrame::read(event({26, 100, 0, 0, 0, 7, 8}), 130);
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->getId(), msg::Pong);
    EXPECT_EQ(pong->getDataSize(), 6u);
    EXPECT_EQ(pong->readInt8(), 7);
    EXPECT_EQ(pong->readInt8(), 8);
    EXPECT_EQ(pong->readInt32(), 30);
}

TEST(MessageFrameTest, RemoteBytesCannotPoseAsConnectionEvents)
{
    // These types yield real events when the packet is flagged as local; as remote bytes they
    // still produce a message, but an invalid one.
    for (const std::uint8_t type : std::initializer_list<std::uint8_t>{1, 14, 17, 19, 26}) {
        const std::optional<NetworkMessage> message = MessageFrame::read(remote({type, 0, 0, 0, 0, 0}), 1);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->getId(), msg::InvalidMessage);
    }
}

// Random and cut-off packets of every origin: the reader and the typed reads on what it makes must
// neither crash nor take more memory than the packet holds.
TEST(MessageFrameTest, RandomAndTruncatedPacketsAreReadSafely)
{
    std::mt19937 random(12345);
    NetworkMessage good(hashString("Game_Something"));
    good.writeBool(true);
    good.writeString("name");
    good.writeWString(L"wide");
    good.writeBytes("abc", 3, LengthPrefix::Int32);
    const std::vector<std::uint8_t> valid = MessageFrame::write(good, 77);

    // Three kinds of data and two origins repeat every six rounds, so each kind is read both as
    // remote bytes and as an event.
    for (int round = 0; round < 5000; ++round) {
        std::vector<std::uint8_t> data;
        switch (round % 3) {
        case 0: // a valid frame cut short, with a few bytes flipped
            // The + 1 lets the cut fall anywhere from an empty packet to the whole frame.
            data.assign(valid.begin(), valid.begin() + static_cast<long>(random() % (valid.size() + 1)));
            for (std::size_t i = 0; i < data.size(); ++i) {
                if (random() % 8 == 0)
                    data[i] = static_cast<std::uint8_t>(random());
            }
            break;
        case 1: // pure noise behind a frame header
            data = {25, 0, 0, 0, 0, 90};
            [[fallthrough]];
        default:
            for (std::size_t n = random() % 64; n > 0; --n)
                data.push_back(static_cast<std::uint8_t>(random()));
        }
        const std::optional<NetworkMessage> message = MessageFrame::read(Packet{SENDER, data, round % 2 == 0}, 1);
        if (!message)
            continue;
        ASSERT_LE(message->getDataSize(), data.size() + 4); // a pong gains its round trip
        // These reads follow no layout and can run past the end of the payload, which they have to
        // withstand.
        message->readBool();
        message->readString();
        message->readWString();
        message->readBytes();
        message->readAddress();
        message->readInt32();
    }
}
