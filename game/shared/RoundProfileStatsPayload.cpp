/*
 * Carries a player's round records between a PlayerRecords set and the message: of() copies the
 * set into the payload's array, serialize() passes the array through a stream, and toRecords()
 * builds a set from it again. The index alone ties a record to its slot and to its name in
 * FIELD_NAMES, so all of them must keep the same order.
 */
#include "game/shared/RoundProfileStatsPayload.h"

#include "game/shared/RecordStream.h"

#include <cstddef>

namespace qv {

namespace {

// The wire's names of the records, in PlayerRecords' order.
constexpr std::array<const char*, PlayerRecords::RECORD_COUNT> FIELD_NAMES = {"biggestTransform",
    "biggestChainTransform", "boardClears", "lineCombos", "starsTransformed", "defenseStreak", "biggestReflect",
    "biggestZapp", "tripleMissilesShotDown", "healthRegained", "killingStreak", "kills", "damageInOneLife",
    "damageInOneAttack", "perfectHitsInARow", "radarJams", "wormholes", "missileBoostSaves", "powerBoostStreak",
    "dpcScore"};

} // namespace

RoundProfileStatsPayload RoundProfileStatsPayload::of(const PlayerRecords& round)
{
    RoundProfileStatsPayload payload;
    for (std::size_t i = 0; i < payload.records.size(); ++i)
        payload.records[i] = round.getRecord(static_cast<std::int32_t>(i));
    return payload;
}

PlayerRecords RoundProfileStatsPayload::toRecords() const
{
    PlayerRecords round;
    for (std::size_t i = 0; i < records.size(); ++i)
        round.setRecord(static_cast<std::int32_t>(i), records[i]);
    return round;
}

template <RecordStream Stream>
bool RoundProfileStatsPayload::serialize(Stream& stream)
{
    // The name goes in twice, as the field's name and as the start of the refusal's text, as in
    // "kills below 0".
    for (std::size_t i = 0; i < records.size(); ++i)
        stream.field(FIELD_NAMES[i], records[i], atLeast(0.0f), FIELD_NAMES[i], " below 0");
    return stream.isValid();
}

// The template's body is visible only in this source file, so a further stream type needs its own
// instantiation here to link.
template bool RoundProfileStatsPayload::serialize(RecordWriter&);
template bool RoundProfileStatsPayload::serialize(RecordReader&);
template bool RoundProfileStatsPayload::serialize(RecordDescriber&);

} // namespace qv
