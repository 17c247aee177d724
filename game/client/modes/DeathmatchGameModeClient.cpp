/*
 * Plays out a timed deathmatch on the player's side, turning host messages into changes of the
 * counter, the camera, the cities and the score board on top of the default mode. A respawn of the
 * local player starts in onDeathmatchPlayerRespawned and ends in onBackOnBoard, with a slide out,
 * a pause and a slide back between them as needed; m_respawning and m_respawnPauseTimer carry it
 * across frames. Other players' cities wait in m_pendingCityResets for updateClient. onRoundEnded
 * fills the score board, and showScoreBoard reveals it later. m_timeUp silences the respawn
 * countdown and cue until the next round or restart.
 */
#include "game/client/modes/DeathmatchGameModeClient.h"

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/gui/GUI.h"
#include "engine/network/NetworkMessage.h"
#include "game/client/core/GameClient.h"
#include "game/client/modes/OptionalMovie.h"
#include "game/client/systems/DPCHud.h"
#include "game/shared/DeathmatchGameModeStats.h"
#include "game/shared/DeathmatchAutorespawnTimerUpdatePayload.h"
#include "game/shared/DeathmatchPlayerKillPayload.h"
#include "game/shared/DeathmatchTimerStartedPayload.h"
#include "game/shared/GameMessages.h"
#include "game/shared/PlayerIdPayload.h"
#include "game/shared/PostGameStartedPayload.h"
#include "game/shared/Player.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/client/puzzleview/PuzzleView.h"
#include "game/client/world/City.h"
#include "game/client/world/CityModelAnimationController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

namespace qv {

using tamsic::gui::GUI;
using tamsic::network::NetworkMessage;
using tamsic::util::log;
using tamsic::util::LogLevel;


// The default constructor has already loaded the how-to and sudden-death movies and bound its own
// HUD pieces, so the body only adjusts those two and adds the three movies of this mode. A movie
// can be missing, hence the null test before each use.
DeathmatchGameModeClient::DeathmatchGameModeClient(GameContext& context, ClientModeResources& resources,
    GameView& gameView, PuzzleModel& puzzleModel, PuzzleController* controller, PuzzleView& puzzleView, const GameSettingsRecord& settings,
    PlayerProfile* profile)
    : DefaultGameModeClient(context, resources, gameView, puzzleModel, controller, puzzleView, settings, profile)
{
    // With the award off, the default onRoundEnded does not start its award wait. With the results
    // off, a slide out during the round brings the challenge's invitation instead of the results;
    // onRoundEnded turns them on. With the panel off, entering the challenge shows no score panels
    // on the cities.
    m_dpcResourceAwardEnabled = false;
    m_resultsEnabled = false;
    m_showDPCPanel = false;
    // Registers a member function under a message id. Sudden death is not in the list below
    // because the default constructor registers it through a virtual member pointer, which reaches
    // the override in this class.
    const auto handle = [this](std::uint32_t id, void (DeathmatchGameModeClient::*handler)(const NetworkMessage&)) {
        handleMessage(id, [this, handler](const NetworkMessage& message) { (this->*handler)(message); });
    };
    handle(msg::Game_DeathmatchTimerStarted, &DeathmatchGameModeClient::onDeathmatchTimerStarted);
    handle(msg::Game_DeathmatchPlayerRespawned, &DeathmatchGameModeClient::onDeathmatchPlayerRespawned);
    handle(msg::Game_DeathmatchPlayerKill, &DeathmatchGameModeClient::onDeathmatchPlayerKill);
    handle(msg::Game_DeathmatchAutorespawnTimerUpdate, &DeathmatchGameModeClient::onAutorespawnTimerUpdate);

    // The counter stays hidden until the host's first non-zero time.
    m_counterMovie = loadMovie(HudPiece::MatchTimer);
    if (m_counterMovie) {
        placeCounter();
        m_counterMovie->hide(tamsic::gui::HiddenMovie::Stops);
    }
    m_timeUpMovie = loadMovie(HudPiece::TimeUp);
    if (m_timeUpMovie) {
        m_timeUpMovie->setSize(1.0f, 1.0f);
        m_timeUpMovie->hide(tamsic::gui::HiddenMovie::Stops);
    }
    if (m_suddenDeathMovie) {
        connectCommands(m_suddenDeathMovie, [this](GUI*, const std::string& command, const std::string&) {
            onSuddenDeathGUICommand(command);
        });
        // The default constructor chose transition type 0; this mode uses type 1, so the call has
        // to come after it.
        m_suddenDeathMovie->invokeMethod("SetTransitionType", "%d", 1);
    }
    if (m_howToMovie)
        m_howToMovie->invokeMethod("ChooseDPCText", "%d", 2);
    m_scoreBoard = loadMovie(HudPiece::ScoreBoard);
    if (m_scoreBoard) {
        m_scoreBoard->setSize(1.0f, 1.0f);
        m_scoreBoard->pause();
        m_scoreBoard->hide(tamsic::gui::HiddenMovie::Stops);
        connectCommands(m_scoreBoard, [this](GUI*, const std::string& command, const std::string&) {
            onScoreBoardCommand(command);
        });
    }
    // The table gets functions, not pointers, so it sees the movie as it is at the moment of
    // asking, null included.
    hud().bind(HudPiece::MatchTimer, [this] { return m_counterMovie.get(); });
    hud().bind(HudPiece::TimeUp, [this] { return m_timeUpMovie.get(); });
    hud().bind(HudPiece::ScoreBoard, [this] { return m_scoreBoard.get(); });
}

DeathmatchGameModeClient::~DeathmatchGameModeClient()
{
    m_pendingCityResets.clear();
}

void DeathmatchGameModeClient::layoutHud()
{
    // The default layout runs first, so the counter's place set here is the one that stands.
    DefaultGameModeClient::layoutHud();
    if (m_counterMovie)
        placeCounter();
}

// Needs a loaded counter movie; both callers test for it. The scale is set before the width is
// read, so the position fits the authored size: a width of 0.2 puts the left edge at 0.8 and the
// right edge at 1.0.
void DeathmatchGameModeClient::placeCounter()
{
    m_counterMovie->setScale(1.0f);
    m_counterMovie->setPosition(1.0f - m_counterMovie->getWidth(), 0.0f);
}

bool DeathmatchGameModeClient::canStart()
{
    if (getLocalPlayer() != nullptr)
        return true;
    log(LogLevel::Debug, "DeathmatchGameModeClient::canStart() - unable to start, no local player");
    return false;
}

// onRoundEnded and showScoreBoard cast the statistics back to this type. With another type the
// casts give null: the board would get no rows, and its sudden-death flag would be 0.
void DeathmatchGameModeClient::createStats() { setStats(std::make_shared<DeathmatchGameModeStats>()); }

// Halves go away from zero: 12.5 becomes 13 and 12.4 becomes 12.
std::int32_t DeathmatchGameModeClient::roundForBoard(float value) { return tamsic::util::truncateToInt32(std::round(value)); }

bool DeathmatchGameModeClient::isMenuVisible() const
{
    return DefaultGameModeClient::isMenuVisible() || isVisible(m_scoreBoard);
}

// ---- host messages ----

void DeathmatchGameModeClient::onDeathmatchTimerStarted(const NetworkMessage& message)
{
    // A time of exactly 0 means the clock has run out; another value sets the counter. 90 shows it
    // and passes 90 on, while 0 hides it, ends the respawn countdown and, for a player in the
    // round, announces that time is up.
    DeathmatchTimerStartedPayload timer;
    if (!readHostPayload(message, timer, "DeathmatchGameModeClient::onDeathmatchTimerStarted()"))
        return;
    const float seconds = timer.time;
    if (m_counterMovie) {
        if (seconds == 0.0f) {
            m_counterMovie->hide(tamsic::gui::HiddenMovie::Stops);
        } else {
            // Only a hidden counter is restarted, so a correction from the host does not set a
            // visible one back to its first frame.
            if (!m_counterMovie->isVisible())
                m_counterMovie->restart();
            m_counterMovie->invokeMethod("UpdateDeathmatchTimer", "%f", seconds);
            m_counterMovie->show();
        }
    }
    // Stands ahead of the test for the round, so that a player outside it loses the countdown too.
    if (seconds == 0.0f)
        endRespawnCountdown();
    if (seconds != 0.0f || !localPlayerHas(PLAYER_STATE_IN_ROUND))
        return;
    // Set now rather than at the round's end: respawn updates arriving in between no longer show
    // the countdown, and a respawn that finishes late does not start its music cue.
    m_timeUp = true;
    resetMusic();
    hide(m_howToMovie);
    playSound("global/sfx/gui/TimeUp");
    if (m_timeUpMovie) {
        m_timeUpMovie->restart();
        m_timeUpMovie->invokeMethod("SetDeathmatchTimeUp", "");
        m_timeUpMovie->show();
    }
}

void DeathmatchGameModeClient::onDeathmatchPlayerKill(const NetworkMessage& message)
{
    DeathmatchPlayerKillPayload kill;
    if (!readHostPayload(message, kill, "DeathmatchGameModeClient::onDeathmatchPlayerKill()"))
        return;
    // A missing client, player or city ends the chain in null and the message is dropped, as it is
    // for a player who is not in the round. The count goes to the city as received; no sum is kept
    // here.
    GameClient* const client = getClient();
    Player* const player = client ? client->getPlayerById(kill.id) : nullptr;
    City* const city = player ? cityOf(*player) : nullptr;
    if (city && (player->getStateFlags() & PLAYER_STATE_IN_ROUND) != 0)
        city->updateKillScore(kill.kills);
}

void DeathmatchGameModeClient::onAutorespawnTimerUpdate(const NetworkMessage& message)
{
    DeathmatchAutorespawnTimerUpdatePayload update;
    if (!readHostPayload(message, update, "DeathmatchGameModeClient::onAutorespawnTimerUpdate()"))
        return;
    const std::int32_t seconds = update.seconds;
    // Comes before the return below, so Start closes even without a HUD or after time is up. A
    // count of 3 leaves it open, 2 closes it, and the updates that follow find it closed and
    // change nothing.
    if (seconds <= DPC_START_CLOSES_AT)
        closeDPCStart();
    if (!m_dpcHud || m_timeUp)
        return;
    // The countdown stays with the camera's slides, so the way out to the invitation and the way onto
    // the challenge's board never leave him without it.
    m_dpcHud->updateRespawnTimer(seconds);
    m_dpcHud->showRespawnTimer();
}

void DeathmatchGameModeClient::onDeathmatchPlayerRespawned(const NetworkMessage& message)
{
    DeathmatchPlayerRespawnedPayload respawned;
    if (!readHostPayload(message, respawned, "DeathmatchGameModeClient::onDeathmatchPlayerRespawned()"))
        return;
    const std::uint8_t id = respawned.id;
    const Player* const local = getLocalPlayer();
    // Another player's respawn only concerns his city. The reset is left to updateClient, which
    // holds it back while the pause menu is open; a second respawn of the same player replaces his
    // entry, so one reset runs.
    if (local == nullptr || local->getId() != id) {
        tamsic::util::Timer reset(0.0f);
        reset.start();
        m_pendingCityResets[id] = reset;
        return;
    }
    if (m_dpcHud) {
        m_dpcHud->updateRespawnTimer(-1);
        m_dpcHud->hideAll();
    }
    hide(m_howToMovie);
    m_results->hide();
    // Muted before the refill; the default onCameraSlideFinished turns the sound on again when a
    // slide into the challenge ends.
    m_puzzleView->disableSpawnSound();
    resetPuzzle();
    fillLocalBoard(BOARD_FILL_TIME);
    // The flag is set by joinDPC and falls when the slide onto the challenge's board ends. Still
    // set, it means he has not arrived there, so the pause can begin at once. Cleared, he is on
    // that board and the camera first has to slide out; onCameraSlideFinished then starts the
    // pause.
    if (m_desaturationActive) {
        // Back before he entered the challenge's board: no slide out and in.
        deactivateDPCEffects();
        m_respawnPauseTimer.start();
        if (City* const city = localCity())
            city->playSpawnEffect(City::SpawnKind::Resurrection);
    } else {
        m_respawning = true;
        startCameraGameRoundOverSlide();
    }
    // Left set, the flag would make the slide back to his own board count as an entry into the
    // challenge, with its HUD and spawn sound.
    m_desaturationActive = false;
}

// ---- the round ----

void DeathmatchGameModeClient::onRoundStarted()
{
    // Has to come first: it sets the sudden-death movie to transition type 0, which the block
    // below turns back to 1.
    DefaultGameModeClient::onRoundStarted();
    m_resultsEnabled = false;
    m_timeUp = false;
    m_scoreBoardShown = false;
    if (m_dpcHud)
        m_dpcHud->updateRespawnTimer(-1);
    hide(m_scoreBoard);
    if (m_suddenDeathMovie) {
        m_suddenDeathMovie->restart();
        m_suddenDeathMovie->hide(tamsic::gui::HiddenMovie::Stops);
        m_suddenDeathMovie->invokeMethod("SetTransitionType", "%d", 1);
    }
}

void DeathmatchGameModeClient::onRoundEnded()
{
    log(LogLevel::Trace, "DeathmatchGameModeClient::onRoundEnded()");
    // Done before the test for the round, because a player who only watches may have a countdown
    // on screen as well.
    endRespawnCountdown();
    if (!localPlayerHas(PLAYER_STATE_IN_ROUND))
        return;
    DefaultGameModeClient::onRoundEnded();
    m_winLoseMusicTimer = 0.0f;
    // The respawn is called off in both its forms. A slide still under way will not be taken for a
    // way back, and a stopped pause will not start one over the results.
    m_respawning = false;
    m_resultsEnabled = true;
    m_timeUp = true;
    log(LogLevel::Trace, "DeathmatchGameModeClient::onRoundEnded() -  m_gameRoundOverTimer = 0.0f");
    m_respawnPauseTimer.stop();
    m_pendingCityResets.clear();
    auto* const stats = dynamic_cast<DeathmatchGameModeStats*>(getStats().get());
    GameClient* const client = getClient();
    // The round has been ended in full by now; without a board, deathmatch statistics or a client
    // only the rows are left out.
    if (!m_scoreBoard || stats == nullptr || client == nullptr)
        return;
    m_scoreBoard->invokeMethod("ClearScoreBoard", "");
    // The board lists the winner first: the players in the order of their places.
    std::vector<const Player*> ranked;
    for (std::size_t i = 0; i < client->getNumPlayers(); ++i) {
        PlayerRecord record;
        if (stats->getPlayerRecord(client->getPlayerAt(i)->getId(), record) && record.active)
            ranked.push_back(client->getPlayerAt(i));
    }
    // A place of 0 or less is turned into the largest integer, so places 2, 0, 1 sort as 1, 2, 0.
    const auto placeOf = [stats](const Player* player) {
        PlayerRecord record;
        stats->getPlayerRecord(player->getId(), record);
        // A player the results gave no place goes last.
        return record.place > 0 ? record.place : std::numeric_limits<std::int32_t>::max();
    };
    // The stable sort keeps players with equal places, and those without a place, in the client's
    // own order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&placeOf](const Player* a, const Player* b) { return placeOf(a) < placeOf(b); });
    for (const Player* const ranking : ranked) {
        const Player& player = *ranking;
        PlayerRecord record;
        DeathmatchRecord values;
        // The ranking kept only the players, so the record is read again for the values of the
        // row.
        if (!stats->getPlayerRecord(player.getId(), record) || !record.active)
            continue;
        stats->getPlayerStats(player.getId(), values);
        const std::wstring name = stripMarkup(player.getName());
        const std::int32_t longestLife = roundForBoard(values.longestLife);
        const std::int32_t longestDead = roundForBoard(values.longestTimeDead);
        const std::int32_t winner = values.suddenDeathWinner ? 1 : 0;
        const std::int32_t isLocal = isLocalPlayer(player) ? 1 : 0;
        std::wostringstream line;
        line << record.reservedA << L", " << record.place << L", " << name << L", " << values.kills << L", "
             << values.deaths << L", " << longestLife << L", " << longestDead << L", " << winner << L", " << isLocal
             << L", " << values.suddenDeathKills;
        log(LogLevel::Trace, "DeathmatchGameModeClient::onRoundEnded() AddPlayer: ", line.str());
        // Ten values for ten fields, of which only the name is a wide string. Their order is what
        // the movie receives, and the trace line above repeats it, so the two should change
        // together.
        m_scoreBoard->invokeMethod("AddPlayer", "%d, %d, %ls, %d, %d, %d, %d, %d, %d, %d", record.reservedA,
            record.place, name, values.kills, values.deaths, longestLife, longestDead, winner, isLocal,
            values.suddenDeathKills);
    }
}

// The respawn pause and the waiting city resets stand still while the pause menu is open; the
// default update runs either way and its result is handed on.
bool DeathmatchGameModeClient::updateClient(float dt)
{
    if (!isPauseMenuOpen()) {
        if (isRoundRunning() && m_respawnPauseTimer.isRunning()) {
            m_respawnPauseTimer.update(dt);
            if (m_respawnPauseTimer.isFinished()) {
                m_respawnPauseTimer.stop();
                // A respawn that came while the camera slid into the challenge found it on its way to
                // the overview already: no slide is left to make.
                if (isAtRoundOverView()) {
                    // Set before the slide starts, since onCameraSlideFinished calls onBackOnBoard
                    // only if it finds the flag when the slide ends.
                    m_respawning = true;
                    startCameraRoundStartSlide();
                } else {
                    onBackOnBoard();
                }
            }
        }
        for (auto it = m_pendingCityResets.begin(); it != m_pendingCityResets.end();) {
            it->second.update(dt);
            if (!it->second.isFinished()) {
                ++it;
                continue;
            }
            // The id is copied before erase invalidates the iterator, and the entry is gone before
            // the city is touched. The loop goes on from the iterator that erase returns.
            const std::uint8_t id = it->first;
            it = m_pendingCityResets.erase(it);
            resetCity(id);
        }
    }
    return DefaultGameModeClient::updateClient(dt);
}

// Reached when the slide back ends, or straight from updateClient when there is no slide to make.
// The resource bar goes in either case, the music changes only while the match still runs.
void DeathmatchGameModeClient::onBackOnBoard()
{
    m_puzzleView->fadeOutResourceBar(1.0f);
    if (!m_timeUp) {
        resetMusic();
        promptMusicCue(RESPAWN_CUE);
    }
}

void DeathmatchGameModeClient::endRespawnCountdown()
{
    if (!m_dpcHud)
        return;
    // The count is cleared as well as hidden, because onCameraSlideFinished asks for the timer
    // after a slide and would otherwise bring an old count back.
    m_dpcHud->updateRespawnTimer(-1);
    m_dpcHud->hideRespawnTimer();
}

void DeathmatchGameModeClient::resetCity(std::uint8_t playerId)
{
    // The id is looked up afresh, since the player may have left between the respawn message and
    // this update.
    GameClient* const client = getClient();
    Player* const player = client ? client->getPlayerById(playerId) : nullptr;
    City* const city = player ? cityOf(*player) : nullptr;
    if (city == nullptr)
        return;
    city->hideDPCLoi();
    city->stopGhostTransform();
    city->resetTombstoneTransform();
    city->playSpawnEffect(City::SpawnKind::Resurrection);
    if (city->getAnimationController())
        city->getAnimationController()->resetState(CityModelAnimationController::Transition::Skip);
}

// The default reaction turns the city into a ghost or a tombstone and, for the local player,
// resets the music. In sudden death neither happens: the city only loses its sudden-death mark.
void DeathmatchGameModeClient::onPlayerKilled(Player& player)
{
    if (!isSuddenDeathStarted()) {
        DefaultGameModeClient::onPlayerKilled(player);
        return;
    }
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): sudden death replaces the default reaction, not the base one
    BaseGameModeClient::onPlayerKilled(player);
    if (City* const city = cityOf(player)) {
        log(LogLevel::Trace, "DeathmatchGameModeClient::onPlayerKilled() - startTombstoneTransform: ", player.getName());
        city->hideSuddenDeath();
    }
}

void DeathmatchGameModeClient::onSuddenDeathStarted(const NetworkMessage& message)
{
    // Starts the movie and marks the cities. The look of the world changes later, when the movie
    // sends SwitchGraphics to onSuddenDeathGUICommand.
    DefaultGameModeClient::onSuddenDeathStarted(message);
    endRespawnCountdown();
    if (localPlayerHas(PLAYER_STATE_IN_ROUND)) {
        // The default handler has already cued the music for a player who is in sudden death, so
        // only the others are served here and nobody gets the cue twice.
        if (!localPlayerHas(PLAYER_STATE_SUDDEN_DEATH)) {
            resetMusic();
            promptMusicCue(SUDDEN_DEATH_CUE);
        }
        m_desaturationActive = false;
        hide(m_howToMovie);
        m_results->hide();
        hide(m_counterMovie);
        hide(m_timeUpMovie);
    }
    if (!localPlayerHas(PLAYER_STATE_IN_LOBBY))
        return;
    if (GameClient* const client = getClient())
        for (std::size_t i = 0; i < client->getNumPlayers(); ++i) {
            const Player& player = *client->getPlayerAt(i);
            // Those who play on get their cities back to the living look through the same queue as
            // a respawn.
            if (player.isInSuddenDeath()) {
                tamsic::util::Timer reset(0.0f);
                reset.start();
                m_pendingCityResets[player.getId()] = reset;
            }
        }
}

void DeathmatchGameModeClient::onSuddenDeathGUICommand(const std::string& command)
{
    if (command == "TransitionComplete") {
        send(NetworkMessage(msg::Game_SuddenDeathStartedClient));
        return;
    }
    if (command != "SwitchGraphics")
        return;
    log(LogLevel::Trace, "DeathmatchGameModeClient::onSuddenDeathGUICommand() - SwitchGraphics, deactivateDPCEffects");
    // Goes first because it gives the cities their ordinary look, living or tombstone; the loop at
    // the end then overrides part of it for a watching player.
    deactivateDPCEffects();
    const bool localInSuddenDeath = localPlayerHas(PLAYER_STATE_SUDDEN_DEATH);
    if (localInSuddenDeath)
        m_puzzleView->fadeOutResourceBar(1.0f);
    else
        m_puzzleView->fadeInResourceBar(1.0f);
    // A pause still running would end in updateClient with a slide back to the board, across the
    // slide started here.
    m_respawnPauseTimer.stop();
    startCameraSuddenDeathSlide();
    log(LogLevel::Trace, "DeathmatchGameModeClient::onSuddenDeathGUICommand() - showing lois");
    showCityHuds();
    resetController();
    m_puzzleModel->reset();
    m_puzzleView->reset();
    m_puzzleView->setVisible(true);
    fillLocalBoard(0.0f);
    if (m_dpcHud)
        m_dpcHud->hideRespawnTimer();
    // Only a watcher needs the rest. For him the city of a player who is not in sudden death
    // becomes a tombstone, even if that player was alive; the time of 0 skips the gradual change.
    if (localInSuddenDeath)
        return;
    GameClient* const client = getClient();
    if (client == nullptr)
        return;
    for (std::size_t i = 0; i < client->getNumPlayers(); ++i) {
        const Player& player = *client->getPlayerAt(i);
        City* const city = cityOf(player);
        if (city == nullptr)
            continue;
        city->hideDPCLoi();
        if (player.isInSuddenDeath())
            continue;
        city->stopGhostTransform();
        log(LogLevel::Trace, "DeathmatchGameModeClient::onSuddenDeathGUICommand() - startTombstoneTransform: ",
            player.getName());
        city->startTombstoneTransform(0.0f);
    }
}

// Continue keeps the player in the game, watching until the host's next round or lobby comes; only
// the button that says so leaves it.
void DeathmatchGameModeClient::onScoreBoardCommand(const std::string& command)
{
    if (command == "Continue") {
        hide(m_scoreBoard);
    } else if (command == "LeaveGame") {
        clearSlideMarks();
        m_leave = true;
    }
}

void DeathmatchGameModeClient::onPostGameStarted(const PostGameStartedPayload& started)
{
    DefaultGameModeClient::onPostGameStarted(started);
    hide(m_counterMovie);
    hide(m_timeUpMovie);
    // The cities get -1 in place of a count, as in onGameRestarted, so no score of the finished
    // round stays with them.
    if (GameClient* const client = getClient())
        for (std::size_t i = 0; i < client->getNumPlayers(); ++i)
            if (City* const city = cityOf(*client->getPlayerAt(i)))
                city->updateKillScore(-1);
    // If the results have closed before, the board has had its turn and showScoreBoard returns at
    // once.
    if (localPlayerHas(PLAYER_STATE_ROUND_RECORD))
        showScoreBoard();
}

void DeathmatchGameModeClient::onResultsClosed()
{
    DefaultGameModeClient::onResultsClosed();
    showScoreBoard();
}

void DeathmatchGameModeClient::showScoreBoard()
{
    if (!m_scoreBoard || m_scoreBoardShown)
        return;
    // Set only when there is a board to show, and cleared by onRoundStarted and onGameRestarted.
    m_scoreBoardShown = true;
    hide(m_timeUpMovie);
    auto* const stats = dynamic_cast<DeathmatchGameModeStats*>(getStats().get());
    const Player* const local = getLocalPlayer();
    m_scoreBoard->show();
    // The three flags tell the movie whether the local player is the host, whether the round went
    // to sudden death and whether he plays alone. A missing player or missing statistics count as
    // 0.
    m_scoreBoard->invokeMethod("ShowScoreBoard", "%d, %d, %d", local && local->isHost() ? 1 : 0,
        stats && stats->wasSuddenDeath() ? 1 : 0, isSinglePlayerGame() ? 1 : 0);
}

void DeathmatchGameModeClient::onGameRestarted()
{
    DefaultGameModeClient::onGameRestarted();
    if (GameClient* const client = getClient())
        for (std::size_t i = 0; i < client->getNumPlayers(); ++i)
            if (City* const city = cityOf(*client->getPlayerAt(i)))
                city->updateKillScore(-1);
    hide(m_scoreBoard);
    m_timeUp = false;
    m_scoreBoardShown = false;
}

// ---- the camera ----

void DeathmatchGameModeClient::startCameraRoundStartSlide()
{
    BaseGameModeClient::startCameraRoundStartSlide();
    // Off to the board, where the countdown stands at the top: it leaves the invitation's place with
    // the invitation.
    if (m_dpcHud)
        m_dpcHud->placeRespawnTimer(DPCHud::TimerPlace::Low);
}

void DeathmatchGameModeClient::onCameraSlideFinished()
{
    // Both are read before the default handler runs, because it may change which slide counts as
    // the current one.
    const bool afterRoundOver = isRoundOverSlide();
    const bool afterRoundStart = isRoundStartSlide();
    DefaultGameModeClient::onCameraSlideFinished();
    // First leg of a respawn: the overview is reached, so the challenge's effects go and the pause
    // begins. m_respawning stays set for the slide back, whose end the next block handles.
    if (afterRoundOver && m_respawning && isRoundRunning()) {
        deactivateDPCEffects();
        m_respawnPauseTimer.start();
        if (City* const city = localCity())
            city->playSpawnEffect(City::SpawnKind::Resurrection);
    }
    if (afterRoundStart && m_respawning) {
        m_respawning = false;
        onBackOnBoard();
    }
    // Puts the countdown where the camera has come to rest: high at the overview, low on the
    // board.
    if (m_dpcHud && (afterRoundOver || afterRoundStart))
        m_dpcHud->showRespawnTimerAt(afterRoundOver ? DPCHud::TimerPlace::High : DPCHud::TimerPlace::Low);
}

} // namespace qv
