/*
 * Checks the record streams, where one serialize method per struct names the fields once and
 * serves to write, to read and to describe them. RecordWriter puts the fields into a
 * NetworkMessage in call order, RecordReader takes them out in the same order and refuses what
 * breaks a limit, and fieldsOf gives the list as text. A reader that has failed keeps its first
 * reason and leaves later fields alone, so serialize methods can run on without a test after each
 * field. The structs below are small records made to reach one feature each.
 */
#include "game/shared/RecordStream.h"

#include "engine/network/NetworkMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using qv::RecordReader;
using qv::RecordWriter;
using tamsic::network::NetworkMessage;

namespace {

struct Entry {
    // The describer uses this as the record's name wherever another record holds it, as in
    // "first:entry".
    static constexpr const char* NAME = "entry";
    std::int16_t value = 0;
    bool flag = false;

    // Not const, because the same method fills the members when the stream is a reader. The order
    // of the calls is the order on the wire.
    template <qv::RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("value", value);
        stream.field("flag", flag);
        return stream.isValid();
    }
};

// One field of every kind, a nested record, a list and a check of its own.
struct Sample {
    std::uint8_t id = 0;
    std::int8_t offset = 0;
    std::uint16_t code = 0;
    std::int32_t amount = 0;
    float time = 0.0f;
    bool ready = false;
    std::wstring name;
    Entry first;
    std::vector<Entry> entries;

    template <qv::RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("id", id);
        stream.field("offset", offset);
        stream.field("code", code);
        stream.field("amount", amount);
        stream.field("time", time);
        stream.field("ready", ready);
        // The 8 is the longest name in units that reading accepts, and the 3 further down is the
        // most entries. Reading checks both against the count that arrives.
        stream.field("name", name, 8);
        stream.padding("gap", 2);
        stream.record("first", first);
        stream.list("entries", entries, 3);
        // Runs after the fields, so on reading it sees the amount that arrived. If a field failed
        // earlier, that reason stays and this one is dropped.
        return stream.require(amount >= 0, "a negative amount");
    }
};

Sample filled()
{
    Sample sample;
    // The id is above 127 and the code above 32767, so either one would turn negative if it were
    // read as a signed number.
    sample.id = 200;
    sample.offset = -3;
    sample.code = 0xBEEF;
    sample.amount = 1234567;
    sample.time = 2.5f;
    sample.ready = true;
    sample.name = L"Ann";
    sample.first = {-7, true};
    sample.entries = {{1, false}, {2, true}};
    return sample;
}

NetworkMessage written(Sample sample)
{
    NetworkMessage message;
    RecordWriter writer(message);
    // The result is dropped on purpose: some tests write samples that break the record's rules,
    // and their bytes must still reach the reader.
    static_cast<void>(sample.serialize(writer));
    return message;
}

RecordReader read(const NetworkMessage& message, Sample& sample)
{
    // The read position belongs to the message and can be moved even on a const one, so it is set
    // back here wherever an earlier read stopped.
    message.setReadPosition(0);
    RecordReader reader(message);
    static_cast<void>(sample.serialize(reader));
    return reader;
}

// A wide value with a check of its own, then a narrow one.
struct WideThenNarrow {
    // Starting values that the test bytes do not contain, so a field that was not read can be told
    // from one that was.
    std::int32_t wide = -1;
    std::uint8_t narrow = 7;

    template <qv::RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("wide", wide);
        // The result is not looked at here. The stream remembers the failure, and that alone keeps
        // the next field from being read.
        stream.require(wide != 0, "wide ", wide, " out of range");
        stream.field("narrow", narrow);
        return stream.isValid();
    }
};

struct ShortList {
    std::vector<Entry> entries;

    template <qv::RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.shortList("entries", entries, 3);
        return stream.isValid();
    }
};

// An extra field that travels only with the long form.
struct Tagged {
    bool long_ = false;
    std::int32_t extra = 0;
    std::uint8_t last = 0;

    template <qv::RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("long", long_);
        // The condition must already be known on both sides, so the field that holds it goes
        // before this call: the reader decides by the value it has just read.
        stream.optional("long", long_, [&] { stream.field("extra", extra); });
        stream.field("last", last);
        return stream.isValid();
    }
};

} // namespace

TEST(RecordStreamTest, OneListWritesReadsAndDescribesARecord)
{
    const NetworkMessage message = written(filled());
    Sample copy;
    const RecordReader reader = read(message, copy);
    ASSERT_TRUE(reader.isValid()) << reader.getReason();
    // Less than a whole byte left means the reader consumed what the writer produced, down to the
    // padding.
    EXPECT_LT(reader.bitsLeft(), 8u); // the last byte's unused bits
    EXPECT_EQ(copy.id, 200);
    EXPECT_EQ(copy.offset, -3);
    EXPECT_EQ(copy.code, 0xBEEF);
    EXPECT_EQ(copy.amount, 1234567);
    EXPECT_EQ(copy.time, 2.5f);
    EXPECT_TRUE(copy.ready);
    EXPECT_EQ(copy.name, L"Ann");
    EXPECT_EQ(copy.first.value, -7);
    ASSERT_EQ(copy.entries.size(), 2u);
    EXPECT_EQ(copy.entries[1].value, 2);
    EXPECT_TRUE(copy.entries[1].flag);

    qv::RecordDescriber::NamedRecords named;
    EXPECT_EQ(qv::fieldsOf<Sample>(&named),
        "id:u8 offset:i8 code:u16 amount:i32 time:f32 ready:bool name:text gap:pad2 first:entry entries:[entry]");
    // Entry appears twice in the sample, as first and inside the list, but its own fields are
    // listed once.
    EXPECT_EQ(named, (qv::RecordDescriber::NamedRecords{{"entry", "value:i16 flag:bool"}}));
}

TEST(RecordStreamTest, ReadingRefusesWhatTheRecordCannotTakeAndKeepsTheFirstReason)
{
    const NetworkMessage whole = written(filled());
    const struct {
        const char* name;
        std::function<NetworkMessage()> make;
        bool cutShort;
        std::string reason;
    } cases[] = {
        {"cut inside the list",
            [&] {
                // The last byte holds the second entry's flag and the end of its value. Without it
                // the value no longer fits, and that is the field the reason names.
                NetworkMessage cut(0, 0, 0, whole.getData(), whole.getDataSize() - 1);
                return cut;
            },
            true, "cut short at value"},
        {"empty", [] { return NetworkMessage(); }, true, "cut short at id"},
        {"time not a number",
            [] {
                Sample sample = filled();
                sample.time = std::numeric_limits<float>::quiet_NaN();
                return written(sample);
            },
            false, "time is not a finite number"},
        {"name too long",
            [] {
                Sample sample = filled();
                // Nine units, one more than the field takes.
                sample.name = L"Anastasia";
                return written(sample);
            },
            false, "name longer than 8 units"},
        {"a name of a negative length",
            [] {
                // No real string has a length of -1, so the fields before the name are written one
                // by one and the count is then put in raw.
                const Sample sample = filled();
                NetworkMessage message;
                RecordWriter writer(message);
                writer.field("id", sample.id);
                writer.field("offset", sample.offset);
                writer.field("code", sample.code);
                writer.field("amount", sample.amount);
                writer.field("time", sample.time);
                writer.field("ready", sample.ready);
                message.writeInt32(-1);
                return message;
            },
            false, "name: a count of -1 is no text's length"},
        {"more entries than the list takes",
            [] {
                Sample sample = filled();
                sample.entries.resize(4);
                return written(sample);
            },
            false, "entries: a count of 4 is more than the record takes"},
        {"the record's own check, after the first failure",
            [] {
                Sample sample = filled();
                sample.amount = -1;
                // Both the time and the amount are wrong. The time is read first, so its reason is
                // the one that remains.
                sample.time = std::numeric_limits<float>::infinity();
                return written(sample);
            },
            false, "time is not a finite number"},
        {"the record's own check",
            [] {
                Sample sample = filled();
                sample.amount = -1;
                return written(sample);
            },
            false, "a negative amount"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sample copy;
        const RecordReader reader = read(c.make(), copy);
        EXPECT_FALSE(reader.isValid());
        EXPECT_EQ(reader.isCutShort(), c.cutShort);
        EXPECT_EQ(reader.getReason(), c.reason);
    }

    // A list count larger than what is left is refused before anything is made for it.
    NetworkMessage huge;
    RecordWriter writer(huge);
    // A list starts with a 32-bit count, so this one field passes for a list of a million entries.
    // The limit below is two million, which leaves the missing bytes as the cause of the refusal.
    writer.field("count", std::int32_t{1'000'000});
    std::vector<Entry> entries;
    huge.setReadPosition(0);
    RecordReader reader(huge);
    reader.list("entries", entries, 2'000'000);
    EXPECT_FALSE(reader.isValid());
    EXPECT_TRUE(entries.empty());
}

// After the first failure no field reads anything, not even one that what is left would hold: the
// fields after it keep their values. A refusal's reason is joined from its parts, naming the field.
TEST(RecordStreamTest, NoFieldAfterTheFirstFailureReadsAnything)
{
    // In the first row the wide field needs 32 bits and finds 24, so it keeps its -1. In the
    // second it reads 0, stores it and is then refused: the refused value stays in the struct, and
    // the 5 behind it is not read.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::int32_t wide;
        std::string reason;
    } cases[] = {
        {"three bytes: no wide value, one byte left for the narrow one", {1, 2, 3}, -1, "cut short at wide"},
        {"a wide value refused", {0, 0, 0, 0, 5}, 0, "wide 0 out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NetworkMessage message(0, 0, 0, c.bytes.data(), c.bytes.size());
        RecordReader reader(message);
        WideThenNarrow pair;
        EXPECT_FALSE(pair.serialize(reader));
        EXPECT_EQ(pair.wide, c.wide);
        EXPECT_EQ(pair.narrow, 7);
        EXPECT_EQ(reader.getReason(), c.reason);
    }
}

// A list with a 16-bit count: the count takes two bytes before the records, and reading refuses a
// count above the limit or above what is left.
TEST(RecordStreamTest, AShortListCountsInSixteenBits)
{
    EXPECT_EQ(qv::fieldsOf<ShortList>(), "entries:u16[entry]");

    NetworkMessage message;
    RecordWriter writer(message);
    ShortList pair{.entries = {{0x0102, true}, {-1, false}}};
    ASSERT_TRUE(pair.serialize(writer));
    message.setReadPosition(0);
    // Read back with plain calls to show the layout: the count comes first, and the first entry's
    // value follows it directly.
    EXPECT_EQ(message.readInt16(), 2);
    EXPECT_EQ(message.readInt16(), 0x0102);

    ShortList copy;
    message.setReadPosition(0);
    RecordReader reader(message);
    ASSERT_TRUE(copy.serialize(reader)) << reader.getReason();
    ASSERT_EQ(copy.entries.size(), 2u);
    EXPECT_EQ(copy.entries[0].value, 0x0102);
    EXPECT_TRUE(copy.entries[0].flag);
    EXPECT_EQ(copy.entries[1].value, -1);

    // 4 is one over the limit. The count is unsigned, so -1 arrives as 65535 and is refused as too
    // large, not as negative.
    for (const std::int16_t count : {std::int16_t{4}, std::int16_t{-1}}) {
        NetworkMessage bad;
        bad.writeInt16(count);
        bad.writeInt32(0);
        bad.setReadPosition(0);
        RecordReader refused(bad);
        ShortList none;
        EXPECT_FALSE(none.serialize(refused)) << count;
        EXPECT_TRUE(none.entries.empty());
        EXPECT_EQ(refused.getReason(), "entries: a count of " + std::to_string(static_cast<std::uint16_t>(count)) +
                                           " is more than the record takes");
    }
}

// An optional part travels only when its condition holds, on both sides; the description lists it
// with its condition.
TEST(RecordStreamTest, AnOptionalPartTravelsOnlyWhenItsConditionHolds)
{
    EXPECT_EQ(qv::fieldsOf<Tagged>(), "long:bool extra:i32?long last:u8");

    for (const bool isLong : {false, true}) {
        SCOPED_TRACE(isLong);
        NetworkMessage message;
        RecordWriter writer(message);
        // The extra value is set in both rounds, so in the short form its absence from the copy is
        // due to the condition.
        Tagged tagged{.long_ = isLong, .extra = 7, .last = 9};
        ASSERT_TRUE(tagged.serialize(writer));
        // The short form is 1 + 8 = 9 bits, so two bytes. The long form adds 32 and makes 41 bits,
        // so six bytes.
        EXPECT_EQ(message.getDataSize(), isLong ? 6u : 2u);

        Tagged copy;
        message.setReadPosition(0);
        RecordReader reader(message);
        ASSERT_TRUE(copy.serialize(reader)) << reader.getReason();
        // In the short form the copy keeps its default 0. The 9 read after it shows that the
        // reader skipped the part and did not take its bits from the next field.
        EXPECT_EQ(copy.extra, isLong ? 7 : 0);
        EXPECT_EQ(copy.last, 9);
    }
}
