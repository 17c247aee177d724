#pragma once

#include "engine/core/ConfigFile.h"
#include "engine/core/Random.h"
#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/match/MatchTestSupport.h"
#include "game/shared/CityId.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace abilitytest {

// A host whose ability system reads the given rules (none: every default but a perfect-hit chance of
// 0, so flights are exact), with players that play without a connection.
struct AbilityHost {
    explicit AbilityHost(const std::string& rulesText = "")
    {
        tamsic::util::seedRandom(7);
        // One file per fixture: the tests of this binary run side by side in one folder.
        static int fixtures = 0;
        const std::string path = std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "."
            + std::to_string(fixtures++) + ".cfg";
        {
            std::ofstream(path) << "MissilePerfectHitChance = 0\nTripleMissilePerfectHitChance = 0\n"
                                   "MonsterMissilePerfectHitChance = 0\n"
                                << rulesText;
        }
        EXPECT_TRUE(rules.load(path));
        system = std::make_unique<qv::ResourceAbilitySystemServer>(host.server, rules, 1.0f, false);
        system->activate();
        system->setRunning();
    }

    qv::ServerPlayer& addPlayer(const std::wstring& name, qv::CityId city = qv::CityId::FollyRoger)
    {
        auto player = host.makePlayer(nullptr, name);
        player->resetForRound(10, qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
        player->setCity(qv::toWire(city));
        for (const qv::ResourceKind kind : qv::RESOURCE_KINDS)
            player->setResource(kind, 6000);
        host.server.addPlayer(player);
        players.push_back(player);
        return *player;
    }

    // Spends the amount of the kind from sender on target; the ability it started, if any.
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

    std::shared_ptr<qv::BaseMissileAbility> missiles(
        qv::ServerPlayer& sender, qv::ServerPlayer& target, qv::ResourceKind kind, std::int32_t amount)
    {
        return std::dynamic_pointer_cast<qv::BaseMissileAbility>(use(sender, target, kind, amount));
    }

    void step(float seconds = matchtest::STEP) { system->update(seconds); }
    // Steps of dt until the time has passed.
    void run(float seconds, float dt = 0.1f)
    {
        for (float t = 0.0f; t < seconds; t += dt)
            system->update(dt);
    }

    matchtest::Host host;
    tamsic::util::ConfigFile rules;
    std::unique_ptr<qv::ResourceAbilitySystemServer> system;
    std::vector<std::shared_ptr<qv::ServerPlayer>> players;
};

} // namespace abilitytest
