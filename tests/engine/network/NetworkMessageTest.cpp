/*
 * Pins down the bit layout of NetworkMessage and the rules for reading it back, without any
 * network. Values are appended at the end of a bit stream with no alignment, while reads advance a
 * separate position counted in bits, so a reader has to ask for the types in the order they were
 * written. The expected byte lists are exact, and a change that alters them changes what peers
 * exchange. Later tests cover who shares or copies a payload, how payloads are reused and grown,
 * and the hash and address helpers that messages rely on.
 */
#include "engine/network/HashString.h"
#include "engine/network/NetworkMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace tamsic::network;

namespace {

// The size is in whole bytes, so a last byte that is only partly filled is included with its
// unused bits. The braces hold two pointers, which cannot turn into byte values, so they select
// the range constructor.
std::vector<std::uint8_t> bytesOf(const NetworkMessage& message)
{
    return {message.getData(), message.getData() + message.getDataSize()};
}

} // namespace

// The number goes out low byte first, 78 56 34 12, each byte with its highest bit first. Behind
// the single 1 bit everything shifts by one: 1 and 0111100 make BC, then 0 and 0101011 make 2B.
// The 33rd bit is a 0 and sits alone in the fifth byte, with zeros after it.
TEST(NetworkMessageTest, BoolThenInt32StraddlesBytesInThirtyThreeBits)
{
    NetworkMessage message(1);
    message.writeBool(true);
    message.writeInt32(0x12345678);
    EXPECT_EQ(bytesOf(message), (std::vector<std::uint8_t>{0xBC, 0x2B, 0x1A, 0x09, 0x00}));

    // Writing has not moved the read position, so the same message can be read from its start.
    EXPECT_TRUE(message.readBool());
    EXPECT_EQ(message.readInt32(), 0x12345678);
}

// The leading bool takes one bit, which leaves each value after it off a byte boundary.
TEST(NetworkMessageTest, EveryTypeRoundTripsAfterAnOddBit)
{
    NetworkMessage message(1);
    message.writeBool(false);
    message.writeInt8(-5);
    message.writeInt16(0x12345); // only the low 16 bits travel
    message.writeInt32(-123456789);
    message.writeFloat(-2.5f);
    message.writeString("abc");
    message.writeString("");
    message.writeWString(L"\u00e9x\U0001F600");
    // With a length prefix, readBytes() can find the size by itself. The block below is written
    // without one, so its reader has to know the count and use readRaw().
    message.writeBytes("\x01\x02\x03", 3, LengthPrefix::Int32);
    message.writeBytes("\x09", 1, LengthPrefix::None);
    message.writeAddress({"10.0.0.1", 2345});

    NetworkMessage copy(message);
    EXPECT_FALSE(copy.readBool());
    EXPECT_EQ(copy.readInt8(), -5);
    // 0x12345 loses its upper digit on the way and arrives as 0x2345.
    EXPECT_EQ(copy.readInt16(), 0x2345);
    EXPECT_EQ(copy.readInt32(), -123456789);
    EXPECT_EQ(copy.readFloat(), -2.5f);
    EXPECT_EQ(copy.readString(), "abc");
    EXPECT_EQ(copy.readString(), "");
    EXPECT_EQ(copy.readWString(), L"\u00e9x\U0001F600");
    EXPECT_EQ(copy.readBytes(), (std::vector<std::uint8_t>{1, 2, 3}));
    std::uint8_t raw = 0;
    EXPECT_TRUE(copy.readRaw(&raw, 1));
    EXPECT_EQ(raw, 9);
    EXPECT_EQ(copy.readAddress(), NetworkAddress("10.0.0.1", 2345));
}

// Whole bytes written and read at every bit offset are the bits one by one, most significant first:
// the same stored bytes as writing each bit alone, and read back so, numbers and blocks alike. Each
// message takes a payload the one before it left full of other bytes.
TEST(NetworkMessageTest, BytesAtEveryBitOffsetAreTheirBitsInOrder)
{
    // Mixes full, empty and alternating bytes, so a wrong shift or mask at some offset changes the
    // result.
    const std::vector<std::uint8_t> block = {0xFF, 0x00, 0xA5, 0x5A, 0x81, 0x7E};
    for (std::size_t offset = 0; offset < 8; ++offset) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        NetworkMessage whole(1);
        NetworkMessage bitByBit(1);
        // Alternating lead-in bits make damage to the bits before the block visible as well.
        for (std::size_t i = 0; i < offset; ++i) {
            whole.writeBool(i % 2 == 0);
            bitByBit.writeBool(i % 2 == 0);
        }
        whole.writeBytes(block.data(), block.size(), LengthPrefix::None);
        whole.writeInt32(-123456789);
        // Builds the byte order the number should have in the stream, lowest byte first. The shift
        // is done on the unsigned value so that the sign plays no part in it.
        std::vector<std::uint8_t> expected = block;
        for (int shift = 0; shift < 32; shift += 8)
            expected.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(-123456789) >> shift));
        for (const std::uint8_t byte : expected) {
            for (int bit = 7; bit >= 0; --bit)
                bitByBit.writeBool(((byte >> bit) & 1) != 0);
        }
        EXPECT_EQ(bytesOf(whole), bytesOf(bitByBit));

        // Positions count bits, so this skips exactly the lead-in.
        whole.setReadPosition(offset);
        std::vector<std::uint8_t> read(block.size());
        EXPECT_TRUE(whole.readRaw(read.data(), read.size()));
        EXPECT_EQ(read, block);
        EXPECT_EQ(whole.readInt32(), -123456789);
        // Block and number have used up each written bit. The padding in the last byte, at most 7
        // bits, must not pass for another value.
        std::int8_t past = 0;
        EXPECT_FALSE(whole.tryRead(past));
    }
}

// An empty string is just its 32-bit count of zero, with no terminator.
TEST(NetworkMessageTest, StringsAreCountedAndWideStringsAreUtf16Units)
{
    NetworkMessage empty(1);
    empty.writeString("");
    EXPECT_EQ(bytesOf(empty), (std::vector<std::uint8_t>{0, 0, 0, 0}));

    NetworkMessage wide(1);
    // U+1F600 lies beyond 16 bits: less 0x10000 it is 0xF600, whose upper ten bits give D83D and
    // lower ten DE00. The count is therefore 3 units, not 2 characters, even where wchar_t holds
    // 32 bits.
    wide.writeWString(L"A\U0001F600");
    // Three UTF-16 units: 'A' and a surrogate pair, each 16 bits little-endian.
    EXPECT_EQ(bytesOf(wide), (std::vector<std::uint8_t>{3, 0, 0, 0, 0x41, 0, 0x3D, 0xD8, 0x00, 0xDE}));
}

// A failed read takes nothing, so a shorter type can still succeed after it. The value is stored
// as FF 7F: the first byte reads as -1, the wider reads fail on the 8 bits left, and readInt8()
// then still gets 0x7F.
TEST(NetworkMessageTest, ReadsPastTheEndYieldZeroAndKeepThePosition)
{
    NetworkMessage message(1);
    message.writeInt16(0x7FFF);
    EXPECT_EQ(message.readInt8(), -1);
    EXPECT_EQ(message.readInt16(), 0); // 8 bits left, 16 needed
    EXPECT_EQ(message.getReadPosition(), 8u);
    EXPECT_EQ(message.readInt32(), 0);
    EXPECT_EQ(message.readFloat(), 0.0f);
    EXPECT_EQ(message.readInt8(), 0x7F);
    EXPECT_FALSE(message.readBool());
    EXPECT_EQ(message.readString(), "");
    EXPECT_EQ(message.readWString(), L"");
    EXPECT_TRUE(message.readBytes().empty());
    // Filled with 7 beforehand, so that the zero below must come from the failed read.
    std::uint8_t raw[2] = {7, 7};
    EXPECT_FALSE(message.readRaw(raw, 2));
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(message.readAddress(), NetworkAddress("", 0));
}

// tryRead says whether a value was there whole, at a byte boundary and off one; past the end the
// value is zero and the position stays.
TEST(NetworkMessageTest, TryReadSaysWhetherTheValueWasWhole)
{
    // The second round repeats everything one bit later, because both positions have to give the
    // same answers.
    for (const bool offBoundary : {false, true}) {
        SCOPED_TRACE(offBoundary ? "after an odd bit" : "at a byte boundary");
        NetworkMessage message(1);
        if (offBoundary)
            message.writeBool(true);
        message.writeInt8(-5);
        message.writeInt16(-300);
        message.writeInt32(-70000);
        message.writeFloat(1.5f);
        message.writeBool(true);
        message.writeInt8(0x44); // then bits short of a 16-bit value
        const std::size_t start = offBoundary ? 1 : 0;
        message.setReadPosition(start);

        std::int8_t int8 = 0;
        std::int16_t int16 = 0;
        std::int32_t int32 = 0;
        float real = 0.0f;
        bool flag = false;
        EXPECT_TRUE(message.tryRead(int8));
        EXPECT_TRUE(message.tryRead(int16));
        EXPECT_TRUE(message.tryRead(int32));
        EXPECT_TRUE(message.tryRead(real));
        EXPECT_TRUE(message.tryRead(flag));
        EXPECT_EQ(int8, -5);
        EXPECT_EQ(int16, -300);
        EXPECT_EQ(int32, -70000);
        EXPECT_EQ(real, 1.5f);
        EXPECT_TRUE(flag);

        // The values so far take 89 bits, so the position is 89, or 90 after the odd bit, with 8
        // bits left. The variables still hold their earlier values, which shows that a failed
        // tryRead() overwrites its target with zero.
        const std::size_t beforeShort = message.getReadPosition();
        EXPECT_FALSE(message.tryRead(int16));
        EXPECT_FALSE(message.tryRead(int32));
        EXPECT_FALSE(message.tryRead(real));
        EXPECT_EQ(int16, 0);
        EXPECT_EQ(int32, 0);
        EXPECT_EQ(real, 0.0f);
        EXPECT_EQ(message.getReadPosition(), beforeShort);
        // The 8 remaining bits are still there after three failed reads, and only this read uses
        // them up.
        EXPECT_TRUE(message.tryRead(int8));
        EXPECT_EQ(int8, 0x44);
        EXPECT_FALSE(message.tryRead(int8));
        EXPECT_EQ(int8, 0);
    }
}

// A count comes from the sender and may be any number, so it is compared with what really follows
// before it is used.
TEST(NetworkMessageTest, CountsBeyondThePayloadOrNegativeGiveEmptyResults)
{
    struct Case {
        std::int32_t count;
        std::size_t positionAfter; // the count is given back when the read fails
    };
    // Four bytes follow the count. A count of 5 or 0x7FFFFFFF cannot be met, so the read fails and
    // the position returns to 0. Counts of -1 and 0 are taken as an empty value, and the position
    // stays behind the count at bit 32.
    for (const Case c : {Case{0x7FFFFFFF, 0}, Case{5, 0}, Case{-1, 32}, Case{0, 32}}) {
        SCOPED_TRACE("count " + std::to_string(c.count));
        NetworkMessage message(1);
        message.writeInt32(c.count);
        message.writeInt32(0x41414141);
        EXPECT_EQ(message.readString(), "");
        EXPECT_EQ(message.getReadPosition(), c.positionAfter);
        message.setReadPosition(0);
        EXPECT_TRUE(message.readBytes().empty());
        message.setReadPosition(0);
        // Three units would need six bytes; only four follow.
        if (c.count > 0) {
            // Five units would take ten bytes, so the count has to be measured in units and not in
            // bytes.
            EXPECT_EQ(message.readWString(), L"");
        }
    }
}

// A copy is a second handle on the same stream, not a snapshot. Reading through one moves the
// other, and writing through one makes the other longer, so code that hands a message on has to
// rewind it before reading it again.
TEST(NetworkMessageTest, CopiesSharePayloadAndReadPosition)
{
    NetworkMessage first(7);
    first.writeInt32(11);
    first.writeInt32(22);
    NetworkMessage second = first;
    EXPECT_EQ(second.getId(), 7u);
    EXPECT_EQ(first.readInt32(), 11);
    EXPECT_EQ(second.readInt32(), 22);
    second.writeInt8(3);
    // Two 32-bit numbers and the byte added through the other handle make 9.
    EXPECT_EQ(first.getDataSize(), 9u);
    first.setReadPosition(0);
    EXPECT_EQ(second.readInt32(), 11);
}

// The first byte, 0x80, has only its highest bit set, and that is the bit readBool() takes first.
// A sender that was never set reads as an empty host with port 0.
TEST(NetworkMessageTest, ReceivedBytesStartAtReadPositionZero)
{
    const std::uint8_t data[] = {0x80, 0x01};
    NetworkMessage message(3, 100, 200, data, sizeof data);
    EXPECT_EQ(message.getSenderTime(), 100u);
    EXPECT_EQ(message.getReceiveTime(), 200u);
    EXPECT_EQ(message.getDataSize(), 2u);
    EXPECT_TRUE(message.readBool());
    EXPECT_EQ(message.getSender(), NetworkAddress("", 0));
    // The given size decides, not the pointer: with size 0 the message is empty although data is
    // passed.
    EXPECT_EQ(NetworkMessage(3, 0, 0, data, 0).getDataSize(), 0u);
}

// A received message reads its packet in place; writing to it first takes a copy, so the packet's
// bytes stay as they came and the message reads on past them.
TEST(NetworkMessageTest, ReceivedPacketIsReadInPlaceAndCopiedOnWrite)
{
    // The message covers 5 bytes from offset 2. The EE bytes around them belong to the packet and
    // would show up in the reads if the offset or the size were off.
    platform::net::PacketBytes packet(std::vector<std::uint8_t>{0xEE, 0xEE, 0x80, 0x05, 0x00, 0x00, 0x00, 0xEE});
    const std::uint8_t* bytes = packet.data();
    NetworkMessage message(3, 100, 200, std::move(packet), 2, 5);
    EXPECT_EQ(message.getData(), bytes + 2);
    EXPECT_EQ(message.getDataSize(), 5u);
    EXPECT_TRUE(message.readBool());
    // Skips the seven unread bits of the first byte, so the number is read from the next byte on.
    message.setReadPosition(8);
    EXPECT_EQ(message.readInt32(), 5);

    // In place, this byte would land on the EE that follows the message in the packet. The message
    // moves to its own storage instead, and the read position moves with it: bit 40 is now where
    // the new byte begins.
    message.writeInt8(0x42);
    EXPECT_NE(message.getData(), bytes + 2);
    EXPECT_EQ(message.getDataSize(), 6u);
    EXPECT_EQ(message.readInt8(), 0x42);
    message.setReadPosition(8);
    EXPECT_EQ(message.readInt32(), 5);
}

// Payloads are reused once their last message is gone: whatever the last use was, the next message
// starts empty, writes its own bytes and reads nothing of the old ones.
TEST(NetworkMessageTest, AReusedPayloadStartsEmpty)
{
    const std::vector<std::uint8_t> large(100000, 0xAB);
    // Each entry leaves a different state behind when its message is destroyed: a large buffer, a
    // small one filled with ones, a position in the middle of a byte, and a payload that wrapped a
    // received packet.
    const std::vector<std::function<void()>> lastUses = {
        [&] { NetworkMessage(1).writeBytes(large.data(), large.size(), LengthPrefix::None); },
        [] { NetworkMessage(1).writeInt32(-1); },
        [] {
            NetworkMessage odd(1);
            odd.writeBool(true);
            odd.readBool();
        },
        [] { NetworkMessage(1, 0, 0, platform::net::PacketBytes(std::vector<std::uint8_t>(40, 0xFF)), 0, 40); },
    };
    for (std::size_t i = 0; i < lastUses.size(); ++i) {
        SCOPED_TRACE("last use " + std::to_string(i));
        lastUses[i]();
        NetworkMessage message(2);
        EXPECT_EQ(message.getDataSize(), 0u);
        EXPECT_EQ(message.getReadPosition(), 0u);
        EXPECT_EQ(message.readInt8(), 0);
        message.writeBool(true);
        message.writeInt32(0x12345678);
        // These 33 bits leave seven unused bits in the last byte. If old contents were still
        // there, they would show in it, so the final 00 proves that the payload was cleared.
        EXPECT_EQ(bytesOf(message), (std::vector<std::uint8_t>{0xBC, 0x2B, 0x1A, 0x09, 0x00}));
    }
}

// Writes past the room a payload has keep what came before, aligned or not, written or received.
TEST(NetworkMessageTest, GrowingPayloadsKeepTheirContents)
{
    // Steps of 7 repeat only after 256 bytes, so a chunk that was lost or moved while growing
    // cannot match by chance.
    std::vector<std::uint8_t> pattern(300);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (const bool oddBit : {false, true}) {
        SCOPED_TRACE(oddBit ? "after one bit" : "aligned");
        NetworkMessage message(1);
        if (oddBit)
            message.writeBool(true);
        // Five writes of 60 bytes make the payload grow while it already holds data, which a
        // single large write would not do.
        for (std::size_t i = 0; i < pattern.size(); i += 60)
            message.writeBytes(pattern.data() + i, 60, LengthPrefix::None);
        message.writeInt8(0x5A);
        // A single odd bit costs a whole byte in the size: 302 instead of 301.
        EXPECT_EQ(message.getDataSize(), pattern.size() + 1 + (oddBit ? 1 : 0));
        if (oddBit) {
            EXPECT_TRUE(message.readBool());
        }
        std::vector<std::uint8_t> read(pattern.size());
        EXPECT_TRUE(message.readRaw(read.data(), read.size()));
        EXPECT_EQ(read, pattern);
        EXPECT_EQ(message.readInt8(), 0x5A);
    }

    // The packet is exactly as large as its message, so there is no room behind it and the write
    // has to move the received bytes before appending.
    NetworkMessage received(1, 0, 0, platform::net::PacketBytes(std::vector<std::uint8_t>(pattern)), 0, pattern.size());
    received.writeBytes(pattern.data(), pattern.size(), LengthPrefix::None);
    std::vector<std::uint8_t> twice = pattern;
    twice.insert(twice.end(), pattern.begin(), pattern.end());
    EXPECT_EQ(bytesOf(received), twice);
}

// The sender's text is made from the endpoint on the first ask; a text set later wins.
TEST(NetworkMessageTest, SenderTextComesFromTheEndpointOnDemand)
{
    NetworkMessage message(3);
    // The highest byte comes first in the text: 7F 00 00 01 becomes 127.0.0.1. Asking once before
    // the text is replaced makes sure the later text wins over one already made.
    message.setSender(platform::net::Endpoint{0x7F000001u, 4000});
    EXPECT_EQ(message.getSender(), NetworkAddress("127.0.0.1", 4000));
    message.setSender(NetworkAddress("localhost", 1));
    EXPECT_EQ(message.getSender(), NetworkAddress("localhost", 1));
}

// The tests for peers use these hashes as message ids, and both ends must arrive at the same
// number. The fixed values catch a change that would still agree with itself, and the
// static_assert keeps the function usable at compile time.
TEST(NetworkMessageTest, HashStringCheckValues)
{
    EXPECT_EQ(hashString("Ping"), 0x4A7A907Cu);
    EXPECT_EQ(hashString("Session_GameMessage"), 0xF69D6915u);
    EXPECT_EQ(hashString("Game_PlayerJoinAccepted"), 0xC50C2A2Au);
    EXPECT_EQ(hashString(""), 0u);
    static_assert(hashString("Ping") == 0x4A7A907Cu);
}

// Two names for the same machine are different addresses, because nothing is resolved. The
// unassigned address has port 65536, one more than 16 bits can hold, so it cannot equal an address
// with a usable port.
TEST(NetworkAddressTest, ComparesTextAndPrintsHostColonPort)
{
    EXPECT_NE(NetworkAddress("localhost", 1), NetworkAddress("127.0.0.1", 1));
    EXPECT_EQ(NetworkAddress("127.0.0.1", 1), NetworkAddress("127.0.0.1", 1));
    std::wostringstream out;
    out << UNASSIGNED_NETWORK_ADDRESS;
    EXPECT_EQ(out.str(), L"255.255.255.255:65536");
}
