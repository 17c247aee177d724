#pragma once

#include "game/shared/ResourceAbilityType.h"
#include "game/shared/ResourceKind.h"

#include <cstdint>

namespace qv {

// What a resource ability tells its user's server player when it starts and when it ends. The
// abilities fill it; the server player keeps its records from it.
struct AbilityReport {
    ResourceAbilityType type = ResourceAbilityType::Missile;
    ResourceKind resourceKind = ResourceKind::Attack;
    std::uint8_t senderId = 0;
    std::uint8_t targetId = 0;
    // Attack abilities: the damage their missiles dealt and whether they are perfect hits.
    std::int32_t damageDealt = 0;
    bool perfectHit = false;
    // By type: missiles zapped, reflected or saved by a boost, successful radar jams, or the
    // charges a power-up used.
    std::int32_t count = 0;
    // A missile defence that shot a missile down; a black hole that filled.
    bool succeeded = false;
};

} // namespace qv
