#pragma once

#include "game/match/ServerPlayer.h"

namespace qv {

// A bot in the match: a server player with no connection and no board. The game mode creates it
// with its difficulty and AI settings and adds it without queueing; its controller is the AI's.
class BotServerPlayer : public ServerPlayer {
public:
    static constexpr std::int32_t DIFFICULTY_EASY = 0;
    static constexpr std::int32_t DIFFICULTY_MEDIUM = 1;
    static constexpr std::int32_t DIFFICULTY_HARD = 2;

    // The AI settings must outlive the bot, like the game rules.
    BotServerPlayer(GameServer& server, const tamsic::ConfigFile& gameRules, const tamsic::ConfigFile& aiSettings,
        std::wstring name, std::int32_t globeSlot, std::int32_t difficulty, bool tutorial);

    // Board locked, state flags cleared and its simulated star timers gone: a fresh round.
    void resetState() override;

    // The tutorial's hooks, passed to the driver.
    virtual void setTargetPlayer(std::uint8_t playerId);
    virtual void setFiringEnabled(bool enabled);
    virtual void fireMissile();

    std::int32_t getDifficulty() const { return m_difficulty; }
    bool isTutorialBot() const { return m_tutorial; }
    const tamsic::ConfigFile& getAISettings() const { return *m_aiSettings; }

private:
    const tamsic::ConfigFile* m_aiSettings;
    std::int32_t m_difficulty;
    bool m_tutorial;
};

} // namespace qv
