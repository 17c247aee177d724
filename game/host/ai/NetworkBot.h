#pragma once

#include "game/host/ai/AIState.h"

#include <string>
#include <vector>

namespace qv {

// The root of an ordinary bot's tree: a second of sleep, then a neutral boost or an attack, over and
// over; it checks for incoming missiles every second or two and drops whatever it does to defend.
class NetworkBot : public AIState {
public:
    AIStateResult enter() override;
    AIStateResult update() override;
    AIStateResult onResume(AIStateResult childResult) override;

    // Whether a check is due and notices a missile flying at the bot.
    bool checkThreat();
    bool isHandlingThreat() const { return m_handlingThreat; }
    float getCheckInterval() const { return m_checkInterval; }

private:
    std::vector<std::string> m_neutralStrategies{"BoostPuzzle", "BoostMissile", "BoostPower"};
    bool m_handlingThreat = false;
    float m_neutralAbilityChance = 0.1f;
    float m_defenseDelayLower = 1.0f;
    float m_defenseDelayUpper = 2.0f;
    float m_chanceToDetectAttack = 0.75f;
    float m_chanceToDetectAttackIfRadarDisrupt = 0.1f;
    float m_checkTimer = 0.0f;
    float m_checkInterval = 2.0f;
};

} // namespace qv
