#pragma once

#include <cstdint>

namespace qv {

// Whether a player of the match is the one playing at this machine or another one (a guest, the
// host's player or a bot). Only the local player's city turns to the camera and hears its panel.
enum class PlayerSide : std::uint8_t { Local, Other };

} // namespace qv
