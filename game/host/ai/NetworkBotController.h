#pragma once

#include "game/host/match/BotController.h"

#include <cstdint>
#include <memory>

namespace tamsic::util {
class ConfigFile;
}

namespace qv {

class AIState;
class BotServerPlayer;
class ResourceAbilitySystemServer;

// The driver of an ordinary bot: ticks its AI tree, rooted in "NetworkBot", every step, and plays
// the dead-puzzler challenge for it: once killed it asks to enter after a wait, and completes every
// mission after a random time. It holds back while the match ends and, in sudden death, unless the
// bot fights in it.
class NetworkBotController : public BotController {
public:
    // Builds and starts the tree; throws tamsic::util::Exception when the states are not registered.
    NetworkBotController(ResourceAbilitySystemServer& abilitySystem, BotServerPlayer& bot, std::int32_t difficulty,
        const tamsic::util::ConfigFile& gameRules, const tamsic::util::ConfigFile& aiSettings);
    // The running chain leaves, innermost first.
    ~NetworkBotController() override;
    NetworkBotController(const NetworkBotController&) = delete;
    NetworkBotController& operator=(const NetworkBotController&) = delete;

    void onAbilityStarted(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type) override;
    void onAbilityEnded(const std::shared_ptr<ResourceAbility>&, ResourceAbilityType) override {}
    void update(float dt) override;
    void onDPCMission(DPCMission* mission) override;
    void onKilled() override;

    float getFrameTime() const { return m_frameTime; }
    // The step's dt as the states read it; update sets it itself.
    void setFrameTime(float dt) { m_frameTime = dt; }
    BotServerPlayer& getBot() const { return *m_bot; }
    ResourceAbilitySystemServer& getAbilitySystem() const { return *m_abilitySystem; }
    const tamsic::util::ConfigFile& getGameRules() const { return *m_gameRules; }
    const tamsic::util::ConfigFile& getAISettings() const { return *m_aiSettings; }
    std::int32_t getDifficulty() const { return m_difficulty; }
    const std::shared_ptr<AIState>& getRoot() const { return m_root; }
    DPCMission* getMission() const { return m_mission; }
    bool isWaitingToEnterDPC() const { return m_entryPending; }

private:
    // Counts the mission's time down and reports it complete at its end.
    void completeDPCMission();
    // The kill's wait; false when there is none (any more).
    bool updateEntryCountdown(float dt);
    void cancelEntry();

    std::int32_t m_difficulty;
    std::shared_ptr<AIState> m_root;
    float m_frameTime = 0.0f;
    const tamsic::util::ConfigFile* m_gameRules;
    const tamsic::util::ConfigFile* m_aiSettings;
    ResourceAbilitySystemServer* m_abilitySystem;
    BotServerPlayer* m_bot;
    DPCMission* m_mission = nullptr;
    float m_missionTime = 0.0f;
    float m_dpcMinTime;
    float m_dpcMaxTime;
    // A kill starts the wait, even one of no time at all.
    bool m_entryPending = false;
    float m_entryCountdown = 0.0f;
    float m_dpcStartTime;
};

} // namespace qv
