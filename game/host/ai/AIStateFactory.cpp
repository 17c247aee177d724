/*
 * Keeps the one table from state names to creators and builds bot states from it. registerAIStates
 * fills the table, after which createAIState makes a fresh object per call; the tree uses it both
 * to queue states and to ask for their heuristics. Registration has to come first, or the lookups
 * find nothing.
 */
#include "game/host/ai/AIStateFactory.h"

#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "game/host/ai/Attack.h"
#include "game/host/ai/AttackSomeone.h"
#include "game/host/ai/Boost.h"
#include "game/host/ai/BoostMissile.h"
#include "game/host/ai/BoostPower.h"
#include "game/host/ai/BoostPuzzle.h"
#include "game/host/ai/Defense.h"
#include "game/host/ai/DefenseMissile.h"
#include "game/host/ai/DefenseReflect.h"
#include "game/host/ai/DefenseZap.h"
#include "game/host/ai/Disrupt.h"
#include "game/host/ai/DisruptPuzzleLock.h"
#include "game/host/ai/DisruptRadar.h"
#include "game/host/ai/DisruptWormhole.h"
#include "game/host/ai/FireMissile.h"
#include "game/host/ai/FireMonsterMissile.h"
#include "game/host/ai/FireTrippleMissile.h"
#include "game/host/ai/HandleDefense.h"
#include "game/host/ai/Hoard.h"
#include "game/host/ai/MegaAttack.h"
#include "game/host/ai/NetworkBot.h"
#include "game/host/ai/Panic.h"
#include "game/host/ai/Puzzle.h"
#include "game/host/ai/Quickdraw.h"
#include "game/host/ai/Sleep.h"

namespace qv {

namespace {

tamsic::resources::CreatorRegistry<AIStateCreator>& registry()
{
    // A local static is built on first use, so the table exists however early the first
    // registration comes.
    static tamsic::resources::CreatorRegistry<AIStateCreator> states;
    return states;
}

template <typename State>
void add(std::string_view key)
{
    registerAIStateCreator(std::string(key), std::make_shared<AIStateCreatorOf<State>>());
}

} // namespace

void registerAIStates()
{
    // The first key serves as the mark that the whole set is present. Another creator registered
    // under it beforehand would make this function skip all the states.
    if (registry().findCreator(std::string(AI_STATE_KEYS[0])))
        return;
    // These names must match AI_STATE_KEYS and the strings passed to pushState and chooseWeighted
    // letter for letter, including the spelling FireTrippleMissile. Nothing ties the lists
    // together at compile time, so a new state needs its entry in both.
    add<NetworkBot>("NetworkBot");
    add<Attack>("Attack");
    add<Defense>("Defense");
    add<Puzzle>("Puzzle");
    add<FireMissile>("FireMissile");
    add<FireMonsterMissile>("FireMonsterMissile");
    add<AttackSomeone>("AttackSomeone");
    add<FireTrippleMissile>("FireTrippleMissile");
    add<HandleDefense>("HandleDefense");
    add<DefenseMissile>("DefenseMissile");
    add<DefenseReflect>("DefenseReflect");
    add<DefenseZap>("DefenseZap");
    add<Sleep>("Sleep");
    add<Boost>("Boost");
    add<BoostPuzzle>("BoostPuzzle");
    add<Disrupt>("Disrupt");
    add<DisruptWormhole>("DisruptWormhole");
    add<DisruptRadar>("DisruptRadar");
    add<DisruptPuzzleLock>("DisruptPuzzleLock");
    add<BoostMissile>("BoostMissile");
    add<BoostPower>("BoostPower");
    add<Quickdraw>("Quickdraw");
    add<MegaAttack>("MegaAttack");
    add<Hoard>("Hoard");
    add<Panic>("Panic");
}

void registerAIStateCreator(const std::string& key, std::shared_ptr<AIStateCreator> creator)
{
    registry().registerCreator(key, std::move(creator));
}

std::shared_ptr<AIState> createAIState(const std::string& key)
{
    const auto creator = registry().findCreator(key);
    // An unknown key is not fatal here: heuristicOf turns the null into -1, which takes the key
    // out of a weighted choice, and pushState queues nothing.
    if (!creator) {
        tamsic::util::log(tamsic::util::LogLevel::Error, "Could not find creator for class type: ", key);
        return nullptr;
    }
    return creator->create();
}

std::shared_ptr<AIState> createAIStateOrThrow(const std::string& key)
{
    // The Error line is still written before the exception is thrown.
    std::shared_ptr<AIState> state = createAIState(key);
    if (!state)
        throw tamsic::util::Exception("Missing state " + key);
    return state;
}

} // namespace qv
