#pragma once

#include "game/host/ai/AIState.h"
#include "game/shared/ResourceKind.h"

#include <array>
#include <cstdint>

namespace qv {

// How a bot earns: it has no board, so at a fixed pace it adds simulated puzzle gains to all four of
// its amounts, most to the kind its parent wants, until it holds the wanted amount of that kind.
// Under a puzzle lock it earns nothing and works on the lock instead.
class Puzzle : public AIState {
public:
    static constexpr float WANTED_SCALE = 1.75f;

    AIStateResult enter() override;
    AIStateResult update() override { return earnResources(); }

    void setWantedResource(ResourceKind kind);
    void setWantedAmount(std::int32_t amount) { m_wantedAmount = amount; }
    ResourceKind getWantedResource() const { return m_wantedKind; }
    std::int32_t getWantedAmount() const { return m_wantedAmount; }

    AIStateResult earnResources();
    // One unlock step on the first puzzle lock at the bot; false when there is none.
    bool breakPuzzleLock();

private:
    void readSettings();
    float modifierMultiplier() const;

    std::array<float, RESOURCE_KIND_COUNT> m_weights{1.0f, 1.0f, 1.0f, 1.0f};
    ResourceKind m_wantedKind = ResourceKind::Attack;
    std::int32_t m_wantedAmount = 0;
    std::int32_t m_puzzleAmount = 150;
    float m_puzzleRandomness = 0.5f;
    std::int32_t m_starBoostAmount = 800;
    float m_chanceToUseStar = 0.1f;
    float m_resourcesLowMultiplier = 0.5f;
    float m_resourcesHighMultiplier = 2.0f;
    float m_chainsOnlyMultiplier = 0.75f;
    float m_puzzleDelay = 1.0f;
    float m_puzzleLockDelay = 2.0f;
    float m_stepTimer = 0.0f;
    float m_lockWait = 0.0f;
};

} // namespace qv
