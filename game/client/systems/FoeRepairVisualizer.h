#pragma once

#include "game/client/abilityvisuals/AbilityPool.h"
#include "game/client/systems/RepairEffect.h"

#include <cstddef>
#include <memory>

namespace tamsic::scene {
class Model;
}

namespace qv {

class GameContext;

// The pool of repair effects lent to the repair visuals, built once per run. Its effects hold device
// resources, so its owner lets it go before the render system, and every visual that leases from it
// goes first.
class FoeRepairVisualizer {
public:
    static constexpr std::size_t POOL_SIZE = 6;
    using Lease = AbilityPool<RepairEffect>::Lease;

    // No model and no effects: the visuals play without an effect.
    FoeRepairVisualizer() = default;
    // Loads the repair model and builds the effects; without the model the pool stays empty and the
    // visuals play without an effect.
    explicit FoeRepairVisualizer(GameContext& context);

    FoeRepairVisualizer(const FoeRepairVisualizer&) = delete;
    FoeRepairVisualizer& operator=(const FoeRepairVisualizer&) = delete;

    // The front effect, or an empty lease when the pool is empty.
    Lease take() { return m_pool.take(); }
    std::size_t getPoolSize() const { return m_pool.size(); }
    std::size_t getLentCount() const { return m_pool.lent(); }
    bool hasModel() const { return m_model != nullptr; }

private:
    // The effects are built on the model, so they go first.
    std::shared_ptr<tamsic::scene::Model> m_model;
    AbilityPool<RepairEffect> m_pool;
};

} // namespace qv
