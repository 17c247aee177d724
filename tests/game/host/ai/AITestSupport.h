#pragma once

#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/ai/AIBotControllerFactory.h"
#include "game/host/ai/AIStateFactory.h"
#include "game/host/ai/NetworkBotController.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/host/match/MatchTestSupport.h"
#include "support/OwnTestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace aitest {

// A test's "ai" log starts empty.
inline void clearAILog()
{
    std::filesystem::remove("ai.log");
}

// The lines of the "ai" log so far, without their time stamp and level.
inline std::vector<std::string> aiLines()
{
    std::ifstream file("ai.log", std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto dash = line.find(" - ");
        lines.push_back(dash == std::string::npos ? line : line.substr(dash + 3));
    }
    return lines;
}

inline std::size_t countAILines(const std::string& text)
{
    std::size_t count = 0;
    for (const std::string& line : aiLines())
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// A game mode whose challenge, sudden death and match end the test sets.
class BotTestMode : public matchtest::TestGameMode {
public:
    void enterDPC(qv::ServerPlayer& player) override { entered.push_back(player.getId()); }
    bool isSuddenDeath() const override { return suddenDeath; }
    bool isMatchEndTimerRunning() const override { return matchEnding; }

    std::vector<std::uint8_t> entered;
    bool suddenDeath = false;
    bool matchEnding = false;
};

// A host with an ability system in its mode and the AI's drivers installed; every file the test
// writes, the "ai" log among them, lies in the test's own folder. Missiles never roll perfect hits, so flights are exact.
struct AIHost {
    explicit AIHost(const std::string& aiText = "", const std::string& rulesText = "", std::uint32_t seed = 7)
        : mode(std::make_shared<BotTestMode>()), host(mode)
    {
        clearAILog();
        // The bots' log is written at Trace only.
        tamsic::util::setLogLevel(tamsic::util::LogLevel::Trace);
        tamsic::util::seedRandom(seed);
        std::ofstream("rules.cfg") << "MissilePerfectHitChance = 0\nTripleMissilePerfectHitChance = 0\n"
                                      "MonsterMissilePerfectHitChance = 0\n"
                                   << rulesText;
        std::ofstream("bot.ai") << aiText;
        EXPECT_TRUE(rules.load("rules.cfg"));
        EXPECT_TRUE(ai.load("bot.ai"));
        system = std::make_shared<qv::ResourceAbilitySystemServer>(host.server, rules, 1.0f, false);
        mode->addGameSystem(system);
        system->activate();
        system->setRunning();
        qv::registerAIStates();
        host.server.setBotControllerFactory(std::make_shared<qv::AIBotControllerFactory>("tutorial.ai"));
    }

    qv::ServerPlayer& addPlayer(const std::wstring& name)
    {
        auto player = host.makePlayer(nullptr, name);
        player->resetForRound(10, qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
        host.server.addPlayer(player);
        return *player;
    }

    qv::BotServerPlayer& addBot(
        const std::wstring& name, qv::BotServerPlayer::Role role = qv::BotServerPlayer::Role::Ordinary)
    {
        auto bot = std::make_shared<qv::BotServerPlayer>(host.server, rules, ai, name, 1, 0, role);
        bot->setStateFlags(qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
        host.server.addPlayer(bot);
        bots.push_back(bot);
        return *bot;
    }

    static qv::NetworkBotController& controllerOf(const qv::BotServerPlayer& bot)
    {
        return dynamic_cast<qv::NetworkBotController&>(*bot.getController());
    }

    // Spends the amount from sender on target; the ability it started, if any.
    std::shared_ptr<qv::ResourceAbility> use(
        qv::ServerPlayer& sender, qv::ServerPlayer& target, qv::ResourceKind kind, std::int32_t amount)
    {
        sender.setResource(kind, amount);
        qv::ResourceAbility::AbilityList before;
        system->getActiveAbilities(before);
        system->useAbility(sender.getId(), target.getId(), kind);
        qv::ResourceAbility::AbilityList after;
        system->getActiveAbilities(after);
        return after.size() > before.size() ? after.back() : nullptr;
    }

    // One step of the abilities and then of every bot.
    void step(float dt = matchtest::STEP)
    {
        system->update(dt);
        for (const auto& bot : bots)
            bot->update(dt);
    }

    testsupport::OwnTestFolder folder;
    std::shared_ptr<BotTestMode> mode;
    matchtest::Host host;
    tamsic::util::ConfigFile rules;
    tamsic::util::ConfigFile ai;
    std::shared_ptr<qv::ResourceAbilitySystemServer> system;
    std::vector<std::shared_ptr<qv::BotServerPlayer>> bots;
};

} // namespace aitest
