#pragma once

#include "engine/core/Connection.h"

#include <memory>

namespace qv {

class BotController;
class BotServerPlayer;

// Makes the bots' drivers. The match layer knows bots only through this; whatever builds a host
// installs the AI's factory on the game server before bots join. A server without one has bots that
// only keep their player timers.
class BotControllerFactory {
public:
    virtual ~BotControllerFactory() = default;

    // Connects the bot's ability handlers to its match's ability system; the connections go into the
    // bot's own list, so no signal reaches a bot that is gone. Nothing when the match has none.
    virtual void connectAbilities(BotServerPlayer& bot, tamsic::util::ConnectionList& out) = 0;
    // The driver of the bot, or none when its match has no ability system. May throw
    // tamsic::util::Exception when the driver cannot be built.
    virtual std::shared_ptr<BotController> createController(BotServerPlayer& bot) = 0;

protected:
    BotControllerFactory() = default;
};

} // namespace qv
