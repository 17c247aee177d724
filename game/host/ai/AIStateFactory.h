#pragma once

#include "engine/resources/CreatorRegistry.h"
#include "game/host/ai/AIState.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

using AIStateCreator = tamsic::resources::Creator<AIState>;

template <typename State>
class AIStateCreatorOf : public AIStateCreator {
public:
    std::unique_ptr<AIState> create() override { return std::make_unique<State>(); }
};

// Every state the bots use, in the order they are registered.
inline constexpr std::array<std::string_view, 25> AI_STATE_KEYS = {"NetworkBot", "Attack", "Defense", "Puzzle",
    "FireMissile", "FireMonsterMissile", "AttackSomeone", "FireTrippleMissile", "HandleDefense", "DefenseMissile",
    "DefenseReflect", "DefenseZap", "Sleep", "Boost", "BoostPuzzle", "Disrupt", "DisruptWormhole", "DisruptRadar",
    "DisruptPuzzleLock", "BoostMissile", "BoostPower", "Quickdraw", "MegaAttack", "Hoard", "Panic"};

// Registers one creator per state in the program's one registry. Runs once per process before any
// game; later calls find the states there and do nothing.
void registerAIStates();
// Another creator under a key no state holds yet (a state of the program's own, or a test's).
void registerAIStateCreator(const std::string& key, std::shared_ptr<AIStateCreator> creator);
// A new state of the key; null, with an Error line, when no creator has it.
std::shared_ptr<AIState> createAIState(const std::string& key);
// The same; throws tamsic::util::Exception "Missing state <key>" instead of giving null.
std::shared_ptr<AIState> createAIStateOrThrow(const std::string& key);

} // namespace qv
