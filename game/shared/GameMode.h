#pragma once

#include "engine/core/Connection.h"
#include "game/shared/GameModeType.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

class BaseGameModeStats;
class GameSystem;

// The common base of every game mode, host and client: the round-cycle state both sides test, the
// game systems it drives through the cycle (always in the order they were added), the round's board
// seed, the match statistics and the signal connections the mode made. The overrides of both trees
// call the base operations as their first or last step.
class GameMode {
public:
    explicit GameMode(bool singlePlayerGame);
    // Releases the statistics, the systems and every connection, so no signal reaches a dead mode.
    virtual ~GameMode();

    GameMode(const GameMode&) = delete;
    GameMode& operator=(const GameMode&) = delete;

    virtual bool canStart() = 0;
    virtual void startGame();
    virtual void endGame();
    virtual void onRoundStarted();
    virtual void onRoundEnded();
    virtual void startRoundCountdown();
    virtual void onRoundCountdownFinished();
    // dt in seconds, one fixed step.
    virtual void update(float dt);
    virtual bool isPuzzleInputEnabled() { return true; }
    virtual GameModeType getGameModeType() const = 0;
    // Creates the mode's statistics object and keeps it.
    virtual void createStats() = 0;

    void addGameSystem(std::shared_ptr<GameSystem> system);
    const std::vector<std::shared_ptr<GameSystem>>& getGameSystems() const { return m_gameSystems; }
    // The round was found over and ends on the next update; the systems stop working now.
    void setRoundOverPending();

    const std::shared_ptr<BaseGameModeStats>& getStats() const { return m_stats; }
    std::uint32_t getBoardSeed() const { return m_boardSeed; }

    bool isGameStarted() const { return m_gameStarted; }
    bool isRoundRunning() const { return m_roundStarted && !m_roundEnded && !m_roundOverPending; }
    bool isRoundEndingOrEnded() const { return m_roundEnded || m_roundOverPending; }
    // Stays set after the round ends, until the next round starts.
    bool isRoundLive() const { return m_roundLive; }
    bool isRoundOverPending() const { return m_roundOverPending; }
    bool isSinglePlayerGame() const { return m_singlePlayerGame; }

protected:
    void setStats(std::shared_ptr<BaseGameModeStats> stats) { m_stats = std::move(stats); }
    void setBoardSeed(std::uint32_t seed) { m_boardSeed = seed; }
    // For a mode whose systems lean on parts of its own that go before the base does.
    void releaseGameSystems() { m_gameSystems.clear(); }

    // Every connection the mode makes to a signal; kept until the mode is destroyed.
    tamsic::util::ConnectionList m_connections;

private:
    std::vector<std::shared_ptr<GameSystem>> m_gameSystems;
    bool m_gameStarted = false;
    bool m_roundEnded = false;
    bool m_roundStarted = false;
    bool m_roundLive = false;
    const bool m_singlePlayerGame;
    std::uint32_t m_boardSeed = 0;
    std::shared_ptr<BaseGameModeStats> m_stats;
    bool m_roundOverPending = false;
};

} // namespace qv
