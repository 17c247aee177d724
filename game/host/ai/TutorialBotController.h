#pragma once

#include "engine/core/ConfigFile.h"
#include "engine/core/Timer.h"
#include "game/host/match/BotController.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace qv {

class BotServerPlayer;
class ResourceAbilitySystemServer;

// The tutorial's opponent, a fixed script without AI states: once the tutorial lets it, it fires a
// missile at the human whenever his Defense reaches a level, waiting longer at a level he has
// already defended; it feeds a black hole put on it and works on a puzzle lock put on it at a steady
// pace. It cannot die.
class TutorialBotController : public BotController {
public:
    static constexpr const char* SETTINGS_FILE = "data/ai/tutorial.ai";

    TutorialBotController(ResourceAbilitySystemServer& abilitySystem, BotServerPlayer& bot,
        const std::string& settingsFile = SETTINGS_FILE);

    void onAbilityStarted(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type) override;
    void onAbilityEnded(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type) override;
    void update(float dt) override;
    void onDPCMission(DPCMission*) override {}
    void onKilled() override {}

    void setTargetPlayer(std::uint8_t humanId) override { m_human = humanId; }
    void setFiringEnabled(bool enabled) override { m_firingEnabled = enabled; }
    // One missile at the human, paid for by the script.
    void fireMissile() override;

    float getFrameTime() const { return m_frameTime; }
    std::int32_t getCurrentLevel() const { return m_currentLevel; }
    float getFireDelay() const { return m_fireDelay; }
    bool isOwnMissileInFlight() const { return m_ownMissileInFlight; }
    bool isLevelDone(std::int32_t level) const;

private:
    void updateFireTimer(float dt);
    void breakPuzzleLock();
    void markLevelDone(std::int32_t level);

    float m_frameTime = 0.0f;
    ResourceAbilitySystemServer* m_abilitySystem;
    tamsic::util::ConfigFile m_settings;
    bool m_firingEnabled = false;
    BotServerPlayer* m_bot;
    std::uint8_t m_human = 255;
    bool m_blackHoleOnBot = false;
    tamsic::util::Timer m_blackHoleTimer;
    bool m_puzzleLockOnBot = false;
    tamsic::util::Timer m_puzzleLockTimer;
    std::int32_t m_puzzleLockId = -1;
    std::int32_t m_currentLevel = 0;
    bool m_ownMissileInFlight = false;
    float m_fireTimer = 0.0f;
    float m_completedFireDelay;
    float m_normalFireDelay;
    float m_fireDelay;
    std::array<bool, 4> m_levelDone{};
};

} // namespace qv
