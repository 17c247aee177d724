/*
 * Makes a single ability request without examining its outcome, and stores the delay that update
 * then waits out.
 */
#include "game/host/ai/TimedUseState.h"

#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/ai/AISettings.h"
#include "game/host/match/BotServerPlayer.h"

namespace qv {

void TimedUseState::use(const char* delayKey, std::uint8_t target, ResourceKind kind)
{
    m_delay = aisettings::readNonNegative(getAISettings(), delayKey, 1.0f);
    getAbilitySystem().requestAbility(getBot().getId(), target, kind);
}

} // namespace qv
