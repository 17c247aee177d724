#pragma once

#include <cstddef>
#include <deque>
#include <memory>

namespace tamsic::scene {
class Model;
}

namespace qv {

class GameContext;
class RepairEffect;

// The shared pool of repair effects, built once per run and lent to the repair visuals. Its effects
// hold device resources, so whoever fills it empties it before the render system goes.
class FoeRepairVisualizer {
public:
    static constexpr std::size_t POOL_SIZE = 6;

    FoeRepairVisualizer() = delete;

    // Loads the repair model and builds the effects; without the model the pool stays empty and the
    // visuals play without an effect.
    static void createPools(GameContext& context);
    // Releases the pool and the model.
    static void releasePools();

    // The front effect, or none when the pool is empty.
    static std::shared_ptr<RepairEffect> take();
    static void giveBack(std::shared_ptr<RepairEffect> effect);
    static std::size_t getPoolSize() { return s_pool.size(); }
    static bool hasModel() { return s_model != nullptr; }

private:
    static inline std::deque<std::shared_ptr<RepairEffect>> s_pool;
    static inline std::shared_ptr<tamsic::scene::Model> s_model;
};

} // namespace qv
