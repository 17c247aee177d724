/*
 * Creates bot states by name from one registry of creators shared by the whole process.
 * registerAIStates() has to run before the built-in states can be made; further creators can be
 * added under their own keys. For an unknown key createAIState() logs an error and returns null,
 * which createAIStateOrThrow() turns into an exception.
 */
#include "game/ai/AIStateFactory.h"

#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "game/ai/Attack.h"
#include "game/ai/AttackSomeone.h"
#include "game/ai/Boost.h"
#include "game/ai/BoostMissile.h"
#include "game/ai/BoostPower.h"
#include "game/ai/BoostPuzzle.h"
#include "game/ai/Defense.h"
#include "game/ai/DefenseMissile.h"
#include "game/ai/DefenseReflect.h"
#include "game/ai/DefenseZap.h"
#include "game/ai/Disrupt.h"
#include "game/ai/DisruptPuzzleLock.h"
#include "game/ai/DisruptRadar.h"
#include "game/ai/DisruptWormhole.h"
#include "game/ai/FireMissile.h"
#include "game/ai/FireMonsterMissile.h"
#include "game/ai/FireTrippleMissile.h"
#include "game/ai/HandleDefense.h"
#include "game/ai/Hoard.h"
#include "game/ai/MegaAttack.h"
#include "game/ai/NetworkBot.h"
#include "game/ai/Panic.h"
#include "game/ai/Puzzle.h"
#include "game/ai/Quickdraw.h"
#include "game/ai/Sleep.h"

namespace qv {

namespace {

// A local static is built on first use, so the registry exists even if another file registers a
// creator during static initialisation.
tamsic::CreatorRegistry<AIStateCreator>& registry()
{
    static tamsic::CreatorRegistry<AIStateCreator> states;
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
    // Makes a repeated call do nothing. The first key stands for the whole list, so it has to be
    // among those added below, and nothing may register it earlier or the rest would be skipped.
    if (registry().findCreator(std::string(AI_STATE_KEYS[0])))
        return;
    // The string is what createAIState() looks up, not the class name: renaming a class leaves its
    // key valid, while changing a key breaks the callers that ask for the old one.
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
    if (!creator) {
        tamsic::util::log(tamsic::util::LogLevel::Error, "Could not find creator for class type: ", key);
        return nullptr;
    }
    return creator->create();
}

// For callers that cannot go on without the state: the result is never null.
std::shared_ptr<AIState> createAIStateOrThrow(const std::string& key)
{
    std::shared_ptr<AIState> state = createAIState(key);
    if (!state)
        throw tamsic::util::Exception("Missing state " + key);
    return state;
}

} // namespace qv
