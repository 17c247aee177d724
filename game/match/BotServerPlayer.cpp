#include "game/match/BotServerPlayer.h"

namespace qv {

BotServerPlayer::BotServerPlayer(GameServer& server, const tamsic::ConfigFile& gameRules,
    const tamsic::ConfigFile& aiSettings, std::wstring name, std::int32_t globeSlot, std::int32_t difficulty,
    bool tutorial)
    : ServerPlayer(server, gameRules, std::move(name), globeSlot, true),
      m_aiSettings(&aiSettings),
      m_difficulty(difficulty),
      m_tutorial(tutorial)
{
}

void BotServerPlayer::resetState()
{
    ServerPlayer::resetState();
    clearStarTimers();
}

// A bot without a scripted driver has nothing to pass them to.
void BotServerPlayer::setTargetPlayer(std::uint8_t) {}

void BotServerPlayer::setFiringEnabled(bool) {}

void BotServerPlayer::fireMissile() {}

} // namespace qv
