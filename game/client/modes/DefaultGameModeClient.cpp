#include "game/client/modes/DefaultGameModeClient.h"

#include "engine/media/MusicSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Shader.h"
#include "engine/gui/GUI.h"
#include "engine/network/NetworkMessage.h"
#include "game/client/abilityvisuals/ResourceAbilityMenu.h"
#include "game/client/abilityvisuals/ResourceAbilitySystemClient.h"
#include "game/client/abilityvisuals/TargetingSystem.h"
#include "game/client/core/GameClient.h"
#include "game/client/modes/CityPanelPlacer.h"
#include "game/client/modes/ClientModeResources.h"
#include "game/client/modes/GameAbilityClientContext.h"
#include "game/client/modes/HostMessageReader.h"
#include "game/client/modes/OptionalMovie.h"
#include "game/client/systems/DPCHud.h"
#include "game/client/systems/FoeSystemClient.h"
#include "game/client/systems/StarRainSystemClient.h"
#include "game/context/GameContext.h"
#include "game/shared/BaseGameModeStats.h"
#include "game/shared/DefaultGameModeStats.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/profile/PlayerProfile.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/client/puzzleview/PuzzleController.h"
#include "game/client/puzzleview/PuzzleHud.h"
#include "game/client/puzzleview/PuzzleView.h"
#include "game/client/world/City.h"
#include "game/client/world/CityModelAnimationController.h"
#include "game/client/world/GameView.h"
#include "game/client/world/Globe.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace qv {

using tamsic::gui::GUI;
using tamsic::network::NetworkMessage;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

constexpr float GHOST_TRANSFORM_TIME = 2.0f;
constexpr float TOMBSTONE_TRANSFORM_TIME = 6.0f;
constexpr std::int32_t CITY_STATE_DYING = 7;
constexpr std::int32_t CITY_STATE_WINNER = 17;
constexpr std::int32_t CURSOR_NORMAL = 1;
// Mission types, combo sizes and flags the challenge's messages carry fit these bounds.
constexpr std::int32_t MAX_MISSION_TYPE = 255;

} // namespace

DefaultGameModeClient::DefaultGameModeClient(GameContext& context, ClientModeResources& resources, GameView& gameView,
    PuzzleModel& puzzleModel, PuzzleController* controller, PuzzleView& puzzleView, const GameSettingsRecord& settings,
    PlayerProfile* profile)
    : BaseGameModeClient(context, gameView, puzzleModel, controller, puzzleView, settings, profile),
      m_resources(resources)
{
    const auto handle = [this](std::uint32_t id, void (DefaultGameModeClient::*handler)(const NetworkMessage&)) {
        handleMessage(id, [this, handler](const NetworkMessage& message) { (this->*handler)(message); });
    };
    handle(msg::Game_PostGameStarted, &DefaultGameModeClient::onPostGameStarted);
    handle(msg::Game_PostGameUpdate, &DefaultGameModeClient::onPostGameUpdate);
    handle(msg::Game_DPChallengeStarted, &DefaultGameModeClient::onDPChallengeStarted);
    handle(msg::Game_DPChallengeMissionStarted, &DefaultGameModeClient::onDPCMissionStarted);
    handle(msg::Game_DPChallengeMissionCompleted, &DefaultGameModeClient::onDPCMissionCompleted);
    handle(msg::Game_DPChallengeMissionEnded, &DefaultGameModeClient::onDPCMissionEnded);
    handle(msg::Game_DPChallengeMissionPlayerCombo, &DefaultGameModeClient::onDPCMissionPlayerCombo);
    handle(msg::Game_DPChallengeResourceAwardStarted, &DefaultGameModeClient::onDPCResourceAwardStarted);
    handle(msg::Game_DPChallengeEndWaitOver, &DefaultGameModeClient::onDPCEndWaitOver);
    handle(msg::Game_DPChallengeStartedClient, &DefaultGameModeClient::onDPChallengeStartedClient);
    handle(msg::Game_DPChallengeCountdownUpdate, &DefaultGameModeClient::onDPCCountdownUpdate);
    handle(msg::Game_SuddenDeathStarted, &DefaultGameModeClient::onSuddenDeathStarted);

    m_resultsMovie = loadMovie("data/gui/ResultsScreen.gfx");
    if (m_resultsMovie) {
        m_resultsMovie->setSize(1.0f, 1.0f);
        m_resultsMovie->pause();
        m_resultsMovie->hide(tamsic::gui::HiddenMovie::Stops);
        connectCommands(m_resultsMovie, [this](GUI*, const std::string& command, const std::string&) {
            onResultsCommand(command);
        });
    }
    m_resourceBarFadeInTime = readRule("DPCResourceBarFadeInTime", 1.0f, 0.1f);
    m_decreaseLOIScoreTime = readRule("DPCDecreaseLOIScoreTime", 3.0f, 0.0f);
    m_howToMovie = loadMovie("data/gui/HowToDPC.gfx");
    if (m_howToMovie) {
        m_howToMovie->setSize(1.0f, 1.0f);
        m_howToMovie->pause();
        m_howToMovie->hide(tamsic::gui::HiddenMovie::Stops);
        connectCommands(m_howToMovie, [this](GUI*, const std::string& command, const std::string&) {
            onHowToDPCCommand(command);
        });
    }
    m_dpcHud = std::make_shared<DPCHud>(context);
    for (const std::string& path : m_dpcHud->getMissingMovies())
        noteMissingMovie(path);
    m_suddenDeathMovie = loadMovie("data/gui/SuddenDeathText.gfx");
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
    if (context.m_musicSystem)
        context.m_musicSystem->getCue(LOW_HEALTH_CUE, m_lowHealthCue);
}

DefaultGameModeClient::~DefaultGameModeClient()
{
    if (m_dpcEnabled)
        setDesat(0.0f);
    // The puzzle view's panel and the cities' outlive the mode.
    std::vector<GUI*> panels;
    DefaultGameModeClient::collectGivingWay(panels);
    for (GUI* const panel : panels)
        if (panel != nullptr)
            panel->setCovered(false);
    m_abilitySystem.reset();
    releaseClientSystems();
    m_abilityContext.reset();
}

float DefaultGameModeClient::readRule(const char* key, float defaultValue, float minimum) const
{
    const tamsic::util::ConfigFile* const rules = m_context->m_gameRules;
    const float value = rules ? rules->getValue(key, defaultValue) : defaultValue;
    return std::isfinite(value) ? std::max(value, minimum) : defaultValue;
}

City* DefaultGameModeClient::localCity() const
{
    const Player* const local = getLocalPlayer();
    return local ? getCityOfPlayer(*local) : nullptr;
}

void DefaultGameModeClient::setDesat(float value) const
{
    if (const auto shader = m_context->m_sharedEffectState.lock())
        shader->setFloat("Desat", value);
}

// ---- systems ----

void DefaultGameModeClient::createGameSystems()
{
    const std::int32_t type = static_cast<std::int32_t>(getGameModeType());
    GameClient* const client = getClient();
    if (client != nullptr) {
        m_abilityContext = std::make_unique<GameAbilityClientContext>(*m_context, m_gameView);
        m_abilitySystem = std::make_shared<ResourceAbilitySystemClient>(
            *m_abilityContext, m_resources.getAbilityVisuals(), *client, *m_puzzleModel, m_controller, m_puzzleView, getGameModeType());
        addClientSystem(m_abilitySystem);
        addClientSystem(std::make_shared<StarRainSystemClient>(*m_context, m_gameView->getStarRainEffect()));
        if (Globe* const globe = getGlobe())
            addClientSystem(std::make_shared<FoeSystemClient>(*m_context, *globe, m_resources.getFoeRepairs()));
    }
    m_dpcHud->setGameModeType(type);
}

void DefaultGameModeClient::onPuzzleControllerSet(PuzzleController* controller)
{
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

bool DefaultGameModeClient::isPuzzleInputEnabled() { return !(m_abilitySystem && m_abilitySystem->isMenuOpen()); }

bool DefaultGameModeClient::isMenuVisible() const
{
    return BaseGameModeClient::isMenuVisible() || isVisible(m_howToMovie);
}

void DefaultGameModeClient::renderHud(float alpha)
{
    BaseGameModeClient::renderHud(alpha);
    const auto draw = [](const std::shared_ptr<GUI>& movie) {
        if (isVisible(movie))
            movie->render(0.0f, nullptr, tamsic::gui::ViewportFlags::Clear, tamsic::gui::RenderTiming::Queued);
    };
    draw(m_howToMovie);
    if (m_dpcHud)
        m_dpcHud->render(alpha);
    draw(m_suddenDeathMovie);
    draw(m_resultsMovie);
}

// ---- players ----

void DefaultGameModeClient::onPlayerJoined(Player& player)
{
    BaseGameModeClient::onPlayerJoined(player);
    if (isLocalPlayer(player)) {
        m_connections.push_back(
            player.healthChanged.connect([this](Player& p, std::int32_t delta) { onPlayerHealthChanged(p, delta); }));
        m_connections.push_back(
            player.shieldChanged.connect([this](Player& p, std::int32_t delta) { onPlayerShieldChanged(p, delta); }));
        m_connections.push_back(player.resourceChanged.connect(
            [this](Player& p, ResourceKind kind, std::int32_t delta) { onPlayerResourceChanged(p, kind, delta); }));
    }
    if (isAtRoundOverView())
        hideCityHuds();
}

void DefaultGameModeClient::onPlayerKilled(Player& player)
{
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

bool DefaultGameModeClient::isLocalCueMoment(const Player& player) const
{
    return isLocalPlayer(player) && localPlayerHas(PLAYER_STATE_IN_ROUND) && !isTutorial()
        && !(m_suddenDeathEnabled && player.isInSuddenDeath());
}

void DefaultGameModeClient::onPlayerHealthChanged(Player& player, std::int32_t delta)
{
    if (delta == 0 || !isLocalCueMoment(player) || m_lowHealthCue.isEmpty())
        return;
    const std::int32_t now = player.getHealth();
    const std::int32_t before = now - delta;
    if (now < LOW_HEALTH && before >= LOW_HEALTH && now > 0 && !m_lowHealthCue.isActive())
        m_lowHealthCue.begin();
    else if (now >= LOW_HEALTH && before < LOW_HEALTH)
        m_lowHealthCue.end();
}

void DefaultGameModeClient::onPlayerShieldChanged(Player& player, std::int32_t delta)
{
    if (delta == 0 || !isLocalCueMoment(player))
        return;
    if (delta < 0 && player.getShield() == 0)
        promptMusicCue(SHIELD_LOST_CUE);
}

void DefaultGameModeClient::onPlayerResourceChanged(Player& player, ResourceKind, std::int32_t delta)
{
    if (delta == 0 || !isLocalCueMoment(player))
        return;
    if (!m_dpcEnabled || !m_resourceAwardStarted)
        return;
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
    if (m_fadeInPending) {
        m_fadeInPending = false;
        m_fadeOutPending = true;
    }
    m_resultsShownThisRound = false;
    BaseGameModeClient::onRoundStarted();
    if (m_dpcEnabled) {
        m_dpcEndWaitTimer = -1.0f;
        m_resourceAwardStarted = false;
        hide(m_howToMovie);
    }
    m_resultsTimer = -1.0f;
    hide(m_resultsMovie);
    if (m_suddenDeathMovie) {
        m_suddenDeathMovie->hide(tamsic::gui::HiddenMovie::Stops);
        m_suddenDeathMovie->invokeMethod("SetTransitionType", "%d", 0);
    }
    m_suddenDeathStarted = false;
}

void DefaultGameModeClient::onRoundEnded()
{
    log(LogLevel::Trace, "DefaultGameModeClient::onRoundEnded()");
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
            if (m_desaturationActive) {
                setDesat(1.0f);
                m_desaturationActive = false;
            }
            if (localPlayerHas(PLAYER_STATE_IN_DPC) && m_dpcResourceAwardEnabled) {
                log(LogLevel::Trace, "DefaultGameModeClient::onRoundEnded() - starting resource award");
                m_dpcEndWaitTimer = 0.0f;
            }
        }
        if (m_dpcEndWaitTimer < 0.0f) {
            log(LogLevel::Trace, "DefaultGameModeClient::onRoundEnded() - starting round over timer");
            m_winLoseMusicTimer = 0.0f;
        }
        if (m_suddenDeathEnabled && m_suddenDeathMovie) {
            m_suddenDeathMovie->restart();
            m_suddenDeathMovie->hide(tamsic::gui::HiddenMovie::Stops);
        }
        resetMusic();
        m_resourceAwardStarted = false;
        log(LogLevel::Trace, "DefaultGameModeClient::onRoundEnded() - stop");
    }
    GameClient* const client = getClient();
    if (!getStats() || client == nullptr)
        return;
    for (std::size_t i = 0; i < client->getNumPlayers(); ++i) {
        Player& player = *client->getPlayerAt(i);
        PlayerRecord record;
        if (!getStats()->getPlayerRecord(player.getId(), record) || record.place != 1)
            continue;
        if (City* const city = cityOf(player))
            if (city->getAnimationController())
                city->getAnimationController()->setStateAll(CITY_STATE_WINNER);
        if (isLocalPlayer(player)) {
            m_roundSound.stop();
            startSound("global/sfx/gui/Fireworks", m_roundSound);
        }
    }
}

bool DefaultGameModeClient::updateClient(float dt)
{
    if (isPauseMenuOpen())
        return BaseGameModeClient::updateClient(dt);
    if (m_resultsTimer >= 0.0f) {
        m_resultsTimer += dt;
        if (m_resultsTimer >= RESULTS_TIME) {
            m_resultsTimer = -1.0f;
            hide(m_resultsMovie);
            showPendingHowToDPC();
        }
    }
    if (m_dpcHud)
        m_dpcHud->update(dt);
    if (m_dpcEnabled && m_dpcEndWaitTimer >= 0.0f) {
        m_dpcEndWaitTimer += dt;
        const float wait = readRule("DPCEndedWaitTime", 2.5f, 1.0f);
        if (m_dpcEndWaitTimer >= m_decreaseLOIScoreTime + m_resourceBarFadeInTime + std::max(wait, 1.0f)) {
            m_winLoseMusicWanted = false;
            m_dpcEndWaitTimer = -1.0f;
            m_winLoseMusicTimer = 0.0f;
        }
    }
    const bool leave = BaseGameModeClient::updateClient(dt);
    placeCityPanelsBesideMenus();
    coverHudUnderBanners();
    return leave;
}

void DefaultGameModeClient::collectBanners(std::vector<const GUI*>& banners) const
{
    if (m_abilitySystem && m_abilitySystem->getMenu())
        for (std::int32_t island = 0; island < ResourceAbilityMenu::ISLANDS; ++island)
            banners.push_back(m_abilitySystem->getMenu()->getMovie(island));
    if (m_dpcHud)
        banners.push_back(m_dpcHud->getRespawnTimer());
    banners.push_back(m_howToMovie.get());
    banners.push_back(m_resultsMovie.get());
}

void DefaultGameModeClient::collectGivingWay(std::vector<GUI*>& panels) const
{
    if (const Globe* const globe = getGlobe())
        for (unsigned slot = 0; slot < Globe::SLOT_COUNT; ++slot)
            if (const City* const city = globe->getCity(slot))
                panels.push_back(city->getHud().get());
    if (m_abilitySystem && m_abilitySystem->getTargetingSystem())
        panels.push_back(m_abilitySystem->getTargetingSystem()->getMovie());
    panels.push_back(getChatMovie().get());
    panels.push_back(m_puzzleView->getHud().getResourceBar());
    if (m_dpcHud)
        panels.push_back(m_dpcHud->getMissionTimer());
}

// An open ability menu is worked with, not read past: a city's panel under it waits beside it, clear of
// every other movie of the HUD, and one with no room left anywhere is covered as under a banner.
void DefaultGameModeClient::placeCityPanelsBesideMenus() const
{
    std::vector<City*> cities;
    if (const Globe* const globe = getGlobe())
        for (unsigned slot = 0; slot < Globe::SLOT_COUNT; ++slot)
            if (City* const city = globe->getCity(slot))
                cities.push_back(city);
    std::vector<const GUI*> menus;
    if (m_abilitySystem && m_abilitySystem->getMenu())
        for (std::int32_t island = 0; island < ResourceAbilityMenu::ISLANDS; ++island)
            menus.push_back(m_abilitySystem->getMenu()->getMovie(island));
    CityPanelPlacer::Room room;
    if (m_context->m_renderSystem != nullptr) {
        room.width = static_cast<float>(m_context->m_renderSystem->getRenderMode().width);
        room.height = static_cast<float>(m_context->m_renderSystem->getRenderMode().height);
    }
    std::vector<const GUI*> others;
    collectBanners(others);
    std::vector<GUI*> givingWay;
    collectGivingWay(givingWay);
    others.insert(others.end(), givingWay.begin(), givingWay.end());
    const auto isPlaced = [&cities, &menus](const GUI* movie) {
        const auto panelOf = [movie](const City* city) { return city->getHud().get() == movie; };
        return std::find(menus.begin(), menus.end(), movie) != menus.end()
            || std::any_of(cities.begin(), cities.end(), panelOf);
    };
    for (const GUI* const movie : others)
        if (movie != nullptr && movie->isVisible() && !isPlaced(movie))
            if (const auto area = movie->getDrawnArea())
                room.blocked.push_back(*area);
    if (const auto board = m_puzzleView->getScreenRect()) {
        const auto [left, top, right, bottom] = *board;
        room.board = platform::gui::PixelRect{static_cast<float>(left), static_cast<float>(top),
                                              static_cast<float>(right - left), static_cast<float>(bottom - top)};
    }
    CityPanelPlacer::place(cities, menus, std::move(room));
}

// A banner's place is fixed, so what it would cover makes way: hidden from the screen while the
// banner shows, back as it goes.
void DefaultGameModeClient::coverHudUnderBanners() const
{
    std::vector<platform::gui::PixelRect> shown;
    std::vector<const GUI*> banners;
    collectBanners(banners);
    for (const GUI* const banner : banners)
        if (banner != nullptr && banner->isDrawn())
            if (const auto area = banner->getDrawnArea())
                shown.push_back(*area);
    std::vector<GUI*> panels;
    collectGivingWay(panels);
    for (GUI* const panel : panels) {
        if (panel == nullptr)
            continue;
        const auto area = shown.empty() ? std::nullopt : panel->getDrawnArea();
        panel->setCovered(area && std::any_of(shown.begin(), shown.end(), [&area](const platform::gui::PixelRect& banner) {
            return banner.overlaps(*area);
        }));
    }
}

void DefaultGameModeClient::onGameRestarted()
{
    BaseGameModeClient::onGameRestarted();
    if (m_fadeInPending) {
        m_fadeInPending = false;
        m_fadeOutPending = true;
    }
    deactivateDPCEffects();
}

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
    setDesat(0.0f);
    log(LogLevel::Trace, "DefaultGameModeClient::deactivateDPCEffects()");
}

void DefaultGameModeClient::onPostGameStarted(const NetworkMessage& message)
{
    HostMessageReader reader(message);
    reader.readFloat();
    if (!reader.check("DefaultGameModeClient::onPostGameStarted()"))
        return;
    BaseGameModeClient::onPostGameStarted(message);
    if (!localPlayerHas(PLAYER_STATE_ROUND_RECORD))
        return;
    log(LogLevel::Trace, "DefaultGameModeClient::onPostGameStarted() - local player is ready");
    hide(getLobbyMovie());
    hide(m_howToMovie);
    hide(m_resultsMovie);
    if (m_dpcHud)
        m_dpcHud->hideAll();
    hide(m_suddenDeathMovie);
}

void DefaultGameModeClient::onSuddenDeathStarted(const NetworkMessage&)
{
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
    BaseGameModeClient::startCameraGameRoundOverSlide();
    if (isRoundOverSlide() && m_dpcEnabled && m_desaturationActive) {
        log(LogLevel::Trace, "DefaultGameModeClient::startCameraGameRoundOverSlide() - desat on");
        m_fadeInPending = true;
    }
    setRadarVisible(false);
}

void DefaultGameModeClient::updateCamera(float dt)
{
    const bool roundOverSlide = isCameraSliding() && isRoundOverSlide();
    BaseGameModeClient::updateCamera(dt);
    if (!m_dpcEnabled)
        return;
    const float t = RoundCamera::slideCurve(isCameraSliding() ? getSlideProgress() : 1.0f);
    if (roundOverSlide && m_desaturationActive)
        setDesat(t);
    else if (m_fadeOutPending)
        setDesat(1.0f - t);
}

void DefaultGameModeClient::onCameraSlideFinished()
{
    const bool afterRoundOver = isRoundOverSlide();
    const bool afterRoundStart = isRoundStartSlide();
    BaseGameModeClient::onCameraSlideFinished();
    m_fadeOutPending = false;
    const Player* const local = getLocalPlayer();
    if (afterRoundOver) {
        if (m_resultsMovie && local && !local->isInDPC() && m_desaturationActive) {
            if (m_resultsEnabled && !m_joiningRunningRound) {
                if (!m_resultsShownThisRound) {
                    showResults();
                    m_resultsTimer = 0.0f;
                    m_winLoseMusicWanted = false;
                }
            } else if (m_howToMovie) {
                m_howToMovie->show();
            }
        } else if (local && m_resultsEnabled && getStats() && m_resultsMovie && !m_resultsShownThisRound) {
            showResults();
        }
    }
    if (afterRoundStart) {
        bool enteredChallenge = false;
        if (m_dpcEnabled && m_desaturationActive) {
            m_desaturationActive = false;
            if (m_showDPCPanel)
                if (City* const city = localCity())
                    city->showDPCLoi();
            send(NetworkMessage(msg::Game_DPChallengeStartedClient));
            enteredChallenge = true;
        }
        // Only the slide into the challenge brings its HUD: the round's first slide and a respawn's
        // bring a living player back to his own board.
        if (enteredChallenge && m_dpcHud && isRoundRunning()) {
            m_puzzleView->enableSpawnSound();
            m_dpcHud->showChallenges();
        }
        setRadarVisible(true);
    }
}

// ---- results ----

void DefaultGameModeClient::showResults()
{
    const Player* const local = getLocalPlayer();
    if (!m_resultsMovie || local == nullptr)
        return;
    PlayerRecord record;
    const bool valid = getStats() && getStats()->getPlayerRecord(local->getId(), record);
    m_resultsMovie->restart();
    if (valid && m_profile)
        updateProfileRoundRecordsGUI(record.place);
    m_resultsMovie->show();
    m_resultsShownThisRound = true;
}

std::vector<std::pair<std::int32_t, float>> DefaultGameModeClient::brokenRecords(
    const PlayerRecords& before, const PlayerRecords& after)
{
    std::vector<std::pair<std::int32_t, float>> pairs;
    for (std::int32_t i = 0; i < PlayerRecords::RECORD_COUNT; ++i)
        if (after.getRecord(i) > before.getRecord(i))
            pairs.emplace_back(i, after.getRecord(i));
    // The C library's shuffle: from the back, each place swapped with one drawn at or before it.
    if (pairs.size() > 1)
        for (std::size_t i = pairs.size() - 1; i > 0; --i)
            std::swap(pairs[i], pairs[static_cast<std::size_t>(tamsic::util::cRandom()) % (i + 1)]);
    while (pairs.size() < 3)
        pairs.emplace_back(-1, 0.0f);
    return pairs;
}

void DefaultGameModeClient::updateProfileRoundRecordsGUI(std::int32_t place)
{
    const auto pairs = brokenRecords(getRecordsBeforeRound(), m_profile->getRecords());
    m_resultsMovie->invokeMethod("SetGameMode", "%d", static_cast<std::int32_t>(getGameModeType()));
    std::wostringstream values;
    values << place;
    for (std::size_t i = 0; i < 3; ++i)
        values << L", " << pairs[i].first << L", " << pairs[i].second;
    log(LogLevel::Trace, "DefaultGameModeClient::updateProfileRoundRecordsGUI() - SetResults(", values.str(), ")");
    m_resultsMovie->invokeMethod("SetResults", "%d, %d, %f, %d, %f, %d, %f", place, pairs[0].first, pairs[0].second,
        pairs[1].first, pairs[1].second, pairs[2].first, pairs[2].second);
}

void DefaultGameModeClient::onResultsCommand(const std::string& command)
{
    if (command != "Continue")
        return;
    m_resultsTimer = -1.0f;
    hide(m_resultsMovie);
    showPendingHowToDPC();
}

// ---- the dead-puzzler challenge ----

void DefaultGameModeClient::showPendingHowToDPC()
{
    if (m_dpcEnabled && m_desaturationActive && m_howToMovie)
        m_howToMovie->show();
}

void DefaultGameModeClient::onHowToDPCCommand(const std::string& command)
{
    if (command == "StartDPC")
        startDPC();
}

void DefaultGameModeClient::onDPChallengeStarted(const NetworkMessage& message)
{
    message.setReadPosition(0);
    if (auto* stats = dynamic_cast<DefaultGameModeStats*>(getStats().get()))
        stats->readPlayerUpdate(message);
    HostMessageReader reader(message, message.getReadPosition());
    const std::int32_t count = reader.readInt32();
    if (!reader.check("DefaultGameModeClient::onDPChallengeStarted()"))
        return;
    // Each entry is a byte and four: a count beyond the players or the payload is a broken message.
    GameClient* const client = getClient();
    const std::size_t entryBits = std::size_t{5} * 8;
    if (count < 0 || count > MAX_DPC_ENTRIES || static_cast<std::size_t>(count) * entryBits > reader.getBitsLeft()) {
        log(LogLevel::Error, "DefaultGameModeClient::onDPChallengeStarted() - dropped ", count, " entries");
        return;
    }
    std::vector<std::pair<std::uint8_t, std::int32_t>> entries;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t id = reader.readUInt8();
        entries.emplace_back(id, reader.readInt32());
    }
    if (!reader.check("DefaultGameModeClient::onDPChallengeStarted()") || !m_dpcEnabled)
        return;
    for (const auto& [id, score] : entries) {
        Player* const player = client ? client->getPlayerById(id) : nullptr;
        if (City* const city = player ? cityOf(*player) : nullptr) {
            city->resetDPCScore();
            city->increaseDPCScore(score);
        }
    }
    joinDPC();
}

void DefaultGameModeClient::joinDPC()
{
    m_winLoseMusicTimer = 0.0f;
    m_desaturationActive = true;
    setCursorType(CURSOR_NORMAL);
    const Player* const local = getLocalPlayer();
    if (City* const city = localCity()) {
        log(LogLevel::Trace, "DefaultGameModeClient::joinDPC() - starting ghost transform for player: ", local->getName());
        city->startGhostTransform(City::GhostVisibility::Visible, GHOST_TRANSFORM_TIME);
    }
    hide(getLobbyMovie());
}

void DefaultGameModeClient::startDPC()
{
    hide(m_howToMovie);
    if (Globe* const globe = getGlobe())
        globe->showFog();
    if (GameClient* const client = getClient())
        for (std::size_t i = 0; i < client->getNumPlayers(); ++i)
            activatePlayerDPCState(*client->getPlayerAt(i));
    startCameraRoundStartSlide();
    playSound("global/sfx/puzzle/BlockSpawnInit");
    m_puzzleView->setVisible(true);
    m_puzzleView->activateDPC();
    m_puzzleView->disableSpawnSound();
    resetPuzzle();
    log(LogLevel::Trace, "DefaultGameModeClient::onDPCHowtoCommand() - filling board");
    fillLocalBoard(BOARD_FILL_TIME);
    playSound("global/sfx/dpc/DeadPuzzlersIntro");
    if (m_context->m_soundSystem && !m_context->m_soundSystem->setReverbPreset("DeadPuzzlersReverb"))
        log(LogLevel::Error, "DefaultGameModeClient::onDPCHowtoCommand() - Unknown error while enabling reverb");
    setSfxGeneralVolume(0.5f);
}

void DefaultGameModeClient::activatePlayerDPCState(Player& player)
{
    if (!player.isDead())
        return;
    City* const city = cityOf(player);
    if (city == nullptr)
        return;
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

void DefaultGameModeClient::onDPCMissionStarted(const NetworkMessage& message)
{
    HostMessageReader reader(message);
    const std::int32_t type = reader.readInt16();
    const std::int32_t first = reader.readInt32();
    const std::int32_t second = reader.readInt16();
    if (!reader.check("DefaultGameModeClient::onDPCMissionStarted()"))
        return;
    if (type < 0 || type > MAX_MISSION_TYPE) {
        log(LogLevel::Error, "DefaultGameModeClient::onDPCMissionStarted() - dropped mission type ", type);
        return;
    }
    if (!m_dpcHud)
        return;
    m_missionType = type;
    m_dpcHud->setMission(type, first, second);
    m_dpcHud->emptyComboList();
}

void DefaultGameModeClient::onDPCMissionCompleted(const NetworkMessage& message)
{
    HostMessageReader reader(message);
    const std::uint8_t id = reader.readUInt8();
    const std::int32_t score = reader.readInt32();
    if (!reader.check("DefaultGameModeClient::onDPCMissionCompleted()"))
        return;
    GameClient* const client = getClient();
    Player* const player = client ? client->getPlayerById(id) : nullptr;
    City* const city = player ? cityOf(*player) : nullptr;
    if (city == nullptr || !m_dpcHud)
        return;
    m_dpcHud->missionCompleted(islandIndexOf(*player));
    city->increaseDPCScore(score);
    if (isLocalPlayer(*player) && player->isInDPC()) {
        playSound("global/sfx/dpc/WinMission");
        m_missionCompleted = true;
    }
}

void DefaultGameModeClient::onDPCMissionEnded(const NetworkMessage&)
{
    if (isRoundRunning() && !m_missionCompleted && localPlayerHas(PLAYER_STATE_IN_DPC))
        playSound("global/sfx/dpc/LoseMission");
    if (m_dpcHud)
        m_dpcHud->missionEnded();
    m_missionCompleted = false;
}

void DefaultGameModeClient::onDPCMissionPlayerCombo(const NetworkMessage& message)
{
    HostMessageReader reader(message);
    const std::int32_t a = reader.readInt32();
    const std::int32_t b = reader.readInt32();
    const std::int32_t c = reader.readInt32();
    DPCHud::ComboReport report;
    report.progress = reader.readBool();
    report.lineProgress = reader.readBool();
    report.chained = reader.readBool();
    report.reset = reader.readBool();
    report.linesShown = reader.readBool();
    const std::int32_t last = reader.readInt32();
    if (!reader.check("DefaultGameModeClient::onDPCMissionPlayerCombo()") || !m_dpcHud)
        return;
    m_dpcHud->onPlayerCombo(a, b, c, report, last);
}

void DefaultGameModeClient::onDPCResourceAwardStarted(const NetworkMessage&) { m_resourceAwardStarted = true; }

void DefaultGameModeClient::onDPCEndWaitOver(const NetworkMessage&)
{
    m_puzzleView->fadeOutResourceBar(m_resourceBarFadeInTime);
}

void DefaultGameModeClient::onDPChallengeStartedClient(const NetworkMessage& message)
{
    HostMessageReader reader(message);
    const std::uint8_t id = reader.readUInt8();
    if (!reader.check("DefaultGameModeClient::onDPChallengeStartedClient()"))
        return;
    GameClient* const client = getClient();
    Player* const player = client ? client->getPlayerById(id) : nullptr;
    const Player* const local = getLocalPlayer();
    if (player && local && local->isDead() && player != local)
        activatePlayerDPCState(*player);
}

void DefaultGameModeClient::onDPCCountdownUpdate(const NetworkMessage& message)
{
    HostMessageReader reader(message);
    const std::int32_t seconds = reader.readInt32();
    if (!reader.check("DefaultGameModeClient::onDPCCountdownUpdate()"))
        return;
    if (m_dpcHud && localPlayerHas(PLAYER_STATE_IN_DPC))
        m_dpcHud->updateMissionTimer(seconds);
}

} // namespace qv
