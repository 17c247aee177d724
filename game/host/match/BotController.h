#pragma once

#include "game/shared/ResourceAbilityType.h"

#include <cstdint>
#include <memory>

namespace qv {

class DPCMission;
class ResourceAbility;

// What drives a bot: an AI tree for an ordinary bot, a fixed script for the tutorial's opponent.
// The bot hands it every step and every event of its match; the tutorial hooks do nothing for a
// driver that has no script.
class BotController {
public:
    virtual ~BotController() = default;

    // A started or ended ability of the match and its type.
    virtual void onAbilityStarted(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type) = 0;
    virtual void onAbilityEnded(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type) = 0;
    virtual void update(float dt) = 0;
    // The bot's dead-puzzler mission, or none.
    virtual void onDPCMission(DPCMission* mission) = 0;
    virtual void onKilled() = 0;

    // The tutorial's player to attack, whether the bot fires on its own, and one missile now.
    virtual void setTargetPlayer(std::uint8_t) {}
    virtual void setFiringEnabled(bool) {}
    virtual void fireMissile() {}

protected:
    BotController() = default;
};

} // namespace qv
