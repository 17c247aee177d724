/*
 * Writes ability records into network messages and reads them back, checking both what the reader
 * refuses and which fields travel. Each case goes through messageOf, which joins a common head
 * with the given record. For refusals, refusalOf reads that message as a record type that may
 * differ from the written one and returns the reader's reason, which a table compares word for
 * word. The second test measures missile updates against the size of a plain launch, then reads
 * them back to see which optional values arrive.
 */
#include "engine/network/NetworkMessage.h"
#include "game/shared/AbilityPlayersRecord.h"
#include "game/shared/GameMessages.h"
#include "game/shared/MissileBoostStartedRecord.h"
#include "game/shared/MissileBoostUpdateRecord.h"
#include "game/shared/MissileUpdate.h"
#include "game/shared/PuzzleLockStartedRecord.h"
#include "game/shared/PuzzleLockUpdateRecord.h"
#include "game/shared/ResourceAbilityHead.h"
#include "game/shared/StarGeneratorUpdateRecord.h"
#include "game/shared/TimedAbilityStartedRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

using qv::MissileUpdate;
using qv::MissileUpdateKind;
using qv::ResourceAbilityType;
using tamsic::network::NetworkMessage;

// Builds the message with a head of kind 0 and instance 7, the same for every case, so only the
// ability type and the record vary. The record is taken by value, so writing it cannot change the
// caller's object.
NetworkMessage messageOf(qv::ResourceAbilityType type, auto fields)
{
    const qv::ResourceAbilityHead head{.type = static_cast<std::uint8_t>(qv::toWire(type)), .kind = 0, .instance = 7};
    return qv::makeAbilityMessage(qv::msg::Game_PlayerResourceAbilityUpdate, head, fields);
}

// Why the host's message, read back as Read, is refused; empty when it reads whole.
template <typename Read>
std::string refusalOf(ResourceAbilityType type, auto written, Read read = {})
{
    // The written type is deduced while Read is named by the caller, which lets a case write one
    // layout and read another. The temporary message lives until the end of the full expression,
    // long enough for the reason to be fetched.
    return qv::readAbilityFields(messageOf(type, written), read).getReason();
}

// Gives a missile update whose flight state passes the reader's range checks. Cases spoil one
// value of it at a time, so a refusal can only come from that value. Travel time and both curve
// values are set here because, for example, a travel time of 0 is refused.
MissileUpdate flight(MissileUpdateKind kind)
{
    MissileUpdate update;
    update.kind = kind;
    update.state.travelTime = 10.0f;
    update.state.curveScale = 1.0f;
    update.state.curveExponent = 1.0f;
    return update;
}

// A removal as a host that forgot its impact would write it.
struct RemovalWithoutImpact {
    // The members stand in for the part of a MissileUpdate that precedes the impact. The update
    // byte says Removed, so a reader of MissileUpdate goes on to expect an impact that was never
    // written.
    std::uint8_t update = static_cast<std::uint8_t>(MissileUpdateKind::Removed);
    std::uint8_t sender = 0;
    std::uint8_t target = 0;
    std::uint16_t missile = 0;
    qv::MissileStateBlock state = flight(MissileUpdateKind::Removed).state;
    bool swallowed = false;

    template <qv::RecordStream Stream>
    bool serialize(Stream& stream)
    {
        // Order and types here must match what MissileUpdate reads first. If a field moved or
        // changed its width, the reader would stop or fail at another place and the expected "cut
        // short at hit" would no longer be the reason.
        stream.field("update", update);
        stream.field("sender", sender);
        stream.field("target", target);
        stream.field("missile", missile);
        stream.record("state", state);
        stream.field("swallowed", swallowed);
        return stream.isValid();
    }
};

// Changes its own copy and returns it, so a table row can spoil one field inline. The parameter is
// a plain function pointer, so the lambdas passed in cannot capture anything.
MissileUpdate with(MissileUpdate update, void (*change)(MissileUpdate&))
{
    change(update);
    return update;
}

} // namespace

// Each ability record refuses on reading what no host sends, with the reason the client's line gives.
TEST(AbilityRecordsTest, ReadingRefusesWhatNoHostSends)
{
    using Lock = qv::PuzzleLockStartedRecord;
    using LockUpdate = qv::PuzzleLockUpdateRecord;
    const std::string axis = "its lock axis is neither rows nor columns";
    // Shared by the travel time of 0 and the curve scale of 1.5. A clock that is NaN gets a
    // different reason, which names the field, because it is refused as not finite rather than as
    // out of range.
    const std::string flightRange = "its flight state is out of range";
    // An empty expected reason means that the record must be accepted; the lock on rows and the
    // launch are such counterparts to the refusals around them. The reasons are computed while the
    // table is built, before the loop compares them. The radar jam case writes only an
    // AbilityPlayersRecord and reads a TimedAbilityStartedRecord, so the data runs out at the
    // duration.
    const struct {
        const char* name;
        std::string reason;
        std::string expected;
    } cases[] = {
        {"a lock on rows", refusalOf<Lock>(ResourceAbilityType::PuzzleLock, Lock{.axis = 1, .required = 3}), ""},
        {"a lock on no axis", refusalOf<Lock>(ResourceAbilityType::PuzzleLock, Lock{.axis = 0}), axis},
        {"a lock on a third axis", refusalOf<Lock>(ResourceAbilityType::PuzzleLock, Lock{.axis = 3}), axis},
        {"a lock asking fewer than no combos",
            refusalOf<Lock>(ResourceAbilityType::PuzzleLock, Lock{.axis = 2, .required = -1}), "a combo count below 0"},
        {"a lock with fewer than no combos done",
            refusalOf<LockUpdate>(ResourceAbilityType::PuzzleLock, LockUpdate{.done = -1, .axis = 1}),
            "a combo count below 0"},
        {"a star generator of no time",
            refusalOf<qv::StarGeneratorUpdateRecord>(ResourceAbilityType::StarGenerator, qv::StarGeneratorUpdateRecord{}),
            "its duration is not above 0"},
        {"fewer than no boosts",
            refusalOf<qv::MissileBoostStartedRecord>(
                ResourceAbilityType::MissileBoost, qv::MissileBoostStartedRecord{.boosts = -1}),
            "a boost count below 0"},
        {"fewer than no boosts left",
            refusalOf<qv::MissileBoostUpdateRecord>(
                ResourceAbilityType::MissileBoost, qv::MissileBoostUpdateRecord{.boosts = -1}),
            "a boost count below 0"},
        {"a radar jam without its duration",
            refusalOf<qv::TimedAbilityStartedRecord>(ResourceAbilityType::RadarJam, qv::AbilityPlayersRecord{}),
            "cut short at duration"},
        {"a launch", refusalOf<MissileUpdate>(ResourceAbilityType::Missile, flight(MissileUpdateKind::Launched)), ""},
        {"a fourth update kind",
            refusalOf<MissileUpdate>(ResourceAbilityType::Missile,
                with(flight(MissileUpdateKind::Launched),
                    [](MissileUpdate& u) { u.kind = static_cast<MissileUpdateKind>(3); })),
            "unknown update kind"},
        {"a flight of no time",
            refusalOf<MissileUpdate>(ResourceAbilityType::Missile,
                with(flight(MissileUpdateKind::Changed), [](MissileUpdate& u) { u.state.travelTime = 0.0f; })),
            flightRange},
        {"a curve beyond its scale",
            refusalOf<MissileUpdate>(ResourceAbilityType::Missile,
                with(flight(MissileUpdateKind::Changed), [](MissileUpdate& u) { u.state.curveScale = 1.5f; })),
            flightRange},
        {"a clock that is no number",
            refusalOf<MissileUpdate>(ResourceAbilityType::Missile,
                with(flight(MissileUpdateKind::Changed), [](MissileUpdate& u) { u.state.elapsed = NAN; })),
            "elapsed is not a finite number"},
        {"a removal without its impact",
            refusalOf<MissileUpdate>(ResourceAbilityType::Missile, RemovalWithoutImpact{}), "cut short at hit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reason, c.expected);
    }
}

// The fields a missile update carries beyond the common ones follow its kind and the ability's type:
// an interceptor's chased missile at its launch, a triple missile's breakup at its change.
TEST(AbilityRecordsTest, AMissileUpdateCarriesTheFieldsOfItsKindAndType)
{
    // Baseline for the sizes below: a launch of an ordinary missile, with no optional field. Head
    // and common fields are part of it, so they cancel out of each comparison.
    const std::size_t common = messageOf(ResourceAbilityType::Missile, flight(MissileUpdateKind::Launched)).getDataSize();
    const struct {
        const char* name;
        ResourceAbilityType type;
        MissileUpdateKind kind;
        // Whole bytes beyond the baseline: 2 for the chased missile's id at an interceptor's
        // launch, 10 for the impact of a removal.
        std::size_t extraBytes;
        bool chased;
        bool breakup;
        bool impact;
    } cases[] = {
        {"an interceptor's launch", ResourceAbilityType::MissileDefense, MissileUpdateKind::Launched, 2, true, false, false},
        {"an interceptor's change", ResourceAbilityType::MissileDefense, MissileUpdateKind::Changed, 0, false, false, false},
        // One bit more, in the last byte's room.
        {"a triple's change", ResourceAbilityType::TripleMissile, MissileUpdateKind::Changed, 0, false, true, false},
        {"a triple's launch", ResourceAbilityType::TripleMissile, MissileUpdateKind::Launched, 0, false, false, false},
        {"a removal", ResourceAbilityType::Missile, MissileUpdateKind::Removed, 10, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MissileUpdate written = flight(c.kind);
        // The type is set in the record as well as in the head, since the choice of optional
        // fields depends on it. The reading side below gets the same type before it reads.
        written.type = c.type;
        // All three optional values are filled in for every case, even where they must not travel.
        // An interceptor's change, for instance, holds 41 here and must still read back as
        // NO_CHASED_MISSILE.
        written.chasedMissileId = 41;
        written.breakup = true;
        written.impact.damage = 9;
        const NetworkMessage message = messageOf(c.type, written);
        EXPECT_EQ(message.getDataSize(), common + c.extraBytes);

        MissileUpdate read;
        read.type = c.type;
        // Stops the whole test on a refused message, as the values compared next would then be
        // only partly read.
        ASSERT_TRUE(qv::readAbilityFields(message, read).isValid());
        EXPECT_EQ(read.chasedMissileId, c.chased ? 41 : MissileUpdate::NO_CHASED_MISSILE);
        EXPECT_EQ(read.breakup, c.breakup);
        EXPECT_EQ(read.impact.damage, c.impact ? 9 : 0);
    }
}
