#pragma once

#include <cstdint>

namespace tamsic::scene {

// How a clip plays once started: to its end, where it stays, or round and round.
enum class Playback : std::uint8_t { Once, Loop };

} // namespace tamsic::scene
