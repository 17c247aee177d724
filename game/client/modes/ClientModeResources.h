#pragma once

#include <memory>

namespace qv {

class AbilityVisualPools;
class FoeRepairVisualizer;
class GameContext;

// The pools the client modes' systems draw from: the ability visuals, the missiles, the disrupt
// thunders and the foe repair effects. Built once when play begins, after the engine systems and
// before any game, so that nothing loads while a match runs. Its owner keeps it after every game
// mode that leases from it and lets it go before the engine systems it was built on.
class ClientModeResources {
public:
    // Every pool empty: the systems then show nothing of what they would lease.
    ClientModeResources();
    // Loads every pool. A load that throws half way lets go of what was built before it leaves.
    explicit ClientModeResources(GameContext& context);

    ClientModeResources(const ClientModeResources&) = delete;
    ClientModeResources& operator=(const ClientModeResources&) = delete;
    ~ClientModeResources();

    AbilityVisualPools& getAbilityVisuals() { return *m_abilityVisuals; }
    const AbilityVisualPools& getAbilityVisuals() const { return *m_abilityVisuals; }
    FoeRepairVisualizer& getFoeRepairs() { return *m_foeRepairs; }
    const FoeRepairVisualizer& getFoeRepairs() const { return *m_foeRepairs; }

private:
    std::unique_ptr<AbilityVisualPools> m_abilityVisuals;
    std::unique_ptr<FoeRepairVisualizer> m_foeRepairs;
};

} // namespace qv
