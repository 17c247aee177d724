/*
 * Forwards the puzzle controllers' questions to the game context, read afresh at each call, so a
 * new camera matrix or a closed input gate shows at once. The rules and the input system are
 * dereferenced unchecked.
 */
#include "game/frontend/GameContextControls.h"

#include "game/context/GameContext.h"
#include "game/ui/Cursor.h"

namespace qv {

GameContextControls::GameContextControls(GameContext& context) : m_context(&context) {}

const tamsic::util::ConfigFile& GameContextControls::getRules() const { return *m_context->m_gameRules; }

tamsic::media::InputSystem& GameContextControls::getInputSystem() const { return *m_context->m_inputSystem; }

bool GameContextControls::isGameInputEnabled() const { return m_context->m_gameInputEnabled; }

tamsic::util::Matrix4 GameContextControls::getViewMatrix() const { return m_context->m_viewMatrix; }

tamsic::util::Matrix4 GameContextControls::getProjectionMatrix() const { return m_context->m_projectionMatrix; }

// A context without a cursor reports Normal, and setCursorType does nothing then.
CursorType GameContextControls::getCursorType() const
{
    return m_context->m_cursor ? m_context->m_cursor->getType() : CursorType::Normal;
}

void GameContextControls::setCursorType(CursorType type)
{
    if (m_context->m_cursor)
        m_context->m_cursor->setType(type);
}

} // namespace qv
