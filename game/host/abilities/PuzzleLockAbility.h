#pragma once

#include "engine/core/Connection.h"
#include "game/host/abilities/ResourceAbility.h"
#include "game/board/BoardCombo.h"

#include <vector>

namespace qv {

// Locks one axis of its target's board until he has exploded enough combos; the axis flips every
// so often. A second lock renews the running one.
class PuzzleLockAbility : public ResourceAbility {
public:
    PuzzleLockAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId, std::uint8_t senderId,
        std::uint8_t targetId, std::int32_t cost, float axisChangeTime, std::int32_t minCombos,
        std::int32_t maxCombos);

    bool start(AbilityList& abilities) override;
    bool update(float seconds, AbilityList& abilities) override;
    void stop(AbilityList& abilities) override;
    void sendStartedTo(ServerPlayer& player, const AbilityList& abilities) override;

    void onCombosExploded(const std::vector<BoardCombo>& combos, std::int32_t chain);
    // Combos done without a board (bots).
    void addUnlockProgress(std::int32_t count);

    std::int32_t getLockedAxis() const { return m_lockedAxis; }
    std::int32_t getCombosRequired() const { return m_combosRequired; }
    std::int32_t getCombosDone() const { return m_combosDone; }

private:
    tamsic::network::NetworkMessage makeStarted() const;
    void renew(std::uint8_t senderId);
    void startResponseTimer() const;

    std::int32_t m_lockedAxis = 2;
    std::int32_t m_minCombos;
    std::int32_t m_maxCombos;
    std::int32_t m_combosRequired = 0;
    std::int32_t m_combosDone = 0;
    bool m_renewed = false;
    bool m_changed = false;
    float m_axisTimer = 0.0f;
    float m_axisChangeTime;
    tamsic::util::ConnectionList m_boardConnections;
};

} // namespace qv
