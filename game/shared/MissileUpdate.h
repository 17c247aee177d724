#pragma once

#include "game/shared/AbilityTypes.h"
#include "game/shared/MissileState.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// The fields of a missile ability's update (missile, triple, monster or interceptor) after the
// message's head: what happened to which missile, with the fields its kind and the ability's type
// carry. Reading refuses an unknown update kind and a state no flight can have: a travel time or
// curve exponent not above 0, or a curve scale outside 0..1.
struct MissileUpdate {
    static constexpr const char* NAME = "missileUpdate";
    static constexpr std::uint16_t NO_CHASED_MISSILE = 0xFFFF;

    // From the message's head, set before the fields are read or written: the optional fields
    // depend on the type.
    ResourceAbilityType type = ResourceAbilityType::Missile;
    std::int32_t instanceId = 0;

    MissileUpdateKind kind = MissileUpdateKind::Launched;
    std::uint8_t senderId = 0;
    std::uint8_t targetId = 0;
    std::uint16_t missileId = 0;
    MissileStateBlock state;
    MissileImpactRecord impact;                        // its removal
    bool swallowed = false;
    std::uint16_t chasedMissileId = NO_CHASED_MISSILE; // an interceptor's launch
    bool breakup = false;                              // a triple missile's change

    // In the header, inline: the host writes an update for every missile that changes in flight.
    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        auto kindNumber = static_cast<std::uint8_t>(kind);
        stream.field("update", kindNumber, atMost(static_cast<std::uint8_t>(MissileUpdateKind::Removed)),
            "unknown update kind");
        if (!stream.isValid())
            return false;
        kind = static_cast<MissileUpdateKind>(kindNumber);
        stream.field("sender", senderId);
        stream.field("target", targetId);
        stream.field("missile", missileId);
        stream.record("state", state, &MissileStateBlock::isFlight, "its flight state is out of range");
        stream.optional("removed", kind == MissileUpdateKind::Removed, [&] { stream.record("impact", impact); });
        stream.field("swallowed", swallowed);
        stream.optional("interceptorLaunched",
            kind == MissileUpdateKind::Launched && type == ResourceAbilityType::MissileDefense,
            [&] { stream.field("chased", chasedMissileId); });
        stream.optional("tripleChanged",
            kind == MissileUpdateKind::Changed && type == ResourceAbilityType::TripleMissile,
            [&] { stream.field("breakup", breakup); });
        return stream.isValid();
    }
};

} // namespace qv
