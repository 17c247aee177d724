/*
 * Supplies the empty drawing pass that a system without 3-D output inherits.
 */
#include "game/shared/GameSystemClient.h"

namespace qv {

void GameSystemClient::render(float, float)
{
}

} // namespace qv
