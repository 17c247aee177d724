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

    bool serialize(RecordStream& stream);
};

} // namespace qv
