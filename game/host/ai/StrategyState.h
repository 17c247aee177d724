#pragma once

#include "game/host/abilities/ResourceAbility.h"
#include "game/host/ai/AIState.h"

#include <cstdint>
#include <string>

namespace qv {

class Player;

// A plan: on its first resume it queues the steps that carry it out, usually earning a resource up
// to the amount that buys an ability level and then spending it. A step that ends ends the plan the
// same way. Its heuristic says how attractive it is now for the asking bot and target.
class StrategyState : public AIState {
public:
    AIStateResult onResume(AIStateResult childResult) override;

protected:
    virtual AIStateResult plan() = 0;

    // Earn the kind up to the amount, then the use state of the key (aimed at the target when given).
    void queuePuzzle(ResourceKind kind, std::int32_t amount);
    void queueUse(const std::string& key, std::uint8_t target = NO_TARGET);

    // Whether a plan's heuristic scale has an "SD" twin for sudden death or stays the same there.
    enum class SuddenDeathScale : std::uint8_t { Same, Own };
    // "<name>HeuristicScale", or its "SD" twin while the bot fights in sudden death when it has one.
    float scale(const std::string& name, SuddenDeathScale suddenDeathScale) const;
    float base(const std::string& name) const;
    // A game-rules damage value, truncated.
    std::int32_t damageRule(const std::string& key, float factor = 1.0f) const;

    // Abilities at a player (his own included) and from the bot (its own included).
    ResourceAbility::AbilityList abilitiesAt(std::uint8_t playerId) const;
    ResourceAbility::AbilityList abilitiesFromBot() const;
    bool isOn(std::uint8_t playerId, ResourceAbilityType type) const;
    std::int32_t amount(ResourceKind kind) const;
    const Player* targetPlayer() const;
    std::uint8_t botId() const;
    // Elapsed below that fraction of its duration; an ability without a duration has run its course.
    static bool hasRunLessThan(const ResourceAbility& ability, float fraction);
};

} // namespace qv
