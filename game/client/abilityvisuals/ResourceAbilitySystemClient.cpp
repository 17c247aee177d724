/*
 * Turns the Started, Update and Ended messages of resource abilities into the effects, sounds and
 * menus on the local player's screen. A message is wrapped in a reader, checked by isReadable,
 * matched to its type's row in visualRows and given to that row's handler; the targeting system
 * and the puzzle model get it after that. The visuals sit in one list per ability, found again by
 * instance id: a start adds one, an end only asks it to finish, and update() removes it once it
 * reports being done. preTick, update and render step the same lists, so a new list has to be
 * added to all three and to clear(). A menu and the missile manager run beside them and can be
 * held back by setMenuBlocked.
 */
#include "game/client/abilityvisuals/ResourceAbilitySystemClient.h"

#include "engine/media/InputSystem.h"
#include "engine/media/MusicSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/core/Log.h"
#include "engine/network/NetworkMessage.h"
#include "engine/particles/Effect.h"
#include "engine/scene/Entity.h"
#include "game/client/puzzleview/GamePadPuzzleController.h"
#include "game/shared/AbilityTypes.h"
#include "game/client/abilityvisuals/AbilityClientContext.h"
#include "game/client/abilityvisuals/AbilityMessageReader.h"
#include "game/client/abilityvisuals/AbilityVisualPools.h"
#include "game/client/abilityvisuals/BlackHoleAbilityVisualizer.h"
#include "game/client/abilityvisuals/GamepadResourceAbilityMenu.h"
#include "game/client/abilityvisuals/MissileReflectorAbilityVisualizer.h"
#include "game/client/abilityvisuals/MissileVisualizer.h"
#include "game/client/abilityvisuals/MissileVisualizerManager.h"
#include "game/client/abilityvisuals/MouseResourceAbilityMenu.h"
#include "game/client/abilityvisuals/PowerUpAbilityVisualizer.h"
#include "game/client/abilityvisuals/PuzzleLockAbilityVisualizer.h"
#include "game/client/abilityvisuals/RadarJamAbilityVisualizer.h"
#include "game/client/abilityvisuals/TargetingSystem.h"
#include "game/shared/AbilityPlayersRecord.h"
#include "game/shared/GameMessages.h"
#include "game/shared/MissileBoostStartedRecord.h"
#include "game/shared/MissileBoostUpdateRecord.h"
#include "game/shared/PuzzleLockEndedRecord.h"
#include "game/shared/PuzzleLockStartedRecord.h"
#include "game/shared/PuzzleLockUpdateRecord.h"
#include "game/shared/ReflectorStartedRecord.h"
#include "game/shared/StarGeneratorEndedRecord.h"
#include "game/shared/StarGeneratorStartedRecord.h"
#include "game/shared/StarGeneratorUpdateRecord.h"
#include "game/shared/TimedAbilityStartedRecord.h"
#include "game/shared/Player.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/client/puzzleview/PuzzleController.h"
#include "game/client/puzzleview/PuzzleView.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace qv {
namespace {

using tamsic::network::NetworkMessage;

// Heard when the local player starts an ability, and again when a running Star Generator, Missile
// Boost or Power Up is renewed through an update.
const std::string ABILITY_USED_SOUND = "global/sfx/strategy/ResourceAbilityUsed";

// Gives null when no visual has the id. The start handlers read null as leave to create one, the
// update and end handlers as nothing to do. The result shares ownership, so the visual outlives a
// change to the list while the caller holds it.
template <class Visual>
std::shared_ptr<Visual> findVisual(const std::vector<std::shared_ptr<Visual>>& visuals, std::int32_t instanceId)
{
    const auto found = std::find_if(visuals.begin(), visuals.end(),
                                    [instanceId](const auto& visual) { return visual->getInstanceId() == instanceId; });
    return found == visuals.end() ? nullptr : *found;
}

// Lets a visual play out its ending: the end handlers leave it in its list, and it goes only when
// isDone() turns true.
template <class Visual>
void dropDone(std::vector<std::shared_ptr<Visual>>& visuals)
{
    std::erase_if(visuals, [](const auto& visual) { return visual->isDone(); });
}

// Prints the type as a number because it also serves messages whose type number belongs to no
// ability. Being void, it can be returned directly from the void handlers, which logs and leaves
// in one statement.
void dropped(const AbilityMessageReader& reader, const char* message, const std::string& reason)
{
    tamsic::util::log(tamsic::util::LogLevel::Error, L"ResourceAbilitySystemClient: ", message, L" of ability ",
                      reader.getInstanceId(), L" (type ", reader.getTypeNumber(), L") dropped: ", reason);
}

} // namespace

// m_self is a shared pointer to a plain pointer to this object. It doesn't own the object; it only
// lets the message handlers find out whether the object still exists.
ResourceAbilitySystemClient::ResourceAbilitySystemClient(AbilityClientContext& context, AbilityVisualPools& pools,
                                                         GameClient& client, PuzzleModel& model,
                                                         PuzzleController* controller, PuzzleView* view,
                                                         GameModeType gameModeType)
    : GameSystemClient(client), m_context(context), m_pools(pools), m_gameModeType(gameModeType), m_model(model),
      m_controller(controller), m_view(view), m_self(std::make_shared<ResourceAbilitySystemClient*>(this))
{
    // Creates m_menu, which the other methods use without a null check. It may run before the
    // targeting system and the missile manager exist because it touches neither.
    setPuzzleController(controller);
    m_targetingSystem = std::make_shared<TargetingSystem>(context);
    m_missiles = std::make_shared<MissileVisualizerManager>(context, pools.missiles());
    if (m_gameModeType == GameModeType::Tutorial)
        m_missiles->disableMusicCue();
    // The handlers stay registered with the context after this object is gone, so they hold only a
    // weak pointer. Once the destructor has reset m_self, lock() gives null and a late message is
    // ignored instead of reaching a dead object.
    const std::weak_ptr<ResourceAbilitySystemClient*> self = m_self;
    const auto handle = [&context, self](std::uint32_t id, void (ResourceAbilitySystemClient::*handler)(const NetworkMessage&)) {
        context.addMessageHandler(id, [self, handler](const NetworkMessage& message) {
            if (const std::shared_ptr<ResourceAbilitySystemClient*> system = self.lock())
                ((*system)->*handler)(message);
        });
    };
    handle(msg::Game_PlayerResourceAbilityStarted, &ResourceAbilitySystemClient::onAbilityStarted);
    handle(msg::Game_PlayerResourceAbilityUpdate, &ResourceAbilitySystemClient::onAbilityUpdate);
    handle(msg::Game_PlayerResourceAbilityEnded, &ResourceAbilitySystemClient::onAbilityEnded);
    // Kept in m_connections so that the destructor can cut it before the black holes it leads to
    // are cleared.
    m_connections.push_back(m_missiles->missileSwallowed.connect(this, &ResourceAbilitySystemClient::onMissileSwallowed));
}

ResourceAbilitySystemClient::~ResourceAbilitySystemClient()
{
    // The order matters. Resetting m_self silences the message handlers and clearing the
    // connections silences the missile signal, so nothing calls back in during the teardown.
    // clear() still uses the missiles, the targeting system and the menu, so these are released
    // only after it.
    m_self.reset();
    m_connections.clear();
    clear();
    m_missiles.reset();
    m_targetingSystem.reset();
    m_menu.reset();
}

// Replaces the menu with a new one for the given controller, so a selection open in the old menu
// is lost. The kind of menu is chosen only here: a pad that is plugged in later changes nothing
// until the next call.
void ResourceAbilitySystemClient::setPuzzleController(PuzzleController* controller)
{
    m_controller = controller;
    tamsic::media::InputSystem* const input = m_context.getInputSystem();
    // The gamepad menu needs all three: the mouse controller disabled, an input system and a
    // connected pad. If one fails, for example the mouse is disabled but no pad is plugged in, the
    // mouse menu is used.
    if (m_context.isMouseControllerDisabled() && input != nullptr && input->isPadConnected(GamePadPuzzleController::PAD))
        m_menu = std::make_shared<GamepadResourceAbilityMenu>(m_context, controller);
    else
        m_menu = std::make_shared<MouseResourceAbilityMenu>(m_context, controller);
    // setRunning activates only the menu that exists when it is called, so a menu made while the
    // system is active has to be activated here.
    if (isActive())
        m_menu->activate();
    // Running locks were given the former controller when they were made. Locks that start later
    // take m_controller in startPuzzleLock.
    for (const auto& lock : m_puzzleLocks)
        lock->setPuzzleController(controller);
}

// While blocked, update() skips the menu, the targeting system and the missiles, but the visuals
// on the cities go on. The menu is hidden at once because its own update no longer runs to close
// it.
void ResourceAbilitySystemClient::setMenuBlocked(bool blocked)
{
    m_menuBlocked = blocked;
    if (blocked)
        m_menu->hideAll();
}

bool ResourceAbilitySystemClient::isMenuOpen() const { return m_menu->isOpen(); }

void ResourceAbilitySystemClient::setGuiFrozen(bool frozen)
{
    if (m_targetingSystem && m_targetingSystem->hasMovie())
        m_targetingSystem->setFrozen(frozen);
}

// Must return true before anyone uses visualRow or dereferences getType(), as neither checks for
// an empty type. It covers only the head of the message; the record behind it is checked by
// whoever reads it.
bool ResourceAbilitySystemClient::isReadable(const AbilityMessageReader& reader, const char* message) const
{
    // Comes first and logs for itself, since dropped() would print an instance id and a type that
    // so short a message doesn't reliably hold.
    if (reader.getTypeNumber() < 0) {
        tamsic::util::log(tamsic::util::LogLevel::Error, L"ResourceAbilitySystemClient: ", message,
                          L" dropped: cut short");
        return false;
    }
    if (!reader.getType()) {
        dropped(reader, message, "unknown ability type");
        return false;
    }
    // The kind travels beside the type; a pair no ability has would play the wrong kind's effects.
    const std::optional<ResourceKind> kind = reader.getKind();
    if (!kind) {
        dropped(reader, message, "its resource kind is no kind's number");
        return false;
    }
    if (abilityTypeRow(*reader.getType()).kind != *kind) {
        dropped(reader, message, "its resource kind does not match its type");
        return false;
    }
    return true;
}

// False for every id while there is no local player; userOf then gives Other for every sender.
bool ResourceAbilitySystemClient::isLocal(std::uint8_t playerId) const
{
    const Player* const local = m_context.getLocalPlayer();
    return local != nullptr && local->getId() == playerId;
}

AbilityUser ResourceAbilitySystemClient::userOf(std::uint8_t senderId) const
{
    return isLocal(senderId) ? AbilityUser::Local : AbilityUser::Other;
}

// Each row holds the type, the reader for its Started record, the pool filler, and the start,
// update and end handlers. A null handler means this class has nothing of its own to do at that
// step, but readStarted is called unchecked and must be set. The missile rows have no start or end
// because onAbilityStarted and onAbilityEnded pass each message to the missile manager anyway;
// updates reach it only through updateMissile. The rows must follow the order of the types, since
// visualRow picks them by index.
constexpr std::array<ResourceAbilitySystemClient::VisualRow, RESOURCE_ABILITY_TYPE_COUNT>
ResourceAbilitySystemClient::visualRows()
{
    using S = ResourceAbilitySystemClient;
    // The two readers that several rows share; a row with a record of its own names its reader in
    // place.
    constexpr ReadStarted players = &S::readStartedPlayers<AbilityPlayersRecord>;
    constexpr ReadStarted timed = &S::readStartedPlayers<TimedAbilityStartedRecord>;
    return {{
        {ResourceAbilityType::Missile, players, nullptr, nullptr, &S::updateMissile, nullptr},
        {ResourceAbilityType::TripleMissile, players, nullptr, nullptr, &S::updateMissile, nullptr},
        {ResourceAbilityType::MonsterMissile, players, nullptr, nullptr, &S::updateMissile, nullptr},
        {ResourceAbilityType::StarGenerator, &S::readStartedPlayers<StarGeneratorStartedRecord>, nullptr,
            &S::startStarGenerator, &S::updateStarGenerator, &S::endStarGenerator},
        {ResourceAbilityType::MissileBoost, &S::readStartedPlayers<MissileBoostStartedRecord>, nullptr,
            &S::startMissileBoost, &S::updateMissileBoost, &S::endMissileBoost},
        {ResourceAbilityType::PowerUp, timed, &PowerUpAbilityVisualizer::fillPool,
            &S::startTimedCityVisual<&S::m_powerUps>, &S::updatePowerUp, &S::endCityVisual<&S::m_powerUps>},
        {ResourceAbilityType::MissileDefense, players, nullptr, nullptr, &S::updateMissile, nullptr},
        {ResourceAbilityType::MissileZapper, timed, nullptr, &S::startMissileZapper, nullptr, nullptr},
        {ResourceAbilityType::MissileReflector, &S::readStartedPlayers<ReflectorStartedRecord>,
            &MissileReflectorAbilityVisualizer::fillPool, &S::startReflector, nullptr, nullptr},
        {ResourceAbilityType::RadarJam, timed, &RadarJamAbilityVisualizer::fillPool, &S::startRadarJam,
            &S::updateRadarJam, &S::endCityVisual<&S::m_radarJams>},
        {ResourceAbilityType::PuzzleLock, &S::readStartedPlayers<PuzzleLockStartedRecord>,
            &PuzzleLockAbilityVisualizer::fillPool, &S::startPuzzleLock, &S::updatePuzzleLock, &S::endPuzzleLock},
        {ResourceAbilityType::BlackHole, timed, &BlackHoleAbilityVisualizer::fillPool,
            &S::startTimedCityVisual<&S::m_blackHoles>, &S::updateBlackHole, &S::endCityVisual<&S::m_blackHoles>},
    }};
}

void ResourceAbilitySystemClient::fillVisualPools(AbilityVisualPools& pools, const AbilityClientContext& context)
{
    // Stops the build when a row is out of place, which would otherwise give one ability the
    // handlers of another.
    static_assert(isInTypeOrder(visualRows()), "one visual row per ability type, in the order of the types");
    for (const VisualRow& row : visualRows())
        if (row.fillPool != nullptr)
            row.fillPool(pools, context);
}

// Needs a reader that has passed isReadable. The table is built at compile time and static, so the
// returned reference stays valid.
const ResourceAbilitySystemClient::VisualRow& ResourceAbilitySystemClient::visualRow(const AbilityMessageReader& reader)
{
    static constexpr std::array<VisualRow, RESOURCE_ABILITY_TYPE_COUNT> ROWS = visualRows();
    return ROWS[toIndex(*reader.getType())];
}

// Reads the whole record but keeps only the two players, which proves that it reads before
// anything is shown. On failure players is left as it was and the reader holds the reason. The
// start handlers read the same record from the same reader again, so the code relies on read()
// being repeatable.
template <typename Started>
bool ResourceAbilitySystemClient::readStartedPlayers(AbilityMessageReader& reader, StartedPlayers& players)
{
    Started started;
    if (!reader.read(started))
        return false;
    players.sender = started.sender;
    // The sender stands in as target for records that have no target field; the check below is
    // made at compile time for each record type.
    players.target = started.sender;
    if constexpr (requires { started.target; })
        players.target = started.target;
    return true;
}

// The row's visual comes first, then the targeting system, the model and the missiles, and last
// the sounds that depend on who used the ability and on whom. A record that doesn't read reaches
// none of them.
void ResourceAbilitySystemClient::onAbilityStarted(const NetworkMessage& message)
{
    AbilityMessageReader reader(message);
    if (!isReadable(reader, "Started message"))
        return;
    // A start that does not read whole is dropped before anything shows it.
    StartedPlayers players;
    if (!visualRow(reader).readStarted(reader, players)) {
        dropped(reader, "Started message", reader.getReason());
        return;
    }
    // User and target are judged separately. If another player disrupts the local one, user is
    // Other and target is Local; if the record names no target, both follow from the sender.
    if (const StartVisual start = visualRow(reader).start) {
        const StartedAbility started{.instance = reader.getInstanceId(),
                                     .user = userOf(players.sender),
                                     .target = isLocal(players.target) ? AbilityTarget::Local : AbilityTarget::Other};
        (this->*start)(reader, started);
    }

    m_targetingSystem->onAbilityStarted(reader);
    m_model.onAbilityStarted(*reader.getType(), reader.getInstanceId(), message);
    m_missiles->onAbilityStarted(reader);

    if (isLocal(players.sender)) {
        // Only the local player's first ability raises the music parameter. clear() resets the
        // flag, so the first one after a stop does it again.
        if (!m_abilityUsed) {
            m_abilityUsed = true;
            if (tamsic::media::MusicSystem* const music = m_context.getMusicSystem())
                music->setParameterValue(ABILITY_USED_MUSIC_PARAMETER, 1.0f);
        }
        playSound(m_context, ABILITY_USED_SOUND);
    }
    // isReadable has already matched the kind with the type, so the kind alone is enough to decide
    // this.
    if (reader.getKind() == ResourceKind::Disrupt)
        playDisruptThunder(players.target);
}

// Visuals is a pointer to one of the list members, and the class to create is taken from that
// list's element type: with &S::m_powerUps it is PowerUpAbilityVisualizer. A list used here needs
// a visualizer whose constructor takes these same arguments.
template <auto Visuals>
void ResourceAbilitySystemClient::startTimedCityVisual(AbilityMessageReader& reader, const StartedAbility& started)
{
    using Visualizer = typename std::remove_reference_t<decltype(this->*Visuals)>::value_type::element_type;
    TimedAbilityStartedRecord timed;
    if (!reader.read(timed))
        return;
    const auto city = m_context.getCityNode(timed.target);
    // A second start with an id already in the list is ignored, so that one ability isn't drawn
    // twice and a later end finds the right visual. Without a city node there is nothing to attach
    // to.
    if (city && !findVisual(this->*Visuals, started.instance))
        (this->*Visuals)
            .push_back(std::make_shared<Visualizer>(m_context, m_pools, started.instance, city, started.target,
                                                    started.user));
}

// There is no visual, only a sound, whose event is kept so that updates can move it on and the end
// can stop it.
void ResourceAbilitySystemClient::startStarGenerator(AbilityMessageReader&, const StartedAbility&)
{
    tamsic::media::SoundSystem* const sound = m_context.getSoundSystem();
    if (sound == nullptr)
        return;
    // There is one event member for the sound. The former one must be stopped before getEvent
    // fills it again, or nothing could reach it to stop it.
    if (!m_starGeneratorSound.isEmpty())
        m_starGeneratorSound.stop();
    if (sound->getEvent("/global/sfx/rsa/StarGeneratorActivated", m_starGeneratorSound)) {
        m_starGeneratorSound.setParameter("RelativeTime", 0.0f);
        m_starGeneratorSound.start();
    }
}

// The count is held by the puzzle view, so without a view nothing is shown. Updates replace the
// number and the end sets it to 0.
void ResourceAbilitySystemClient::startMissileBoost(AbilityMessageReader& reader, const StartedAbility&)
{
    MissileBoostStartedRecord boost;
    if (reader.read(boost) && m_view != nullptr)
        m_view->setNumMissileBoostsLeft(boost.boosts);
}

void ResourceAbilitySystemClient::startMissileZapper(AbilityMessageReader&, const StartedAbility&)
{
    playSound(m_context, "/global/sfx/rsa/MissileZapper");
}

// The visual belongs to the sender's city, not to a target's. The row has no end handler, so the
// visual leaves its list when it is done by itself.
void ResourceAbilitySystemClient::startReflector(AbilityMessageReader& reader, const StartedAbility& started)
{
    ReflectorStartedRecord reflector;
    if (!reader.read(reflector))
        return;
    const auto city = m_context.getCityNode(reflector.sender);
    if (!city || findVisual(m_reflectors, started.instance))
        return;
    // A visualizer that can't be built throws before push_back runs, so the list is unchanged.
    // Catching it here lets onAbilityStarted go on to the targeting system, the model and the
    // missiles.
    try {
        m_reflectors.push_back(
            std::make_shared<MissileReflectorAbilityVisualizer>(m_context, m_pools, started.instance, city, started.user));
        // Counts as a local kill only if the local player owns the reflector and it did reflect
        // something.
        if (started.user == AbilityUser::Local && reflector.reflected)
            m_missiles->onLocalKill();
    } catch (const std::runtime_error& error) {
        tamsic::util::log(tamsic::util::LogLevel::Error, error.what());
    }
}

// The jam is drawn on the target's city for everyone but the target. If A jams B, A and C see it,
// while on B's screen started.target is Local and no visual is made.
void ResourceAbilitySystemClient::startRadarJam(AbilityMessageReader& reader, const StartedAbility& started)
{
    TimedAbilityStartedRecord jam;
    if (!reader.read(jam) || m_context.getPlayerById(jam.target) == nullptr || m_context.getLocalPlayer() == nullptr ||
        started.target == AbilityTarget::Local)
        return;
    const auto city = m_context.getCityNode(jam.target);
    if (city && !findVisual(m_radarJams, started.instance))
        m_radarJams.push_back(std::make_shared<RadarJamAbilityVisualizer>(m_context, m_pools, started.instance, city));
}

// Unlike a radar jam, a lock on the local player makes a visual too; started.target tells the
// visualizer which case it has. The controller and view handed over are those held at this moment.
void ResourceAbilitySystemClient::startPuzzleLock(AbilityMessageReader& reader, const StartedAbility& started)
{
    PuzzleLockStartedRecord lock;
    if (!reader.read(lock))
        return;
    const auto city = m_context.getCityNode(lock.target);
    if (!city || m_context.getLocalPlayer() == nullptr || findVisual(m_puzzleLocks, started.instance))
        return;
    m_puzzleLocks.push_back(std::make_shared<PuzzleLockAbilityVisualizer>(m_context, m_pools, m_controller, m_view, m_model,
        started.instance, city, lock.required, lock.axis, started.target, started.user));
}

// The record is not read ahead as it is for a start. A handler that can't read it logs that and
// returns, and the targeting system and the model still get the message.
void ResourceAbilitySystemClient::onAbilityUpdate(const NetworkMessage& message)
{
    AbilityMessageReader reader(message);
    if (!isReadable(reader, "Update message"))
        return;
    if (const ChangeVisual change = visualRow(reader).update)
        (this->*change)(reader, reader.getInstanceId());
    m_targetingSystem->onAbilityUpdate(reader);
    m_model.onAbilityUpdated(*reader.getType(), reader.getInstanceId(), message);
}

// Reached from the three missile rows and the Missile Defense row; updates of other types are not
// passed to the manager.
void ResourceAbilitySystemClient::updateMissile(AbilityMessageReader& reader, std::int32_t)
{
    m_missiles->onAbilityUpdate(reader);
}

void ResourceAbilitySystemClient::updateStarGenerator(AbilityMessageReader& reader, std::int32_t)
{
    StarGeneratorUpdateRecord clock;
    if (!reader.read(clock))
        return dropped(reader, "Update message", reader.getReason());
    // Moves the sound on from the 0 set at the start to the share of the duration that has passed.
    // The event is empty if no sound could be started.
    if (!m_starGeneratorSound.isEmpty())
        m_starGeneratorSound.setParameter("RelativeTime", clock.elapsed / clock.duration);
    if (clock.restarted)
        playSound(m_context, ABILITY_USED_SOUND);
}

void ResourceAbilitySystemClient::updateMissileBoost(AbilityMessageReader& reader, std::int32_t)
{
    MissileBoostUpdateRecord boost;
    if (!reader.read(boost))
        return dropped(reader, "Update message", reader.getReason());
    if (m_view != nullptr)
        m_view->setNumMissileBoostsLeft(boost.boosts);
    playSound(m_context, ABILITY_USED_SOUND);
}

// The sound is only for the local player's own restart, and it plays even if the visual is already
// gone. The visual is told who restarted it, as that need not be the player who started it.
void ResourceAbilitySystemClient::updatePowerUp(AbilityMessageReader& reader, std::int32_t instance)
{
    AbilityPlayersRecord restart;
    if (!reader.read(restart))
        return dropped(reader, "Update message", reader.getReason());
    const AbilityUser user = userOf(restart.sender);
    if (user == AbilityUser::Local)
        playSound(m_context, ABILITY_USED_SOUND);
    if (const auto visual = findVisual(m_powerUps, instance))
        visual->restart(user);
}

// The running visual is left alone; a renewed jam shows only as another thunder over the target.
void ResourceAbilitySystemClient::updateRadarJam(AbilityMessageReader& reader, std::int32_t)
{
    AbilityPlayersRecord restart;
    if (!reader.read(restart))
        return dropped(reader, "Update message", reader.getReason());
    playDisruptThunder(restart.target);
}

// The visual is looked up before the record is read, so an update for a lock that isn't shown here
// is passed over without a log entry.
void ResourceAbilitySystemClient::updatePuzzleLock(AbilityMessageReader& reader, std::int32_t instance)
{
    const auto visual = findVisual(m_puzzleLocks, instance);
    if (!visual)
        return;
    PuzzleLockUpdateRecord lock;
    if (!reader.read(lock))
        return dropped(reader, "Update message", reader.getReason());
    visual->onLockUpdate(lock.required, lock.done, userOf(lock.sender));
    if (lock.renewed)
        playDisruptThunder(lock.target);
}

void ResourceAbilitySystemClient::updateBlackHole(AbilityMessageReader& reader, std::int32_t instance)
{
    AbilityPlayersRecord restart;
    if (!reader.read(restart))
        return dropped(reader, "Update message", reader.getReason());
    // The thunder depends on the visual: a black hole not shown here gets neither a restart nor a
    // thunder, whereas updateRadarJam plays one regardless.
    const auto visual = findVisual(m_blackHoles, instance);
    if (!visual)
        return;
    visual->restart(userOf(restart.sender));
    playDisruptThunder(restart.target);
}

// Ending doesn't remove a visual. The row's handler asks it to finish, and update() drops it when
// it is done.
void ResourceAbilitySystemClient::onAbilityEnded(const NetworkMessage& message)
{
    AbilityMessageReader reader(message);
    if (!isReadable(reader, "Ended message"))
        return;
    if (const ChangeVisual end = visualRow(reader).end)
        (this->*end)(reader, reader.getInstanceId());
    m_targetingSystem->onAbilityEnded(reader);
    m_model.onAbilityEnded(*reader.getType(), reader.getInstanceId(), message);
    m_missiles->onAbilityEnded(reader);
}

void ResourceAbilitySystemClient::endStarGenerator(AbilityMessageReader& reader, std::int32_t)
{
    StarGeneratorEndedRecord end;
    if (!reader.read(end))
        return dropped(reader, "Ended message", reader.getReason());
    // The running sound is stopped first so that it doesn't play on under the closing one.
    if (!m_starGeneratorSound.isEmpty())
        m_starGeneratorSound.stop();
    playSound(m_context, end.transformed ? "/global/sfx/rsa/StarGeneratorTransformed" : "/global/sfx/rsa/StarGeneratorOver");
}

void ResourceAbilitySystemClient::endMissileBoost(AbilityMessageReader&, std::int32_t)
{
    if (m_view != nullptr)
        m_view->setNumMissileBoostsLeft(0);
}

// Serves the Power Up, Radar Jam and Black Hole rows. Finding no visual is normal: a jam on the
// local player ends here too, though startRadarJam made none for it.
template <auto Visuals>
void ResourceAbilitySystemClient::endCityVisual(AbilityMessageReader&, std::int32_t instance)
{
    if (const auto visual = findVisual(this->*Visuals, instance))
        visual->end();
}

// A lock ends either solved or out of time, and the visual is told which. As with updates, a lock
// that isn't shown is skipped before its record is read.
void ResourceAbilitySystemClient::endPuzzleLock(AbilityMessageReader& reader, std::int32_t instance)
{
    const auto visual = findVisual(m_puzzleLocks, instance);
    if (!visual)
        return;
    PuzzleLockEndedRecord end;
    if (!reader.read(end))
        return dropped(reader, "Ended message", reader.getReason());
    visual->end(end.solved ? PuzzleLockAbilityVisualizer::LockEnd::Solved : PuzzleLockAbilityVisualizer::LockEnd::TimeOver);
}

// Needs both the city, to hang the effect on, and the player, whose globe slot places the sound.
// If either is not found, nothing is shown or heard.
void ResourceAbilitySystemClient::playDisruptThunder(std::uint8_t targetId)
{
    const auto city = m_context.getCityNode(targetId);
    const Player* const player = m_context.getPlayerById(targetId);
    if (!city || player == nullptr)
        return;
    // The lease can come back empty, and then the sound is left out as well.
    AbilityPool<tamsic::particles::Effect>::Lease thunder = m_pools.disruptThunders().take();
    if (!thunder)
        return;
    thunder->getRootEntity()->setParent(city);
    thunder->start();
    // The list takes over the lease and keeps the effect until update() finds it stopped or
    // clear() stops it. The local variable must not be used after this.
    m_thunders.push_back(std::move(thunder));
    tamsic::media::SoundSystem* const sound = m_context.getSoundSystem();
    tamsic::media::SoundEvent event;
    if (sound != nullptr && sound->getEvent("/global/sfx/gui/DisruptThunder", event)) {
        event.setParameter("RelativeLocation", static_cast<float>(m_context.getIslandIndex(player->getGlobeSlot())));
        event.start();
    }
}

// Goes from globe slot to player to city, because a black hole knows only its city. A slot without
// a player or a city without a black hole is ignored.
void ResourceAbilitySystemClient::onMissileSwallowed(std::int32_t globeSlot)
{
    const Player* const player = m_context.getPlayerByGlobeSlot(globeSlot);
    if (player == nullptr)
        return;
    const auto city = m_context.getCityNode(player->getId());
    if (!city)
        return;
    for (const auto& blackHole : m_blackHoles)
        if (blackHole->getCity() == city) {
            // Only the first black hole found on the city reacts, so one missile isn't swallowed
            // twice.
            blackHole->onMissileSwallowed();
            return;
        }
}

// The menu and targeting system run only while the system is active and not blocked, the missiles
// whenever it is not blocked, and the other visuals in either case.
void ResourceAbilitySystemClient::update(float dt)
{
    GameSystem::update(dt);
    if (m_context.isMouseControllerDisabled() && m_context.isGamePadRumbleEnabled())
        m_missiles->updateRumble(dt);
    if (isActive() && !m_menuBlocked) {
        // The menu goes first so that the targeting system gets the slide factor of this same
        // step.
        m_menu->update(dt);
        m_targetingSystem->update(dt, m_menu->getSlideFactor());
    }
    if (!m_menuBlocked)
        m_missiles->update(dt);
    for (const auto& visual : m_puzzleLocks)
        visual->update(dt);
    for (const auto& visual : m_reflectors)
        visual->update(dt);
    for (const auto& visual : m_blackHoles)
        visual->update(dt);
    for (const auto& visual : m_radarJams)
        visual->update(dt);
    for (const auto& visual : m_powerUps)
        visual->update(dt);
    for (const auto& thunder : m_thunders)
        thunder->update(dt);
    // Finished visuals are removed only after all lists have been stepped, so no list changes
    // while it is being walked.
    dropDone(m_puzzleLocks);
    dropDone(m_blackHoles);
    dropDone(m_radarJams);
    dropDone(m_powerUps);
    dropDone(m_reflectors);
    // A stopped thunder is taken off its city before its lease is given up; otherwise the pooled
    // effect would still hang on that city.
    std::erase_if(m_thunders, [](const AbilityPool<tamsic::particles::Effect>::Lease& thunder) {
        if (!thunder->isStopped())
            return false;
        thunder->getRootEntity()->setParent(nullptr);
        return true;
    });
}

void ResourceAbilitySystemClient::preTick()
{
    m_missiles->preUpdate();
    for (const auto& visual : m_puzzleLocks)
        visual->preUpdate();
    for (const auto& visual : m_reflectors)
        visual->preUpdate();
    for (const auto& visual : m_blackHoles)
        visual->preUpdate();
    for (const auto& visual : m_radarJams)
        visual->preUpdate();
    for (const auto& visual : m_powerUps)
        visual->preUpdate();
    for (const auto& thunder : m_thunders)
        thunder->preUpdate();
}

// The parameters come as alpha, elapsed, but the visuals take elapsed, alpha. Both are floats, so
// a mix-up would still compile. The matrices are fetched once, which gives all visuals of a frame
// the same camera.
void ResourceAbilitySystemClient::render(float alpha, float elapsed)
{
    const tamsic::util::Matrix4 view = m_context.getViewMatrix();
    const tamsic::util::Matrix4 projection = m_context.getProjectionMatrix();
    for (const auto& visual : m_blackHoles)
        visual->render(elapsed, alpha, view, projection);
    m_missiles->render(elapsed, alpha);
    for (const auto& visual : m_puzzleLocks)
        visual->render(elapsed, alpha, view, projection);
    for (const auto& visual : m_reflectors)
        visual->render(elapsed, alpha, view, projection);
    for (const auto& visual : m_radarJams)
        visual->render(elapsed, alpha, view, projection);
    for (const auto& visual : m_powerUps)
        visual->render(elapsed, alpha, view, projection);
    for (const auto& thunder : m_thunders)
        thunder->render(elapsed, alpha, view, projection);
}

// Draws the part of a lock that needs no view or projection, apart from render(), so the caller
// can choose when in the frame it is drawn.
void ResourceAbilitySystemClient::renderPuzzleLocks(float elapsed) const
{
    for (const auto& visual : m_puzzleLocks)
        visual->renderHud(elapsed);
}

void ResourceAbilitySystemClient::setRunning()
{
    GameSystem::setRunning();
    m_targetingSystem->show();
    m_menu->activate();
}

// The menu, the targeting system and the missile manager are emptied but kept, so setRunning can
// follow.
void ResourceAbilitySystemClient::stop()
{
    GameSystem::stop();
    clear();
}

// Runs on stop() and again in the destructor, so each step has to bear being repeated. The three
// helpers must still exist when it is called.
void ResourceAbilitySystemClient::clear()
{
    if (!m_starGeneratorSound.isEmpty())
        m_starGeneratorSound.stop();
    m_missiles->clear();
    m_puzzleLocks.clear();
    m_reflectors.clear();
    m_radarJams.clear();
    m_blackHoles.clear();
    m_powerUps.clear();
    // These effects may still be playing, so they are stopped and taken off their cities before
    // the leases are dropped.
    for (const auto& thunder : m_thunders) {
        thunder->stop(tamsic::particles::EffectStop::Remove);
        thunder->getRootEntity()->setParent(nullptr);
    }
    m_thunders.clear();
    m_targetingSystem->stop();
    m_menu->stop();
    // Nothing here updates the rumble after this, so the pad could keep its last vibration. It is
    // set to 0 whatever the rumble option says.
    tamsic::media::InputSystem* const input = m_context.getInputSystem();
    if (input != nullptr && input->isPadConnected(GamePadPuzzleController::PAD))
        input->setPadVibration(GamePadPuzzleController::PAD, 0.0f, 0.0f);
    m_abilityUsed = false;
}

} // namespace qv
