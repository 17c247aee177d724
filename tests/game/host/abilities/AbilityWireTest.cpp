/*
 * Pins down the rules that turn a spent amount into an ability, the two id counters, and the exact
 * bytes of the missile records. The tests build no host and pass nothing to one another, but the
 * id counters are static and keep their position for whatever runs later in the process. For the
 * records, one serialize member does both directions: given a writer it appends the fields, given
 * a reader it fills them. A change to field order, width or padding therefore shows up as a byte
 * mismatch here.
 */
#include "engine/network/NetworkMessage.h"
#include "game/host/abilities/AbilityIds.h"
#include "game/shared/AbilityTypes.h"
#include "game/shared/MissileState.h"
#include "game/shared/Player.h"
#include "game/shared/RecordStream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

using tamsic::network::NetworkMessage;

TEST(AbilityTypes, LevelsAndTypesFollowTheAmountAndTheKind)
{
    // Each step is tested on both sides: a level takes 2000, so 3999 still gives 1 and 4000 gives
    // 2. A negative amount counts as level 0.
    const struct {
        std::int32_t amount;
        std::int32_t level;
    } levels[] = {{-1, 0}, {0, 0}, {1999, 0}, {2000, 1}, {3999, 1}, {4000, 2}, {5999, 2}, {6000, 3}};
    for (const auto& row : levels) {
        SCOPED_TRACE(row.amount);
        EXPECT_EQ(qv::resourceLevel(row.amount), row.level);
    }
    const struct {
        qv::ResourceKind kind;
        std::int32_t level;
        // Empty when the level has no ability: levels 0 and 4 lie just outside the usable range of
        // 1 to 3.
        std::optional<qv::ResourceAbilityType> type;
    } types[] = {
        {qv::ResourceKind::Attack, 1, qv::ResourceAbilityType::Missile},
        {qv::ResourceKind::Attack, 3, qv::ResourceAbilityType::MonsterMissile},
        {qv::ResourceKind::Boost, 1, qv::ResourceAbilityType::StarGenerator},
        {qv::ResourceKind::Boost, 3, qv::ResourceAbilityType::PowerUp},
        {qv::ResourceKind::Defense, 1, qv::ResourceAbilityType::MissileDefense},
        {qv::ResourceKind::Defense, 3, qv::ResourceAbilityType::MissileReflector},
        {qv::ResourceKind::Disrupt, 2, qv::ResourceAbilityType::PuzzleLock},
        {qv::ResourceKind::Disrupt, 3, qv::ResourceAbilityType::BlackHole},
        {qv::ResourceKind::Attack, 0, std::nullopt},
        {qv::ResourceKind::Attack, 4, std::nullopt},
    };
    for (const auto& row : types) {
        SCOPED_TRACE(testing::Message() << qv::toWire(row.kind) << "/" << row.level);
        EXPECT_EQ(qv::abilityTypeOf(row.kind, row.level), row.type);
    }
    // A number outside the kinds names no kind, so no ability either.
    EXPECT_FALSE(qv::toResourceKind(4));
    EXPECT_FALSE(qv::toResourceKind(-1));
}

TEST(AbilityIds, InstanceIdsAreConsecutiveAndMissileIdsWrapToZero)
{
    // The first id is only a base to count from, because the counter is static and may already
    // have moved on.
    const std::int32_t first = qv::AbilityIds::nextInstanceId();
    EXPECT_EQ(qv::AbilityIds::nextInstanceId(), first + 1);

    std::uint16_t id = qv::AbilityIds::nextMissileId();
    // Starts wherever the counter stands and ends only when 65535 comes up, so it relies on the
    // ids passing through the top of the 16-bit range. The id after that must be 0, not a skipped
    // or reserved value.
    while (id != 65535)
        id = qv::AbilityIds::nextMissileId();
    EXPECT_EQ(qv::AbilityIds::nextMissileId(), 0);
}

// The bytes a record writes into a message of its own.
template <typename Record>
std::vector<std::uint8_t> bytesOf(Record record)
{
    NetworkMessage message(1);
    qv::RecordWriter writer(message);
    EXPECT_TRUE(record.serialize(writer));
    const std::uint8_t* data = message.getData();
    // The vector copies the bytes before the message that owns them is destroyed.
    return {data, data + message.getDataSize()};
}

TEST(MissileState, BlocksAreLittleEndianImagesAtAnyBitOffset)
{
    qv::MissileStateBlock block;
    block.interceptorWithoutTarget = 1;
    block.boosted = 1;
    block.zapCount = 2;
    block.defenseHits = 3;
    block.reflectable = 1;
    block.reversed = 1;
    block.perfectHit = 1;
    block.reflected = 1;
    block.travelTime = 25.0f;
    block.curveScale = 1.0f;
    block.elapsed = 0.5f;
    block.curveExponent = 1.5f;
    block.paused = 1;
    // 25 bytes: eight single-byte fields, four floats, then the paused byte with no padding after
    // it. The travel time of 25.0f is 0x41C80000, so it appears as 00 00 C8 41.
    const std::vector<std::uint8_t> expected = {1, 1, 2, 3, 1, 1, 1, 1, 0x00, 0x00, 0xC8, 0x41, 0x00, 0x00, 0x80,
        0x3F, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0xC0, 0x3F, 1};
    EXPECT_EQ(bytesOf(block), expected);

    qv::MissileImpactRecord record;
    record.hit = 1;
    record.killed = 1;
    record.damage = 0x01020304;
    record.foeKilled = 1;
    record.perfectHit = 1;
    // The two zeros after killed are padding that puts damage at offset 4. Its four bytes all
    // differ, so a wrong byte order can't pass. Nothing is padded at the end, which leaves 10
    // bytes.
    const std::vector<std::uint8_t> expectedRecord = {1, 1, 0, 0, 0x04, 0x03, 0x02, 0x01, 1, 1};
    EXPECT_EQ(bytesOf(record), expectedRecord);

    // After a bool the blocks start mid-byte; the bool written after them is read back too.
    NetworkMessage message(1);
    qv::RecordWriter writer(message);
    bool before = true;
    bool after = true;
    writer.field("before", before);
    EXPECT_TRUE(block.serialize(writer));
    EXPECT_TRUE(record.serialize(writer));
    writer.field("after", after);
    message.setReadPosition(0);
    qv::RecordReader reader(message);
    // These start as false, so finding true later proves that the bits were really read.
    bool readBefore = false;
    bool readAfter = false;
    qv::MissileStateBlock readBlock;
    qv::MissileImpactRecord readRecord;
    reader.field("before", readBefore);
    // Stops the test on failure, since every later read depends on this one consuming exactly its
    // own length.
    ASSERT_TRUE(readBlock.serialize(reader));
    ASSERT_TRUE(readRecord.serialize(reader));
    reader.field("after", readAfter);
    ASSERT_TRUE(reader.isValid());
    EXPECT_TRUE(readBefore);
    EXPECT_TRUE(readAfter);
    EXPECT_EQ(bytesOf(readBlock), expected);
    EXPECT_EQ(bytesOf(readRecord), expectedRecord);
    // Everything written has been consumed, so another record must fail and mark the reader as cut
    // short. This comes last because the validity check above needs a reader that has not yet
    // failed.
    EXPECT_FALSE(readRecord.serialize(reader));
    EXPECT_TRUE(reader.isCutShort());
}

// Three fields are written to the wire yet don't count as a change by themselves:
// interceptorWithoutTarget, curveScale and elapsed. A block differing only in elapsed time
// compares as unchanged.
TEST(MissileState, OnlyWhatTheClientsShowMakesABlockChanged)
{
    const qv::MissileStateBlock sent;
    const struct {
        const char* field;
        void (*change)(qv::MissileStateBlock&);
        bool changed;
    } rows[] = {
        {"interceptor", [](qv::MissileStateBlock& b) { b.interceptorWithoutTarget = 1; }, false},
        {"boosted", [](qv::MissileStateBlock& b) { b.boosted = 1; }, true},
        {"zaps", [](qv::MissileStateBlock& b) { b.zapCount = 1; }, true},
        {"defence hits", [](qv::MissileStateBlock& b) { b.defenseHits = 1; }, true},
        {"reflectable", [](qv::MissileStateBlock& b) { b.reflectable = 1; }, true},
        {"reversed", [](qv::MissileStateBlock& b) { b.reversed = 1; }, true},
        {"perfect hit", [](qv::MissileStateBlock& b) { b.perfectHit = 1; }, true},
        {"reflected", [](qv::MissileStateBlock& b) { b.reflected = 1; }, true},
        {"travel time", [](qv::MissileStateBlock& b) { b.travelTime = 3.0f; }, true},
        {"curve scale", [](qv::MissileStateBlock& b) { b.curveScale = 1.0f; }, false},
        {"elapsed", [](qv::MissileStateBlock& b) { b.elapsed = 1.0f; }, false},
        {"exponent", [](qv::MissileStateBlock& b) { b.curveExponent = 1.5f; }, true},
        {"paused", [](qv::MissileStateBlock& b) { b.paused = 1; }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        // A fresh default block for each row keeps the row's field as the only possible difference
        // from the sent one.
        qv::MissileStateBlock block;
        row.change(block);
        EXPECT_EQ(block.differsForSend(sent), row.changed);
    }
}
