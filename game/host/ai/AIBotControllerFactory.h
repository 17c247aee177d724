#pragma once

#include "game/host/match/BotControllerFactory.h"

#include <string>

namespace qv {

class GameServer;
class ResourceAbilitySystemServer;

// The bots' drivers of the AI: an AI tree for an ordinary bot of a match with an ability system, the
// script for the tutorial's opponent. Install it on every game server that hosts bots, after
// registerAIStates.
class AIBotControllerFactory : public BotControllerFactory {
public:
    explicit AIBotControllerFactory(std::string tutorialSettingsFile = "data/ai/tutorial.ai");

    void connectAbilities(BotServerPlayer& bot, tamsic::util::ConnectionList& out) override;
    std::shared_ptr<BotController> createController(BotServerPlayer& bot) override;

    // The ability system among the game systems of the server's mode, or none.
    static ResourceAbilitySystemServer* findAbilitySystem(const GameServer& server);

private:
    std::string m_tutorialSettingsFile;
};

// Registers the states (once per process) and installs the AI's drivers on the server.
void installBotControllers(GameServer& server);

} // namespace qv
