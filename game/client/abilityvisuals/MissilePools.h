#pragma once

#include "game/client/abilityvisuals/AbilityPool.h"
#include "game/client/abilityvisuals/MissileModelSet.h"
#include "game/shared/ResourceAbilityType.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

namespace qv {

class AbilityClientContext;

// What the missile visuals read from the game rules, once with their pools.
struct MissileVisualSettings {
    static constexpr float DEFAULT_SLY_SUB_DELAY = 2.5f;
    static constexpr float DEFAULT_SLY_SUB_DARKEN = 0.5f;

    // How long a missile from a Sly Sub player stays half dark to its target.
    float slySubDelay = DEFAULT_SLY_SUB_DELAY;
    float slySubDarken = DEFAULT_SLY_SUB_DARKEN;
};

// The model sets every missile visual of the run is drawn with: one first-in-first-out pool per
// missile type and part (the three parts of a triple missile have their own models), built up front
// so that a launch only takes a set and a missile that is done gives it back. Its owner builds it on
// the engine systems and lets it go before them; every visual that leases from it goes first.
class MissilePools {
public:
    using Lease = AbilityPool<MissileModelSet>::Lease;

    static constexpr std::size_t SETS_PER_POOL = 60;

    // Six empty pools: every missile then shows nothing.
    MissilePools();
    // Builds the six pools. A pool whose main model or exhaust does not load, or whose explosion
    // effect does not parse, stays empty (an Error line names the file); optional parts a set simply
    // lacks. Without the render system, the particle engine, the resource manager and the sound
    // system every pool stays empty.
    explicit MissilePools(const AbilityClientContext& context, std::size_t setsPerPool = SETS_PER_POOL);

    MissilePools(const MissilePools&) = delete;
    MissilePools& operator=(const MissilePools&) = delete;

    // The set that waited longest, or an empty lease when the pool is empty.
    Lease acquire(ResourceAbilityType type, std::int32_t part);
    std::size_t available(ResourceAbilityType type, std::int32_t part) const;
    // The sets out on loan from every pool.
    std::size_t lent() const;
    // The number of sets each pool was built with (0 when empty).
    std::size_t getSetsPerPool() const { return m_setsPerPool; }

    const MissileVisualSettings& getSettings() const { return m_settings; }

private:
    using Key = std::pair<ResourceAbilityType, std::int32_t>;

    void fill(const AbilityClientContext& context, std::size_t setsPerPool);

    std::map<Key, AbilityPool<MissileModelSet>> m_pools;
    std::size_t m_setsPerPool = 0;
    MissileVisualSettings m_settings;
};

} // namespace qv
