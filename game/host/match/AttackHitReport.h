#pragma once

#include <cstdint>

namespace qv {

// One missile impact as the missile code reports it to the attacker's server player.
struct AttackHitReport {
    bool hit = false;
    bool killed = false;       // the target's health went from above 0 to 0
    bool shieldBroken = false;
    std::int32_t damage = 0;   // shield lost when the target had a shield, else health lost
    bool foeKilled = false;    // killed, and the target was a foe of the attacker
    bool perfectHit = false;
};

} // namespace qv
