#pragma once

#include "engine/core/Vector3.h"
#include "game/client/puzzleview/PuzzleContentSet.h"

#include <cstdint>
#include <string>

namespace qv {

class GameContext;

// The resource bursts of exploded blocks: particle systems taken from a look's pools by key (the
// block kind's wire value, or the fresh-poison key), started on the block's cell and given back to
// their pool after their lifetime. Poison bursts start older than zero and so live a second longer.
class ResourceBursts {
public:
    // Particle systems made for each key of a look.
    static constexpr std::int32_t POOL_SIZE = 32;
    static constexpr float LIFETIME = 2.0f; // seconds
    static constexpr std::int32_t POISON_KEY = 4;
    static constexpr std::int32_t FRESH_POISON_KEY = 5;

    // The context must outlive the bursts.
    explicit ResourceBursts(GameContext& context) : m_context(&context) {}

    // Fills the look's pool of the key with systems of the particle file; a file that does not load
    // leaves the pool short.
    void loadPool(PuzzleContentSet& set, std::int32_t key, const std::string& file) const;
    // Starts a spare system of the key on the look's current frame, at the frame-local place and
    // scale; none when the pool is empty.
    void spawn(PuzzleContentSet& set, std::int32_t key, const tamsic::util::Vector3& place, const tamsic::util::Vector3& scale) const;
    void preUpdate(const PuzzleContentSet& set) const;
    // Ages the look's bursts by dt and gives back those past their lifetime.
    void advance(PuzzleContentSet& set, float dt) const;
    // Gives back every burst of the look at once.
    void returnAll(PuzzleContentSet& set) const;

private:
    void giveBack(PuzzleContentSet& set, const PuzzleContentSet::Burst& burst) const;

    GameContext* m_context;
};

} // namespace qv
