#include "game/host/abilities/AbilityIds.h"

namespace qv {

namespace {
std::uint32_t g_instanceCounter = 0;
std::uint16_t g_missileCounter = 0;
} // namespace

std::int32_t AbilityIds::nextInstanceId()
{
    // Counted unsigned so the wrap after 2^32 ids is defined; the wire carries the same 32 bits.
    return static_cast<std::int32_t>(g_instanceCounter++);
}

std::uint16_t AbilityIds::nextMissileId()
{
    return g_missileCounter++;
}

} // namespace qv
