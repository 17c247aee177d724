/*
 * Connects bots to the match's ability system and picks the controller that drives each one. Both
 * entry points look the system up through findAbilitySystem, so in a mode without one a bot gets
 * neither ability events nor a controller. installBotControllers does the set-up for a server.
 */
#include "game/host/ai/AIBotControllerFactory.h"

#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/ai/AIStateFactory.h"
#include "game/host/ai/NetworkBotController.h"
#include "game/host/ai/TutorialBotController.h"
#include "game/host/match/BaseGameModeServer.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/host/match/GameServer.h"

#include <utility>

namespace qv {

AIBotControllerFactory::AIBotControllerFactory(std::string tutorialSettingsFile)
    : m_tutorialSettingsFile(std::move(tutorialSettingsFile))
{
}

ResourceAbilitySystemServer* AIBotControllerFactory::findAbilitySystem(const GameServer& server)
{
    const auto& mode = server.getGameMode();
    if (!mode)
        return nullptr;
    // The system is recognised by its dynamic type, and the first match in the mode's order wins.
    for (const auto& system : mode->getGameSystems())
        if (auto* const abilities = dynamic_cast<ResourceAbilitySystemServer*>(system.get()))
            return abilities;
    return nullptr;
}

void AIBotControllerFactory::connectAbilities(BotServerPlayer& bot, tamsic::util::ConnectionList& out)
{
    ResourceAbilitySystemServer* const system = findAbilitySystem(bot.getGameServer());
    if (system == nullptr)
        return;
    // The connections go into the caller's list, which therefore decides how long the bot hears of
    // abilities.
    out.push_back(system->abilityStarted.connect(&bot, &BotServerPlayer::onAbilityStarted));
    out.push_back(system->abilityEnded.connect(&bot, &BotServerPlayer::onAbilityEnded));
}

std::shared_ptr<BotController> AIBotControllerFactory::createController(BotServerPlayer& bot)
{
    ResourceAbilitySystemServer* const system = findAbilitySystem(bot.getGameServer());
    if (system == nullptr)
        return nullptr;
    if (bot.isTutorialBot())
        return std::make_shared<TutorialBotController>(*system, bot, m_tutorialSettingsFile);
    return std::make_shared<NetworkBotController>(
        *system, bot, bot.getDifficulty(), bot.getGameRules(), bot.getAISettings());
}

void installBotControllers(GameServer& server)
{
    // States are created by key, so the creators must be registered before a controller can ask
    // for one. Repeating this for another server is harmless, since registerAIStates returns
    // early.
    registerAIStates();
    server.setBotControllerFactory(std::make_shared<AIBotControllerFactory>());
}

} // namespace qv
