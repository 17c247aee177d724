#pragma once

#include "engine/core/Connection.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/ResourceAbilityType.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class BotController;
class ResourceAbility;

// A bot in the match: a server player with no connection and no board. The game mode creates it
// with its difficulty and AI settings and adds it without queueing; its driver comes from the
// factory installed on the game server. Having no board, it keeps the stars a star generator gives
// it as timers that its driver may use while they live.
class BotServerPlayer : public ServerPlayer {
public:
    static constexpr std::int32_t DIFFICULTY_EASY = 0;
    static constexpr std::int32_t DIFFICULTY_MEDIUM = 1;
    static constexpr std::int32_t DIFFICULTY_HARD = 2;

    // An ordinary bot gets a fresh driver each round; the tutorial's opponent keeps its scripted one.
    enum class Role : std::uint8_t { Ordinary, Tutorial };

    // The AI settings must outlive the bot, like the game rules. The tutorial's opponent gets its
    // scripted driver here and keeps it for life.
    BotServerPlayer(GameServer& server, const tamsic::util::ConfigFile& gameRules, const tamsic::util::ConfigFile& aiSettings,
        std::wstring name, std::int32_t globeSlot, std::int32_t difficulty, Role role);
    ~BotServerPlayer() override;

    // Board locked, state flags cleared and its stars gone: a fresh round. An ordinary bot also gets a
    // fresh driver, which starts its play anew.
    void resetState() override;
    // Play time, star timers, the driver, then the idle timers.
    void update(float dt) override;
    void onDPCMissionChanged(DPCMission* mission) override;
    void onKilled() override;

    // The ability system's signals; a dead bot does not hear of new abilities.
    void onAbilityStarted(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type);
    void onAbilityEnded(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type);

    // The tutorial's hooks, passed to the driver.
    virtual void setTargetPlayer(std::uint8_t playerId);
    virtual void setFiringEnabled(bool enabled);
    virtual void fireMissile();

    // Stars a star generator gave the bot, each living for the round's star time, as a board's star does.
    void addStarTimers(std::int32_t count);
    void updateStarTimers(float dt);
    // Draws for each star from the oldest; the first draw below the chance uses that star.
    bool useStarWithChance(float chance);
    std::size_t getNumPendingStars() const { return m_pendingStars.size(); }

    BotController* getController() const { return m_controller.get(); }
    std::int32_t getDifficulty() const { return m_difficulty; }
    bool isTutorialBot() const { return m_tutorial; }
    float getBotPlayTime() const { return m_botPlayTime; }
    const tamsic::util::ConfigFile& getAISettings() const { return *m_aiSettings; }
    const tamsic::util::ConfigFile& getGameRules() const { return *m_gameRules; }
    GameServer& getGameServer() const { return getServer(); }

private:
    // A driver that cannot be built leaves the bot without one, with an Error line.
    void replaceController();

    const tamsic::util::ConfigFile* m_gameRules;
    const tamsic::util::ConfigFile* m_aiSettings;
    std::int32_t m_difficulty;
    bool m_tutorial;
    float m_botPlayTime = 0.0f;
    std::vector<float> m_pendingStars;
    std::shared_ptr<BotController> m_controller;
    tamsic::util::ConnectionList m_abilityConnections;
};

} // namespace qv
