/*
 * Carries one missile update through a stream: the kind first, then the common fields, with extra
 * parts chosen by kind and ability type.
 */
#include "game/shared/MissileUpdate.h"

#include <cmath>

namespace qv {
namespace {

// A NaN fails each comparison, so only the clock needs a finiteness test.
bool isFlightState(const MissileStateBlock& state)
{
    return state.travelTime > 0.0f && state.curveExponent > 0.0f && state.curveScale >= 0.0f
        && state.curveScale <= 1.0f && std::isfinite(state.elapsed);
}

} // namespace

bool MissileUpdate::serialize(RecordStream& stream)
{
    auto kindNumber = static_cast<std::uint8_t>(kind);
    stream.field("update", kindNumber);
    // Checked before the cast, since the kind decides which optional parts follow.
    if (!stream.require(kindNumber <= static_cast<std::uint8_t>(MissileUpdateKind::Removed), "unknown update kind"))
        return false;
    kind = static_cast<MissileUpdateKind>(kindNumber);
    stream.field("sender", senderId);
    stream.field("target", targetId);
    stream.field("missile", missileId);
    stream.record("state", state);
    stream.optional("removed", kind == MissileUpdateKind::Removed, [&] { stream.record("impact", impact); });
    stream.field("swallowed", swallowed);
    // The ability type is not among the fields streamed here, so it must be set before reading.
    stream.optional("interceptorLaunched",
        kind == MissileUpdateKind::Launched && type == ResourceAbilityType::MissileDefense,
        [&] { stream.field("chased", chasedMissileId); });
    stream.optional("tripleChanged", kind == MissileUpdateKind::Changed && type == ResourceAbilityType::TripleMissile,
        [&] { stream.field("breakup", breakup); });
    stream.require(isFlightState(state), "its flight state is out of range");
    return stream.isValid();
}

} // namespace qv
