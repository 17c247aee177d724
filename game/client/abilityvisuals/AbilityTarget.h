#pragma once

#include <cstdint>

namespace qv {

// Whose city an ability works on, seen from this client: on the local player's own city it shows and
// sounds for him, on another's only its model shows.
enum class AbilityTarget : std::uint8_t { Other, Local };

} // namespace qv
