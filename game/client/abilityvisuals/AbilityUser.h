#pragma once

#include <cstdint>

namespace qv {

// Who used an ability, seen from this client: the local player hears his own use confirmed.
enum class AbilityUser : std::uint8_t { Other, Local };

} // namespace qv
