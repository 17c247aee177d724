#include "game/shared/GameSystemClient.h"

namespace qv {

void GameSystemClient::render(float, float)
{
}

void GameSystemClient::renderHud(float)
{
}

} // namespace qv
