/*
 * Looks up the two ports in the rules and falls back to the shared default when a key is absent.
 */
#include "game/shared/GamePorts.h"

#include "engine/core/ConfigFile.h"

namespace qv {

std::int32_t readLanServerPort(const tamsic::util::ConfigFile& rules)
{
    return rules.getValue<std::int32_t>(LAN_SERVER_PORT_KEY, DEFAULT_LAN_SERVER_PORT);
}

std::int32_t readPunchthroughPort(const tamsic::util::ConfigFile& rules)
{
    return rules.getValue<std::int32_t>(PUNCHTHROUGH_PORT_KEY, DEFAULT_PUNCHTHROUGH_PORT);
}

} // namespace qv
