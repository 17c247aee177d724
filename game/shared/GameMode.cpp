/*
 * Steps a mode and its systems through the round cycle: round start, countdown, live play, a
 * pending end, round end. Each step is passed on to the systems in the order they were added, and
 * the flags set here answer the header's state queries.
 */
#include "game/shared/GameMode.h"

#include "game/shared/GameSystem.h"

namespace qv {

GameMode::GameMode(bool singlePlayerGame) : m_singlePlayerGame(singlePlayerGame)
{
}

GameMode::~GameMode()
{
    // The connections first: a system or the statistics going away must not call back into a mode
    // that is half destroyed.
    m_connections.clear();
    m_stats.reset();
    m_gameSystems.clear();
}

void GameMode::startGame()
{
    for (const auto& system : m_gameSystems)
        system->onGameStarted();
    // Set after the loop, so a system that asks during onGameStarted still sees the game as not
    // started.
    m_gameStarted = true;
}

void GameMode::endGame()
{
    for (const auto& system : m_gameSystems)
        system->onGameEnded();
    m_gameStarted = false;
}

void GameMode::onRoundStarted()
{
    for (const auto& system : m_gameSystems)
        system->activate();
    m_roundStarted = true;
    m_roundLive = false;
    m_roundEnded = false;
}

void GameMode::onRoundEnded()
{
    for (const auto& system : m_gameSystems)
        system->stop();
    m_roundStarted = false;
    m_roundEnded = true;
    // The systems' suspension ended in the stop() calls above, so the mode's matching flag goes
    // with it.
    m_roundOverPending = false;
}

void GameMode::startRoundCountdown()
{
    for (const auto& system : m_gameSystems)
        system->onRoundCountdownStarted();
}

void GameMode::onRoundCountdownFinished()
{
    for (const auto& system : m_gameSystems)
        system->setRunning();
    m_roundLive = true;
}

void GameMode::update(float dt)
{
    for (const auto& system : m_gameSystems)
        system->update(dt);
}

void GameMode::addGameSystem(std::shared_ptr<GameSystem> system)
{
    m_gameSystems.push_back(std::move(system));
}

void GameMode::setRoundOverPending()
{
    m_roundOverPending = true;
    for (const auto& system : m_gameSystems)
        system->suspend();
}

} // namespace qv
