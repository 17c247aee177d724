/*
 * Keeps a non-owning pointer to the server for derived modes.
 */
#include "game/match/BaseGameModeServer.h"

namespace qv {

void BaseGameModeServer::registerHandlers(GameServer& server)
{
    m_server = &server;
}

} // namespace qv
