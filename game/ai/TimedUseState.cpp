/*
 * Reads the named delay, 1 by default, into m_delay and requests the ability at once, without
 * waiting for that delay.
 */
#include "game/ai/TimedUseState.h"

#include "game/abilities/ResourceAbilitySystemServer.h"
#include "game/ai/AISettings.h"
#include "game/match/BotServerPlayer.h"

namespace qv {

void TimedUseState::use(const char* delayKey, std::uint8_t target, ResourceKind kind)
{
    m_delay = aisettings::readNonNegative(getAISettings(), delayKey, 1.0f);
    getAbilitySystem().requestAbility(getBot().getId(), target, kind);
}

} // namespace qv
