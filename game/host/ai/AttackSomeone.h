#pragma once

#include "game/host/ai/AIState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Picks the player to attack, by rules of foes, contenders, idle players, humans and the score
// leader, and the attack strategy to use against him.
class AttackSomeone : public AIState {
public:
    AIStateResult enter() override;
    AIStateResult onResume(AIStateResult childResult) override;

    void readSettings();
    // A player id, or NO_TARGET.
    std::uint8_t chooseTarget();
    std::uint8_t findIdlePlayer() const;
    std::uint8_t findHighestScorePlayer() const;
    std::uint8_t findHumanPlayer() const;
    std::uint8_t findRandomPlayer() const;

protected:
    std::vector<std::string> m_strategies;
    float m_foeAttackChance = 0.5f;
    float m_contenderAttackChance = 0.5f;
    float m_humanAttackChance = 0.5f;
    float m_highestScoreAttackChance = 0.5f;
    float m_smartness = 1.0f;
    std::int32_t m_newFoeMinHP = 50;
    std::int32_t m_maxFoes = 3;
    float m_pokeIdleChance = 0.1f;
    bool m_battleRoyale = false;
};

} // namespace qv
