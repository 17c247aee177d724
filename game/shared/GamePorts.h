#pragma once

#include <cstdint>

namespace tamsic::util {
class ConfigFile;
}

namespace qv {

// The rules' ports that a host and the players looking for its game must read alike: with one default
// each, a game hosted without the key is still found and reached by players whose rules lack it too.
inline constexpr const char* LAN_SERVER_PORT_KEY = "LanServerPort";
inline constexpr std::int32_t DEFAULT_LAN_SERVER_PORT = 29992;
inline constexpr const char* PUNCHTHROUGH_PORT_KEY = "MasterServerNATPunchthroughPort";
inline constexpr std::int32_t DEFAULT_PUNCHTHROUGH_PORT = 1338;

// The port a LAN game is hosted on and the LAN search pings.
std::int32_t readLanServerPort(const tamsic::util::ConfigFile& rules);
// The master server's punch-through facilitator port, for hosting and joining Internet games alike.
std::int32_t readPunchthroughPort(const tamsic::util::ConfigFile& rules);

} // namespace qv
