#include "game/context/GameContext.h"

namespace qv {

GameContext::GameContext(const Systems& systems)
    : m_game(systems.game),
      m_renderSystem(systems.renderSystem),
      m_inputSystem(systems.inputSystem),
      m_soundSystem(systems.soundSystem),
      m_musicSystem(systems.musicSystem),
      m_guiSystem(systems.guiSystem),
      m_particleSystemEngine(systems.particleSystemEngine),
      m_resourceManager(systems.resourceManager),
      m_gameRules(systems.gameRules),
      m_userSettingsFile(systems.userSettingsFile),
      m_userSettings(systems.userSettings)
{
}

// Members go in reverse declaration order, which is the order listeners rely on: the signals first, then
// the cursor, the effects, the server before the client, and the popups last.
GameContext::~GameContext() = default;

void GameContext::pushGameInputDisabled()
{
    m_gameInputEnabledStack.push_back(m_gameInputEnabled);
    m_gameInputEnabled = false;
}

void GameContext::popGameInput()
{
    if (m_gameInputEnabledStack.empty())
        return;
    m_gameInputEnabled = m_gameInputEnabledStack.back();
    m_gameInputEnabledStack.pop_back();
}

} // namespace qv
