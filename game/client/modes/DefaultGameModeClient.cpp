/*
 * Extends the base mode with the results screen, the challenge for dead players and sudden death,
 * and ties them to the HUD, the cities and the camera. When the host opens a challenge, joinDPC
 * sets m_desaturationActive; the slide out then ends in the results or the invitation, Start asks
 * the host, and his answer runs startDPC, whose slide clears the flag on arrival. m_dpcStartClosed
 * and m_dpcEntryAsked guard Start meanwhile. deactivateDPCEffects takes the challenge's look and
 * sound away again. Derived modes steer this through flags such as m_resultsEnabled and by
 * overriding the handlers.
 */
#include "game/client/modes/DefaultGameModeClient.h"

#include "engine/media/MusicSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"
#include "engine/gui/GUI.h"
#include "engine/network/NetworkMessage.h"
#include "game/client/abilityvisuals/AbilityVisualPools.h"
#include "game/client/abilityvisuals/ResourceAbilityMenu.h"
#include "game/client/abilityvisuals/ResourceAbilitySystemClient.h"
#include "game/client/abilityvisuals/TargetingSystem.h"
#include "game/client/core/GameClient.h"
#include "game/client/modes/ChallengeMissions.h"
#include "game/client/modes/ClientModeResources.h"
#include "game/client/modes/GameAbilityClientContext.h"
#include "game/client/modes/HealthCues.h"
#include "game/client/modes/HudPlacer.h"
#include "game/client/core/HostPayload.h"
#include "game/client/modes/OptionalMovie.h"
#include "game/client/modes/WorldDesaturation.h"
#include "game/client/systems/DPCHud.h"
#include "game/client/systems/FoeSystemClient.h"
#include "game/client/systems/StarRainSystemClient.h"
#include "game/context/GameContext.h"
#include "game/shared/BaseGameModeStats.h"
#include "game/shared/DefaultGameModeStats.h"
#include "game/shared/DPChallengeStartedPayload.h"
#include "game/shared/GameMessages.h"
#include "game/shared/PlayerIdPayload.h"
#include "game/shared/PostGameStartedPayload.h"
#include "game/shared/PostGameUpdatePayload.h"
#include "game/shared/Player.h"
#include "game/profile/PlayerProfile.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/client/puzzleview/PuzzleController.h"
#include "game/client/puzzleview/PuzzleView.h"
#include "game/client/world/City.h"
#include "game/client/world/CityModelAnimationController.h"
#include "game/client/world/GameView.h"
#include "game/client/world/Globe.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace qv {

using tamsic::gui::GUI;
using tamsic::network::NetworkMessage;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// Used when a death or the challenge has just begun; where a city must have its new look at once,
// a time of 0 is passed instead.
constexpr float GHOST_TRANSFORM_TIME = 2.0f;
constexpr float TOMBSTONE_TRANSFORM_TIME = 6.0f;
constexpr std::int32_t CITY_STATE_DYING = 7;
constexpr std::int32_t CITY_STATE_WINNER = 17;
constexpr std::int32_t CURSOR_NORMAL = 1;

} // namespace

// The ability system does not exist yet when this returns: createGameSystems makes it. The
// functions handed out here therefore look it up when called and cope with null.
DefaultGameModeClient::DefaultGameModeClient(GameContext& context, ClientModeResources& resources, GameView& gameView,
    PuzzleModel& puzzleModel, PuzzleController* controller, PuzzleView& puzzleView, const GameSettingsRecord& settings,
    PlayerProfile* profile)
    : BaseGameModeClient(context, gameView, puzzleModel, controller, puzzleView, settings, profile),
      m_resources(resources),
      m_desaturation(std::make_unique<WorldDesaturation>(context))
{
    // The call through a member pointer is virtual, so where a derived mode overrides a handler,
    // its version runs without being registered again.
    const auto handle = [this](std::uint32_t id, void (DefaultGameModeClient::*handler)(const NetworkMessage&)) {
        handleMessage(id, [this, handler](const NetworkMessage& message) { (this->*handler)(message); });
    };
    // These two handlers receive a decoded payload. Those registered through handle get the raw
    // message, because they read it themselves or need only its arrival.
    handlePayload<PostGameStartedPayload>(
        "DefaultGameModeClient::onPostGameStarted()", [this](const auto& started) { onPostGameStarted(started); });
    handlePayload<PostGameUpdatePayload>(
        "DefaultGameModeClient::onPostGameUpdate()", [this](const auto& update) { onPostGameUpdate(update); });
    handle(msg::Game_DPChallengeStarted, &DefaultGameModeClient::onDPChallengeStarted);
    handle(msg::Game_DPChallengeResourceAwardStarted, &DefaultGameModeClient::onDPCResourceAwardStarted);
    handle(msg::Game_DPChallengeEndWaitOver, &DefaultGameModeClient::onDPCEndWaitOver);
    handle(msg::Game_DPChallengeStartedClient, &DefaultGameModeClient::onDPChallengeStartedClient);
    handle(msg::Game_DPChallengeEntryRefused, &DefaultGameModeClient::onDPCEntryRefused);
    handle(msg::Game_SuddenDeathStarted, &DefaultGameModeClient::onSuddenDeathStarted);

    // The screen is created even if its movie is missing, so m_results can be used without a null
    // test, while its movie cannot. The closing call goes through the virtual onResultsClosed,
    // where a derived mode can add its own step.
    m_results = std::make_unique<ResultsScreen>(loadMovie(HudPiece::Results), [this] { onResultsClosed(); });
    if (m_results->getMovie())
        connectCommands(m_results->getMovie(), [this](GUI*, const std::string& command, const std::string&) {
            m_results->onCommand(command);
        });
    m_resourceBarFadeInTime = readRule("DPCResourceBarFadeInTime", 1.0f, 0.1f);
    m_decreaseLOIScoreTime = readRule("DPCDecreaseLOIScoreTime", 3.0f, 0.0f);
    m_howToMovie = loadMovie(HudPiece::HowToChallenge);
    if (m_howToMovie) {
        m_howToMovie->setSize(1.0f, 1.0f);
        m_howToMovie->pause();
        m_howToMovie->hide(tamsic::gui::HiddenMovie::Stops);
        connectCommands(m_howToMovie, [this](GUI*, const std::string& command, const std::string&) {
            onHowToDPCCommand(command);
        });
    }
    // Shared, because the missions object created below holds the same HUD.
    m_dpcHud = std::make_shared<DPCHud>(context);
    for (const std::string& path : m_dpcHud->getMissingMovies())
        noteMissingMovie(path);
    // The missions get two functions instead of the mode itself, so they can play a sound and ask
    // whether the round runs, and nothing more.
    m_missions = std::make_unique<ChallengeMissions>(modePlayers(), m_dpcHud,
        ChallengeMissions::Hooks{.playSound = [this](const std::string& path) { playSound(path); },
            .roundRunning = [this] { return isRoundRunning(); }});
    handleMessage(msg::Game_DPChallengeMissionStarted,
        [this](const NetworkMessage& message) { m_missions->onMissionStarted(message); });
    handleMessage(msg::Game_DPChallengeMissionCompleted,
        [this](const NetworkMessage& message) { m_missions->onMissionCompleted(message); });
    handleMessage(msg::Game_DPChallengeMissionEnded, [this](const NetworkMessage&) { m_missions->onMissionEnded(); });
    handleMessage(msg::Game_DPChallengeMissionPlayerCombo,
        [this](const NetworkMessage& message) { m_missions->onPlayerCombo(message); });
    handleMessage(msg::Game_DPChallengeCountdownUpdate,
        [this](const NetworkMessage& message) { m_missions->onCountdownUpdate(message); });
    m_suddenDeathMovie = loadMovie(HudPiece::SuddenDeath);
    if (m_suddenDeathMovie) {
        m_suddenDeathMovie->invokeMethod("SetTransitionType", "%d", 0);
        m_suddenDeathMovie->setSize(1.0f, 1.0f);
        m_suddenDeathMovie->hide(tamsic::gui::HiddenMovie::Stops);
        // The banner plays its pass once: a movie starts over after its last frame, and each pass
        // would switch the world's look and fill the board again.
        connectCommands(m_suddenDeathMovie, [this](GUI*, const std::string& command, const std::string&) {
            if (command == "TransitionComplete")
                hide(m_suddenDeathMovie);
        });
    }
    m_healthCues = std::make_unique<HealthCues>(context.m_musicSystem);
    // The placer works on the table filled by bindHud, so the binding comes first.
    bindHud();
    m_hudPlacer = std::make_unique<HudPlacer>(getHud(), context, puzzleView,
        HudPlacer::Owners{.globe = [this] { return getGlobe(); },
            .abilityMenu = [this] { return m_abilitySystem ? m_abilitySystem->getMenu().get() : nullptr; }});
}

void DefaultGameModeClient::bindHud()
{
    // Each piece is bound to a function that is asked anew, which lets the pieces of the ability
    // system be bound before that system exists.
    HudTable& table = hud();
    table.bind(HudPiece::HowToChallenge, [this] { return m_howToMovie.get(); });
    table.bind(HudPiece::Challenges, [this] { return m_dpcHud->getChallenges(); },
               [this](float elapsed) { m_dpcHud->render(elapsed); });
    table.bind(HudPiece::MissionTimer, [this] { return m_dpcHud->getMissionTimer(); });
    table.bind(HudPiece::RespawnTimer, [this] { return m_dpcHud->getRespawnTimer(); });
    table.bind(HudPiece::SuddenDeath, [this] { return m_suddenDeathMovie.get(); });
    table.bind(HudPiece::Results, [this] { return m_results->getMovie().get(); });
    // The second function does the drawing: the ability system renders the locks, and without it
    // nothing is drawn.
    table.bind(HudPiece::PuzzleLockIcon, [this] { return m_resources.getAbilityVisuals().puzzleLockIcon(); },
               [this](float elapsed) {
                   if (m_abilitySystem)
                       m_abilitySystem->renderPuzzleLocks(elapsed);
               });
    table.bind(HudPiece::Radar, [this]() -> GUI* {
        const TargetingSystem* const radar = m_abilitySystem ? m_abilitySystem->getTargetingSystem().get() : nullptr;
        return radar ? radar->getMovie() : nullptr;
    });
    // One movie for each island. The count is fixed, so while there is no menu the lookup answers
    // null for an index.
    table.bind(HudPiece::AbilityMenus,
               HudTable::Movies{.count = ResourceAbilityMenu::ISLANDS, .at = [this](std::size_t island) -> GUI* {
                   const ResourceAbilityMenu* const menu = m_abilitySystem ? m_abilitySystem->getMenu().get() : nullptr;
                   return menu ? menu->getMovie(static_cast<std::int32_t>(island)) : nullptr;
               }});
}

DefaultGameModeClient::~DefaultGameModeClient()
{
    // The desaturation acts on the world, which would otherwise keep its grey look after the mode
    // is gone.
    if (m_dpcEnabled)
        m_desaturation->set(0.0f);
    // The puzzle view's panel and the cities' outlive the mode.
    for (const HudPiece piece : {HudPiece::CityPanels, HudPiece::ResourcePanel})
        getHud().forEachMovie(piece, [](GUI* panel) { panel->setCovered(false); });
    // The ability system was built on a reference to the ability context and is also held in the
    // list of client systems. Both holds are given up before the context is destroyed; the other
    // way round the system would outlive what it refers to.
    m_abilitySystem.reset();
    releaseClientSystems();
    m_abilityContext.reset();
}

// Without a rules file the default is used. A finite value is raised to the minimum, and one that
// is not finite falls back to the default: with a default of 1.0 and a minimum of 0.1, 0.05 gives
// 0.1 and NaN gives 1.0.
float DefaultGameModeClient::readRule(const char* key, float defaultValue, float minimum) const
{
    const tamsic::util::ConfigFile* const rules = m_context->m_gameRules;
    const float value = rules ? rules->getValue(key, defaultValue) : defaultValue;
    return std::isfinite(value) ? std::max(value, minimum) : defaultValue;
}

// Null without a local player, and also when he has no city, so callers need only one test.
City* DefaultGameModeClient::localCity() const
{
    const Player* const local = getLocalPlayer();
    return local ? getCityOfPlayer(*local) : nullptr;
}

// ---- systems ----

void DefaultGameModeClient::createGameSystems()
{
    const std::int32_t type = static_cast<std::int32_t>(getGameModeType());
    GameClient* const client = getClient();
    // Without a game client no system is made and m_abilitySystem stays null, which the methods
    // below allow for.
    if (client != nullptr) {
        // The context is made first because the ability system takes a reference to it.
        m_abilityContext = std::make_unique<GameAbilityClientContext>(*m_context, m_gameView);
        m_abilitySystem = std::make_shared<ResourceAbilitySystemClient>(
            *m_abilityContext, m_resources.getAbilityVisuals(), *client, *m_puzzleModel, m_controller, m_puzzleView, getGameModeType());
        addClientSystem(m_abilitySystem);
        addClientSystem(std::make_shared<StarRainSystemClient>(*m_context, m_gameView->getStarRainEffect()));
        // The foe system needs a globe by reference, so it is left out when there is none.
        if (Globe* const globe = getGlobe())
            addClientSystem(std::make_shared<FoeSystemClient>(*m_context, *globe, m_resources.getFoeRepairs()));
    }
    m_dpcHud->setGameModeType(type);
}

void DefaultGameModeClient::onPuzzleControllerSet(PuzzleController* controller)
{
    // The ability system received the controller of its time when it was built; a later one has to
    // be passed on, or it would go on using the old one.
    if (m_abilitySystem)
        m_abilitySystem->setPuzzleController(controller);
}

void DefaultGameModeClient::onFreezeSystems(bool frozen)
{
    if (m_abilitySystem)
        m_abilitySystem->setGuiFrozen(frozen);
}

void DefaultGameModeClient::setRadarVisible(bool visible) const
{
    const std::shared_ptr<TargetingSystem> radar = m_abilitySystem ? m_abilitySystem->getTargetingSystem() : nullptr;
    if (!radar)
        return;
    if (visible)
        radar->show();
    else
        radar->hide();
}

// Only an open ability menu takes the input away from the puzzle; without an ability system the
// input stays on.
bool DefaultGameModeClient::isPuzzleInputEnabled() { return !(m_abilitySystem && m_abilitySystem->isMenuOpen()); }

bool DefaultGameModeClient::isMenuVisible() const
{
    return BaseGameModeClient::isMenuVisible() || isVisible(m_howToMovie);
}

// ---- players ----

void DefaultGameModeClient::onPlayerJoined(Player& player)
{
    BaseGameModeClient::onPlayerJoined(player);
    // Health, shield and resource cues concern the local player alone, so nobody else's signals
    // are connected.
    if (isLocalPlayer(player)) {
        m_connections.push_back(
            player.healthChanged.connect([this](Player& p, std::int32_t delta) { onPlayerHealthChanged(p, delta); }));
        m_connections.push_back(
            player.shieldChanged.connect([this](Player& p, std::int32_t delta) { onPlayerShieldChanged(p, delta); }));
        m_connections.push_back(player.resourceChanged.connect(
            [this](Player& p, ResourceKind kind, std::int32_t delta) { onPlayerResourceChanged(p, kind, delta); }));
    }
    // A player can join while the camera is at the overview, where the city panels are hidden; his
    // new one has to follow.
    if (isAtRoundOverView())
        hideCityHuds();
}

void DefaultGameModeClient::onPlayerKilled(Player& player)
{
    // What a death looks like depends on who is watching. A dead local player sees the other's
    // city become a ghost, a living one sees it become a tombstone. His own death only resets the
    // music here; his ghost follows in joinDPC.
    BaseGameModeClient::onPlayerKilled(player);
    City* const city = cityOf(player);
    if (city)
        city->hideSuddenDeath();
    const Player* const local = getLocalPlayer();
    if (local == nullptr)
        return;
    if (local != &player) {
        if (city == nullptr)
            return;
        if (local->isDead()) {
            log(LogLevel::Trace, "DefaultGameModeClient::onPlayerKilled() - starting ghost transform for player: ",
                player.getName());
            city->startGhostTransform(City::GhostVisibility::Visible, GHOST_TRANSFORM_TIME);
        } else {
            log(LogLevel::Trace, "DefaultGameModeClient::onPlayerKilled - startTombstoneTransform: ", player.getName());
            city->startTombstoneTransform(TOMBSTONE_TRANSFORM_TIME);
            if (city->getAnimationController())
                city->getAnimationController()->setStateAll(CITY_STATE_DYING);
        }
        return;
    }
    resetMusic();
}

// Gate for the cues and the award reaction: the local player, in the round, outside the tutorial,
// and not in sudden death where that is enabled.
bool DefaultGameModeClient::isLocalCueMoment(const Player& player) const
{
    return isLocalPlayer(player) && localPlayerHas(PLAYER_STATE_IN_ROUND) && !isTutorial()
        && !(m_suddenDeathEnabled && player.isInSuddenDeath());
}

void DefaultGameModeClient::onPlayerHealthChanged(Player& player, std::int32_t delta)
{
    if (isLocalCueMoment(player))
        m_healthCues->onHealthChanged(player.getHealth(), delta);
}

void DefaultGameModeClient::onPlayerShieldChanged(Player& player, std::int32_t delta)
{
    if (isLocalCueMoment(player))
        m_healthCues->onShieldChanged(player.getShield(), delta);
}

bool DefaultGameModeClient::isLowHealthCueActive() const
{
    return m_healthCues->isLowHealthCueActive();
}

// The host's award message arms m_resourceAwardStarted, and the first real change of a resource
// after it fires the reaction.
void DefaultGameModeClient::onPlayerResourceChanged(Player& player, ResourceKind, std::int32_t delta)
{
    if (delta == 0 || !isLocalCueMoment(player))
        return;
    if (!m_dpcEnabled || !m_resourceAwardStarted)
        return;
    // Disarmed before the loop, so one award runs the scores down once, however many resource
    // changes it brings.
    m_resourceAwardStarted = false;
    if (GameClient* const client = getClient())
        for (std::size_t i = 0; i < client->getNumPlayers(); ++i) {
            const Player& other = *client->getPlayerAt(i);
            if (other.isInDPC())
                if (City* const city = cityOf(other))
                    city->decreaseDPCScore(m_decreaseLOIScoreTime);
        }
}

// ---- the round ----

void DefaultGameModeClient::onRoundStarted()
{
    // Asked for ahead of the base call, so that a slide which begins in there already takes the
    // fade with it.
    m_desaturation->fadeOutWithNextSlide();
    BaseGameModeClient::onRoundStarted();
    if (m_dpcEnabled) {
        // Below 0 means that no award wait is running; from 0 upwards the value is the time waited
        // so far.
        m_dpcEndWaitTimer = -1.0f;
        m_resourceAwardStarted = false;
        m_dpcEntryAsked = false;
        hide(m_howToMovie);
    }
    m_results->onRoundStarted();
    if (m_suddenDeathMovie) {
        m_suddenDeathMovie->hide(tamsic::gui::HiddenMovie::Stops);
        m_suddenDeathMovie->invokeMethod("SetTransitionType", "%d", 0);
    }
    m_suddenDeathStarted = false;
}

void DefaultGameModeClient::onRoundEnded()
{
    log(LogLevel::Trace, "DefaultGameModeClient::onRoundEnded()");
    // Read before the base call, because ending the round may change the player's state.
    const bool wasInRound = localPlayerHas(PLAYER_STATE_IN_ROUND);
    BaseGameModeClient::onRoundEnded();
    setCursorType(CURSOR_NORMAL);
    if (wasInRound) {
        if (m_dpcEnabled) {
            hide(m_howToMovie);
            if (m_dpcHud) {
                m_dpcHud->emptyComboList();
                m_dpcHud->hideAll();
            }
            // The challenge was announced but its board not yet reached. The fade is completed at
            // once, and with the flag cleared a later slide neither repeats it nor leads into the
            // challenge.
            if (m_desaturationActive) {
                m_desaturation->set(1.0f);
                m_desaturationActive = false;
            }
            // Starts the award wait that updateMatch counts. The timer for the win or lose music
            // is then left alone until that wait is over.
            if (localPlayerHas(PLAYER_STATE_IN_DPC) && m_dpcResourceAwardEnabled) {
                log(LogLevel::Trace, "DefaultGameModeClient::onRoundEnded() - starting resource award");
                m_dpcEndWaitTimer = 0.0f;
            }
        }
        // No award wait is running, so the music timer starts right away.
        if (m_dpcEndWaitTimer < 0.0f) {
            log(LogLevel::Trace, "DefaultGameModeClient::onRoundEnded() - starting round over timer");
            m_winLoseMusicTimer = 0.0f;
        }
        // Rewound and hidden, so that a movie cut off by the round's end does not show its rest
        // later.
        if (m_suddenDeathEnabled && m_suddenDeathMovie) {
            m_suddenDeathMovie->restart();
            m_suddenDeathMovie->hide(tamsic::gui::HiddenMovie::Stops);
        }
        resetMusic();
        m_resourceAwardStarted = false;
        log(LogLevel::Trace, "DefaultGameModeClient::onRoundEnded() - stop");
    }
    GameClient* const client = getClient();
    // From here on the code also serves those who were not in the round: they see the winner's
    // city celebrate as well.
    if (!getStats() || client == nullptr)
        return;
    for (std::size_t i = 0; i < client->getNumPlayers(); ++i) {
        Player& player = *client->getPlayerAt(i);
        PlayerRecord record;
        // Players who share first place each pass this test, so a tie celebrates more than one
        // city.
        if (!getStats()->getPlayerRecord(player.getId(), record) || record.place != 1)
            continue;
        if (City* const city = cityOf(player))
            if (city->getAnimationController())
                city->getAnimationController()->setStateAll(CITY_STATE_WINNER);
        if (isLocalPlayer(player)) {
            // Both sounds use the same handle, so the old one is stopped before the fireworks take
            // it over.
            m_roundSound.stop();
            startSound("global/sfx/gui/Fireworks", m_roundSound);
        }
    }
}

bool DefaultGameModeClient::updateClient(float dt)
{
    // With the pause menu open updateMatch is skipped, and the results, the challenge HUD and the
    // award wait stand still while the base keeps running.
    const bool leave = isPauseMenuOpen() ? BaseGameModeClient::updateClient(dt) : updateMatch(dt);
    // Done last, so that the pieces are placed by what this update has made visible or moved.
    placeHud();
    return leave;
}

bool DefaultGameModeClient::updateMatch(float dt)
{
    m_results->update(dt);
    if (m_dpcHud)
        m_dpcHud->update(dt);
    if (m_dpcEnabled && m_dpcEndWaitTimer >= 0.0f) {
        m_dpcEndWaitTimer += dt;
        const float wait = readRule("DPCEndedWaitTime", 2.5f, 1.0f);
        // The wait covers the scores running down, the resource bar's fade and a final pause. With
        // the default rules that is 3.0 + 1.0 + 2.5 = 6.5 seconds.
        if (m_dpcEndWaitTimer >= m_decreaseLOIScoreTime + m_resourceBarFadeInTime + std::max(wait, 1.0f)) {
            m_winLoseMusicWanted = false;
            // Back to idle, so this branch is not entered again; the music timer starts in the
            // same step.
            m_dpcEndWaitTimer = -1.0f;
            m_winLoseMusicTimer = 0.0f;
        }
    }
    return BaseGameModeClient::updateClient(dt);
}

void DefaultGameModeClient::placeHud() const { m_hudPlacer->place(); }

void DefaultGameModeClient::onGameRestarted()
{
    BaseGameModeClient::onGameRestarted();
    m_desaturation->fadeOutWithNextSlide();
    // A restart can come in the middle of a challenge, so its fog, sound and city looks are taken
    // away here too.
    deactivateDPCEffects();
}

// Counterpart of joinDPC, startDPC and activatePlayerDPCState. It leaves m_desaturationActive as
// it is, so a caller who also calls off a pending challenge has to clear that flag, as the
// deathmatch does on a respawn.
void DefaultGameModeClient::deactivateDPCEffects()
{
    if (Globe* const globe = getGlobe())
        globe->hideFog();
    restoreReverb();
    setSfxGeneralVolume(1.0f);
    m_puzzleView->deactivateDPC();
    if (GameClient* const client = getClient()) {
        for (std::size_t i = 0; i < client->getNumPlayers(); ++i) {
            Player& player = *client->getPlayerAt(i);
            City* const city = cityOf(player);
            if (city == nullptr)
                continue;
            city->hideDPCLoi();
            city->stopGhostTransform();
            // The city falls back to what its player is now: a tombstone at once for a dead one,
            // the ordinary look and animation for a living one.
            if (player.isDead()) {
                log(LogLevel::Trace, "DefaultGameModeClient::deactivateDPCEffects() - startTombstoneTransform: ",
                    player.getName());
                city->startTombstoneTransform(0.0f);
            } else {
                city->resetTombstoneTransform();
                if (city->getAnimationController())
                    city->getAnimationController()->resetState(CityModelAnimationController::Transition::Skip);
            }
        }
    }
    if (m_dpcHud)
        m_dpcHud->hideAll();
    m_desaturation->set(0.0f);
    log(LogLevel::Trace, "DefaultGameModeClient::deactivateDPCEffects()");
}

void DefaultGameModeClient::onPostGameStarted(const PostGameStartedPayload& started)
{
    BaseGameModeClient::onPostGameStarted(started);
    // A player without a record of this round keeps his lobby movie and whatever else is open.
    if (!localPlayerHas(PLAYER_STATE_ROUND_RECORD))
        return;
    log(LogLevel::Trace, "DefaultGameModeClient::onPostGameStarted() - local player is ready");
    hide(getLobbyMovie());
    hide(m_howToMovie);
    m_results->hide();
    if (m_dpcHud)
        m_dpcHud->hideAll();
    hide(m_suddenDeathMovie);
}

void DefaultGameModeClient::onSuddenDeathStarted(const NetworkMessage&)
{
    // The movie is for players in the round, and of these only the ones in sudden death get the
    // music here; a derived mode can cue the rest.
    if (localPlayerHas(PLAYER_STATE_IN_ROUND)) {
        if (m_suddenDeathMovie) {
            m_suddenDeathMovie->restart();
            m_suddenDeathMovie->show();
        }
        if (localPlayerHas(PLAYER_STATE_SUDDEN_DEATH)) {
            resetMusic();
            promptMusicCue(SUDDEN_DEATH_CUE);
        }
    }
    // The marks on the cities are shown to everybody, whether in the round or not.
    if (GameClient* const client = getClient())
        for (std::size_t i = 0; i < client->getNumPlayers(); ++i) {
            const Player& player = *client->getPlayerAt(i);
            if (player.isInSuddenDeath())
                if (City* const city = cityOf(player))
                    city->showSuddenDeath();
        }
    m_suddenDeathStarted = true;
}

// ---- the camera ----

void DefaultGameModeClient::startCameraGameRoundOverSlide()
{
    // The base call decides whether the slide takes place, so isRoundOverSlide is asked only after
    // it.
    BaseGameModeClient::startCameraGameRoundOverSlide();
    // Only the slide out ahead of a challenge drains the colour. On a respawn from the challenge's
    // board the flag has already fallen, and the slide leaves the colours alone.
    if (isRoundOverSlide() && m_dpcEnabled && m_desaturationActive) {
        log(LogLevel::Trace, "DefaultGameModeClient::startCameraGameRoundOverSlide() - desat on");
        m_desaturation->fadeInWithSlide();
    }
    setRadarVisible(false);
}

void DefaultGameModeClient::updateCamera(float dt)
{
    // Read before the base update, which may finish the slide; read afterwards, the last step of
    // the fade would be missed.
    const bool roundOverSlide = isCameraSliding() && isRoundOverSlide();
    BaseGameModeClient::updateCamera(dt);
    if (!m_dpcEnabled)
        return;
    // Once the slide is over the progress counts as 1.0, so the fade is given its end value
    // instead of stopping short of it.
    m_desaturation->onSlide(RoundCamera::slideCurve(isCameraSliding() ? getSlideProgress() : 1.0f),
        roundOverSlide && m_desaturationActive);
}

void DefaultGameModeClient::onCameraSlideFinished()
{
    // Kept from before the base call, which may change the current slide.
    const bool afterRoundOver = isRoundOverSlide();
    const bool afterRoundStart = isRoundStartSlide();
    BaseGameModeClient::onCameraSlideFinished();
    m_desaturation->onSlideFinished();
    const Player* const local = getLocalPlayer();
    // True while this round's results have still to be shown. It keeps a second slide out in the
    // same round from opening them again.
    const bool resultsPending = m_results->getMovie() && !m_results->isShownThisRound();
    if (afterRoundOver) {
        // A dead player at the overview with a challenge ahead. If the results are on, they come
        // first and may close by time, and onResultsClosed then brings the invitation. If they are
        // off, or he joined a running round, the invitation comes directly.
        if (m_results->getMovie() && local && !local->isInDPC() && m_desaturationActive) {
            if (m_resultsEnabled && !m_joiningRunningRound) {
                if (resultsPending) {
                    showResults(ResultsScreen::Closing::OnContinueOrTime);
                    m_winLoseMusicWanted = false;
                }
            } else if (m_howToMovie) {
                m_howToMovie->show();
            }
        } else if (local && m_resultsEnabled && getStats() && resultsPending) {
            showResults(ResultsScreen::Closing::OnContinue);
        }
    }
    if (afterRoundStart) {
        bool enteredChallenge = false;
        if (m_dpcEnabled && m_desaturationActive) {
            // He has arrived on the challenge's board, and the flag has done its work. Later
            // slides find it cleared and are treated as ordinary ones.
            m_desaturationActive = false;
            if (m_showDPCPanel)
                if (City* const city = localCity())
                    city->showDPCLoi();
            enteredChallenge = true;
        }
        // Only the slide into the challenge brings its HUD: the round's first slide and a respawn's
        // bring a living player back to his own board.
        if (enteredChallenge && m_dpcHud && isRoundRunning()) {
            // startDPC muted the sound for the filling of the board; from here on he plays, and
            // new blocks are heard again.
            m_puzzleView->enableSpawnSound();
            m_dpcHud->showChallenges();
        }
        setRadarVisible(true);
    }
}

// ---- results ----

void DefaultGameModeClient::showResults(ResultsScreen::Closing closing)
{
    const Player* const local = getLocalPlayer();
    if (local == nullptr)
        return;
    PlayerRecord record;
    const bool valid = getStats() && getStats()->getPlayerRecord(local->getId(), record);
    // Stays empty without statistics, a record or a profile; the screen is shown all the same,
    // only without a standing.
    std::optional<ResultsScreen::Standing> standing;
    if (valid && m_profile)
        standing.emplace(ResultsScreen::Standing{.place = record.place,
            .type = getGameModeType(),
            .before = getRecordsBeforeRound(),
            .after = m_profile->getRecords()});
    m_results->show(standing, closing);
}

const std::shared_ptr<GUI>& DefaultGameModeClient::getResultsMovie() const
{
    return m_results->getMovie();
}

float DefaultGameModeClient::getResultsTimer() const
{
    return m_results->getTimer();
}

// ---- the dead-puzzler challenge ----

void DefaultGameModeClient::onResultsClosed() { showPendingHowToDPC(); }

void DefaultGameModeClient::showPendingHowToDPC()
{
    // The flag is tested again because the challenge may have been called off while the results
    // were open.
    if (m_dpcEnabled && m_desaturationActive && m_howToMovie)
        m_howToMovie->show();
}

void DefaultGameModeClient::onHowToDPCCommand(const std::string& command)
{
    // Start counts once. It is ignored after closing and while an answer is still due, so a double
    // click sends a single request.
    if (command != "StartDPC" || m_dpcStartClosed || m_dpcEntryAsked)
        return;
    // The host hears of the entry as Start is pressed, so that his wait for a respawn is judged as it
    // stands then; the invitation stays until he answers, so that a refused Start says why.
    m_dpcEntryAsked = true;
    send(NetworkMessage(msg::Game_DPChallengeStartedClient));
}

void DefaultGameModeClient::onDPCEntryRefused(const NetworkMessage&)
{
    // A refusal that answers no open request is ignored.
    if (!m_dpcEntryAsked)
        return;
    // Has to fall before the call below, since closeDPCStart does nothing while a request is open.
    m_dpcEntryAsked = false;
    log(LogLevel::Debug, "DefaultGameModeClient::onDPCEntryRefused() - the host refused the entry");
    closeDPCStart();
}

void DefaultGameModeClient::closeDPCStart()
{
    // An entry on its way is settled by the host's answer: the board, or the refusal that closes Start.
    if (m_dpcStartClosed || m_dpcEntryAsked)
        return;
    // Stays set until joinDPC opens Start for the next challenge, so repeated calls reach the
    // movie once.
    m_dpcStartClosed = true;
    log(LogLevel::Trace, "DefaultGameModeClient::closeDPCStart() - too late for the challenge");
    if (m_howToMovie)
        m_howToMovie->invokeMethod("SetDPCClosed", "%d", 1);
}

void DefaultGameModeClient::onDPChallengeStarted(const NetworkMessage& message)
{
    std::vector<DPCScoreRecord> scores;
    DPChallengeStartedPayload started;
    auto* const stats = dynamic_cast<DefaultGameModeStats*>(getStats().get());
    // The statistics read the update in their mode's form; without them it is passed over in the
    // form without a deathmatch's figures.
    const RecordReader read = stats ? stats->readChallengeStarted(message, scores) : readMessage(message, started);
    // The message is read and checked before the test for the challenge below, so one that cannot
    // be read is reported even when the challenge is off.
    if (!acceptHostPayload(read, "DefaultGameModeClient::onDPChallengeStarted()", LogLevel::Error))
        return;
    // The statistics fill the list themselves; only the plain payload has to hand its scores over.
    if (!stats)
        scores = std::move(started.scores);
    if (!m_dpcEnabled)
        return;
    GameClient* const client = getClient();
    for (const DPCScoreRecord& entry : scores) {
        Player* const player = client ? client->getPlayerById(entry.id) : nullptr;
        if (City* const city = player ? cityOf(*player) : nullptr) {
            // Reset first, because the next call adds to the score: with 40 left from an earlier
            // challenge and 120 from the host, the city ends at 120 and not at 160.
            city->resetDPCScore();
            city->increaseDPCScore(entry.score);
        }
    }
    joinDPC();
}

void DefaultGameModeClient::joinDPC()
{
    m_winLoseMusicTimer = 0.0f;
    // Marks the challenge as ahead. The slide out takes it as the sign to fade, its end as the
    // sign for the invitation, and the slide in as the sign that he enters.
    m_desaturationActive = true;
    m_dpcStartClosed = false;
    m_dpcEntryAsked = false;
    // Takes back the closed look that closeDPCStart may have left on the invitation.
    if (m_howToMovie)
        m_howToMovie->invokeMethod("SetDPCClosed", "%d", 0);
    setCursorType(CURSOR_NORMAL);
    const Player* const local = getLocalPlayer();
    // A city is found only if there is a local player, so local can be used in the block without a
    // test of its own.
    if (City* const city = localCity()) {
        log(LogLevel::Trace, "DefaultGameModeClient::joinDPC() - starting ghost transform for player: ", local->getName());
        city->startGhostTransform(City::GhostVisibility::Visible, GHOST_TRANSFORM_TIME);
    }
    hide(getLobbyMovie());
}

// Runs on the host's answer, not on the click. Everything set here for the look and the sound is
// undone by deactivateDPCEffects.
void DefaultGameModeClient::startDPC()
{
    hide(m_howToMovie);
    if (Globe* const globe = getGlobe())
        globe->showFog();
    if (GameClient* const client = getClient())
        for (std::size_t i = 0; i < client->getNumPlayers(); ++i)
            activatePlayerDPCState(*client->getPlayerAt(i));
    // m_desaturationActive is still set at this point, and that is how onCameraSlideFinished
    // recognises this slide as the way into the challenge.
    startCameraRoundStartSlide();
    playSound("global/sfx/puzzle/BlockSpawnInit");
    m_puzzleView->setVisible(true);
    m_puzzleView->activateDPC();
    // Muted before the board is emptied and filled, so the filling is not heard block by block.
    m_puzzleView->disableSpawnSound();
    resetPuzzle();
    log(LogLevel::Trace, "DefaultGameModeClient::onDPCHowtoCommand() - filling board");
    fillLocalBoard(BOARD_FILL_TIME);
    playSound("global/sfx/dpc/DeadPuzzlersIntro");
    if (m_context->m_soundSystem && !m_context->m_soundSystem->setReverbPreset("DeadPuzzlersReverb"))
        log(LogLevel::Error, "DefaultGameModeClient::onDPCHowtoCommand() - Unknown error while enabling reverb");
    // Halves the general effects volume for the length of the challenge.
    setSfxGeneralVolume(0.5f);
}

void DefaultGameModeClient::activatePlayerDPCState(Player& player)
{
    // Only the dead become ghosts; a living player's city keeps its look.
    if (!player.isDead())
        return;
    City* const city = cityOf(player);
    if (city == nullptr)
        return;
    // Another player's city may already be a tombstone, so that is removed before the ghost
    // appears at once. The local player's city began its slower change in joinDPC and is not
    // started over.
    if (!isLocalPlayer(player)) {
        city->resetTombstoneTransform();
        log(LogLevel::Trace, "DefaultGameModeClient::activatePlayerDPCState() - starting ghost transform for player: ",
            player.getName());
        city->startGhostTransform(City::GhostVisibility::Visible, 0.0f);
    }
    if (city->getAnimationController())
        city->getAnimationController()->startGhostTransition();
    if (m_showDPCPanel)
        city->showDPCLoi();
}

// Only arms the reaction; onPlayerResourceChanged fires it when the award reaches the local
// player.
void DefaultGameModeClient::onDPCResourceAwardStarted(const NetworkMessage&) { m_resourceAwardStarted = true; }

void DefaultGameModeClient::onDPCEndWaitOver(const NetworkMessage&)
{
    m_puzzleView->fadeOutResourceBar(m_resourceBarFadeInTime);
}

void DefaultGameModeClient::onDPChallengeStartedClient(const NetworkMessage& message)
{
    DPChallengeStartedClientPayload entered;
    if (!readHostPayload(message, entered, "DefaultGameModeClient::onDPChallengeStartedClient()"))
        return;
    GameClient* const client = getClient();
    Player* const player = client ? client->getPlayerById(entered.id) : nullptr;
    const Player* const local = getLocalPlayer();
    if (player == nullptr || local == nullptr)
        return;
    if (player == local) {
        // The host's answer to the local player's Start: he is in, onto the challenge's board.
        if (m_dpcEntryAsked) {
            // Cleared before the start, so a repeated answer does not fill the board and start the
            // slide a second time.
            m_dpcEntryAsked = false;
            startDPC();
        }
        return;
    }
    // Ghosts are what the dead see. For a living local player the other's city stays as it is.
    if (local->isDead())
        activatePlayerDPCState(*player);
}

} // namespace qv
