#pragma once

#include <cstdint>

namespace qv {

// The process-wide numbering of ability objects and missiles. Both only count up and are never
// reset, so an id is never reused while the program runs (missile ids wrap after 65535).
class AbilityIds {
public:
    // 0 first; one per ability object created, also for one whose start then fails.
    static std::int32_t nextInstanceId();
    // 0 first; one per missile launched; 65535 is followed by 0.
    static std::uint16_t nextMissileId();
};

} // namespace qv
