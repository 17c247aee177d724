#pragma once

#include "support/LoopbackMatch.h"

#include "game/host/abilities/ResourceAbilitySystemServer.h"

#include <memory>

namespace testsupport {

// The loopback match's rules with the host's ability system among the game systems, as the game's
// own modes create it: it takes the clients' ability requests once the round is live.
class LoopbackAbilityMode : public LoopbackGameMode {
public:
    using LoopbackGameMode::LoopbackGameMode;

    void createGameSystems() override
    {
        LoopbackGameMode::createGameSystems();
        abilities = std::make_shared<qv::ResourceAbilitySystemServer>(*getServer(), getGameRules(), 1.0f, false);
        addGameSystem(abilities);
    }

    std::shared_ptr<qv::ResourceAbilitySystemServer> abilities;
};

} // namespace testsupport
