#include "engine/network/NetworkMessage.h"
#include "game/shared/GameMessages.h"
#include "game/shared/MissileSystemUpdatePayload.h"
#include "game/shared/MissileUpdate.h"
#include "game/shared/RecordStream.h"
#include "game/shared/ResourceAbilityHead.h"
#include "support/BenchClocks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using testsupport::median;

using qv::MissileProgressRecord;
using qv::MissileSystemUpdatePayload;
using qv::MissileUpdate;
using qv::MissileUpdateKind;
using qv::ResourceAbilityHead;
using tamsic::network::NetworkMessage;

constexpr int MESSAGES_PER_BATCH = 500;
constexpr std::size_t MISSILES_IN_FLIGHT = 30;

// A missile of a plain missile ability that changed in flight, as the host sends it.
MissileUpdate changedMissile()
{
    MissileUpdate update;
    update.type = qv::ResourceAbilityType::Missile;
    update.instanceId = 41;
    update.kind = MissileUpdateKind::Changed;
    update.senderId = 2;
    update.targetId = 5;
    update.missileId = 1234;
    update.state.boosted = 1;
    update.state.travelTime = 25.0f;
    update.state.curveScale = 0.5f;
    update.state.elapsed = 3.25f;
    update.state.curveExponent = 1.5f;
    return update;
}

ResourceAbilityHead headOf(const MissileUpdate& update)
{
    return {.type = static_cast<std::uint8_t>(update.type), .kind = 0, .instance = update.instanceId};
}

// Thirty missiles' ids and the share of their way each has come, as the host sends them every step.
MissileSystemUpdatePayload progressOfThirtyMissiles()
{
    MissileSystemUpdatePayload payload;
    for (std::size_t i = 0; i < MISSILES_IN_FLIGHT; ++i) {
        const auto id = static_cast<std::uint16_t>(100 + 3 * i);
        payload.missiles.push_back({.id = id, .progress = 0.03f * static_cast<float>(i)});
    }
    return payload;
}

// The same messages written and read by hand, field by field with the message's own calls, with the
// checks the records make: every value there whole, the kind known, every real finite, the flight
// possible, a list's count within what is left.
namespace byhand {

void writeState(NetworkMessage& out, const qv::MissileStateBlock& s)
{
    out.writeInt8(s.interceptorWithoutTarget);
    out.writeInt8(s.boosted);
    out.writeInt8(s.zapCount);
    out.writeInt8(s.defenseHits);
    out.writeInt8(s.reflectable);
    out.writeInt8(s.reversed);
    out.writeInt8(s.perfectHit);
    out.writeInt8(s.reflected);
    out.writeFloat(s.travelTime);
    out.writeFloat(s.curveScale);
    out.writeFloat(s.elapsed);
    out.writeFloat(s.curveExponent);
    out.writeInt8(s.paused);
}

NetworkMessage writeUpdate(const MissileUpdate& update)
{
    NetworkMessage out(qv::msg::Game_PlayerResourceAbilityUpdate);
    out.writeInt8(static_cast<std::int32_t>(update.type));
    out.writeInt8(0);
    out.writeInt32(update.instanceId);
    out.writeInt8(static_cast<std::int32_t>(update.kind));
    out.writeInt8(update.senderId);
    out.writeInt8(update.targetId);
    out.writeInt16(update.missileId);
    writeState(out, update.state);
    out.writeBool(update.swallowed);
    return out;
}

// Each value read whole or the message refused, as the hand-written readers did.
template <typename Value>
bool take(const NetworkMessage& in, Value& value)
{
    return in.tryRead(value);
}

bool take(const NetworkMessage& in, std::uint8_t& value)
{
    std::int8_t wire = 0;
    const bool whole = in.tryRead(wire);
    value = static_cast<std::uint8_t>(wire);
    return whole;
}

bool take(const NetworkMessage& in, std::uint16_t& value)
{
    std::int16_t wire = 0;
    const bool whole = in.tryRead(wire);
    value = static_cast<std::uint16_t>(wire);
    return whole;
}

bool take(const NetworkMessage& in, float& value)
{
    return in.tryRead(value) && std::isfinite(value);
}

bool readState(const NetworkMessage& in, qv::MissileStateBlock& s)
{
    return take(in, s.interceptorWithoutTarget) && take(in, s.boosted) && take(in, s.zapCount)
        && take(in, s.defenseHits) && take(in, s.reflectable) && take(in, s.reversed) && take(in, s.perfectHit)
        && take(in, s.reflected) && take(in, s.travelTime) && take(in, s.curveScale) && take(in, s.elapsed)
        && take(in, s.curveExponent) && take(in, s.paused) && s.travelTime > 0.0f && s.curveExponent > 0.0f
        && s.curveScale >= 0.0f && s.curveScale <= 1.0f;
}

bool readUpdate(const NetworkMessage& in, MissileUpdate& update)
{
    in.setReadPosition(0);
    std::uint8_t type = 0;
    std::int8_t kind = 0;
    std::uint8_t updateKind = 0;
    if (!take(in, type) || !take(in, kind) || !take(in, update.instanceId) || !take(in, updateKind)
        || updateKind > static_cast<std::uint8_t>(MissileUpdateKind::Removed))
        return false;
    update.type = static_cast<qv::ResourceAbilityType>(type);
    update.kind = static_cast<MissileUpdateKind>(updateKind);
    return take(in, update.senderId) && take(in, update.targetId) && take(in, update.missileId)
        && readState(in, update.state) && take(in, update.swallowed);
}

NetworkMessage writeProgress(const MissileSystemUpdatePayload& payload)
{
    NetworkMessage out(qv::msg::Game_MissileSystemUpdate);
    out.writeInt16(static_cast<std::int32_t>(payload.missiles.size()));
    for (const MissileProgressRecord& missile : payload.missiles) {
        out.writeInt16(missile.id);
        out.writeFloat(missile.progress);
    }
    return out;
}

bool readProgress(const NetworkMessage& in, MissileSystemUpdatePayload& payload)
{
    in.setReadPosition(0);
    std::uint16_t count = 0;
    // A count no more than the bits left, as the record's list takes it.
    if (!take(in, count) || std::size_t{count} > in.getDataSize() * 8 - in.getReadPosition())
        return false;
    payload.missiles.resize(count);
    for (MissileProgressRecord& missile : payload.missiles)
        if (!take(in, missile.id) || !take(in, missile.progress))
            return false;
    return true;
}

} // namespace byhand

bool sameBytes(const NetworkMessage& a, const NetworkMessage& b)
{
    return a.getDataSize() == b.getDataSize() && std::equal(a.getData(), a.getData() + a.getDataSize(), b.getData());
}

// Kept out of line, so that both ways are compiled alike and each shows on its own in a profile.
template <typename Batch>
[[gnu::noinline]] double secondsOf(Batch batch)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < MESSAGES_PER_BATCH; ++i)
        batch();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times batches of the records' way and the hand's in turn, the first of the two changing every
// iteration, and prints the median of each with their ratio.
template <typename ByRecord, typename ByHand>
void compare(benchmark::State& state, const char* what, ByRecord byRecord, ByHand byHand)
{
    std::vector<double> records;
    std::vector<double> hands;
    bool recordFirst = true;
    for (auto _ : state) {
        if (recordFirst)
            records.push_back(secondsOf(byRecord));
        hands.push_back(secondsOf(byHand));
        if (!recordFirst)
            records.push_back(secondsOf(byRecord));
        recordFirst = !recordFirst;
        state.SetIterationTime(records.back());
    }
    const double perRecord = median(records) / MESSAGES_PER_BATCH * 1e9;
    const double perHand = median(hands) / MESSAGES_PER_BATCH * 1e9;
    const double ratio = perHand > 0.0 ? perRecord / perHand : 0.0;
    state.counters["record_ns"] = perRecord;
    state.counters["hand_ns"] = perHand;
    state.counters["record_per_hand"] = ratio;
    std::printf("%s written and read: through its record %.1f ns, by hand %.1f ns, ratio %.3f\n", what, perRecord,
                perHand, ratio);
}

// A missile's update, head and fields, written and read through its records against the same by
// hand: what the records cost beyond the hand-written code.
void BM_MissileUpdateRecordAgainstHand(benchmark::State& state)
{
    MissileUpdate sent = changedMissile();
    if (!sameBytes(qv::makeAbilityMessage(qv::msg::Game_PlayerResourceAbilityUpdate, headOf(sent), sent),
            byhand::writeUpdate(sent))) {
        state.SkipWithError("the hand's bytes are not the record's");
        return;
    }
    MissileUpdate received;
    compare(
        state, "missile update",
        [&] {
            const NetworkMessage message =
                qv::makeAbilityMessage(qv::msg::Game_PlayerResourceAbilityUpdate, headOf(sent), sent);
            received.type = sent.type;
            benchmark::DoNotOptimize(qv::readAbilityFields(message, received).isValid());
        },
        [&] {
            const NetworkMessage message = byhand::writeUpdate(sent);
            benchmark::DoNotOptimize(byhand::readUpdate(message, received));
        });
}
BENCHMARK(BM_MissileUpdateRecordAgainstHand)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

// The progress of thirty missiles, written and read through its record against the same by hand.
void BM_MissileProgressRecordAgainstHand(benchmark::State& state)
{
    MissileSystemUpdatePayload sent = progressOfThirtyMissiles();
    if (!sameBytes(qv::makeMessage(sent), byhand::writeProgress(sent))) {
        state.SkipWithError("the hand's bytes are not the record's");
        return;
    }
    MissileSystemUpdatePayload received;
    compare(
        state, "progress of 30 missiles",
        [&] {
            const NetworkMessage message = qv::makeMessage(sent);
            benchmark::DoNotOptimize(qv::readMessage(message, received).isValid());
        },
        [&] {
            const NetworkMessage message = byhand::writeProgress(sent);
            benchmark::DoNotOptimize(byhand::readProgress(message, received));
        });
}
BENCHMARK(BM_MissileProgressRecordAgainstHand)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

} // namespace
