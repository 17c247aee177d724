#pragma once

#include "game/host/ai/AttackSomeone.h"

namespace qv {

// A volley of single missiles, each at a target chosen anew by the attack rules; worth most early
// and while the bot has few foes.
class Quickdraw : public AttackSomeone {
public:
    // However large the setting, one volley holds at most this many missiles.
    static constexpr std::int32_t MAX_MISSILES = 10;

    AIStateResult enter() override;
    AIStateResult onResume(AIStateResult childResult) override;
    float heuristic() override;
};

} // namespace qv
