/*
 * Runs a match on the host from the lobby through its rounds to the post game and back. Session
 * signals, server signals and client requests come in through the handlers, which act at once or
 * set a pending flag that update() carries out. A round goes from onRoundStarted() through the
 * countdowns to onRoundEnded(); then the PostRound's hooks open the post game and lead to the next
 * round or a restart. m_phase decides how a joining player is received and which spectate states
 * are sent. registerHandlers() must come first, as it sets m_server.
 */
#include "game/host/match/BaseGameModeServer.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Random.h"
#include "engine/core/TextConversion.h"
#include "engine/network/NetworkMessage.h"
#include "engine/session/Session.h"
#include "engine/session/SessionPlayer.h"
#include "game/board/Board.h"
#include "game/host/match/BotNamePool.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/JoinQueue.h"
#include "game/host/match/PostRound.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/AddBotInGamePayload.h"
#include "game/shared/BaseGameModeStats.h"
#include "game/shared/ChatLine.h"
#include "game/shared/ChatMessagePayload.h"
#include "game/shared/ChatMessageRequestPayload.h"
#include "game/shared/CityId.h"
#include "game/shared/ClientRequest.h"
#include "game/shared/GameMessages.h"
#include "game/shared/GameRoundStartedPayload.h"
#include "game/shared/GameSettingsRecord.h"
#include "game/shared/RecordStream.h"
#include "game/shared/SpectateStateUpdatePayload.h"

#include <algorithm>
#include <cassert>

namespace qv {

using tamsic::network::NetworkMessage;
using tamsic::session::SessionPlayer;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

constexpr std::int32_t MAX_SHIELD_AFTER_START = 100;
constexpr float START_SHIELD_DELAY_MIN = 1.0f;
constexpr float START_SHIELD_DELAY_MAX = 3.5f;

static_assert(AddBotInGamePayload::DIFFICULTIES == BotNamePool::DIFFICULTIES, "a bot request names a pool's difficulty");
// spectateStateMessage() casts the state straight into the payload, so the first and last values
// have to match the range the payload knows.
static_assert(static_cast<std::int32_t>(SpectateState::Playing) == SpectateStateUpdatePayload::PLAYING
                  && static_cast<std::int32_t>(SpectateState::PostGameLastRound) == SpectateStateUpdatePayload::MAX_STATE,
    "every spectate state travels");

// A flag as the session's values hold it. Built as a new string rather than assigned one of two
// literals: GCC 12 at -O3 cannot tell that a literal chosen by a condition does not lie inside the
// string it replaces, and warns of an overlapping copy (-Wrestrict).
std::string flagValue(bool on) { return std::string(1, on ? '1' : '0'); }

} // namespace

// A setup with 0 or fewer rounds still plays one. The PostRound's hooks capture this, which holds
// because the mode owns the PostRound.
BaseGameModeServer::BaseGameModeServer(const tamsic::util::ConfigFile& gameRules, const Setup& setup)
    : GameMode(setup.singlePlayerGame),
      m_gameRules(&gameRules),
      m_numRounds(std::max(setup.rounds, 1)),
      m_settingValue(0),
      m_botNames(std::make_unique<BotNamePool>(gameRules)),
      m_rules(RoundRules::read(gameRules)),
      m_postRound(std::make_unique<PostRound>(setup.singlePlayerGame,
          PostRound::Hooks{.opened = [this] { onPostGameOpened(); }, .ended = [this] { onPostGameEnded(); }})),
      m_modifiers(setup.modifiers),
      m_joinQueue(std::make_unique<JoinQueue>())
{
    m_settingValue = tamsic::util::randomInt(1, 6);
    m_settingList = {0, 1};
    // Passes the timing on to the round countdown and the PostRound, so it has to wait until both
    // are built.
    setTiming(m_timing);
}

BaseGameModeServer::~BaseGameModeServer() = default;

void BaseGameModeServer::setMatchSettings(std::int32_t easy, std::int32_t medium, std::int32_t hard)
{
    m_botCounts = {easy, medium, hard};
}

// Hands on the round countdown's length and the post round's waits. The player countdown needs no
// such step: startPlayerRoundCountdown() reads it from m_timing each time, so a change applies to
// the countdowns started afterwards.
void BaseGameModeServer::setTiming(const Timing& timing)
{
    m_timing = timing;
    m_roundCountdown.reset(timing.roundCountdown);
    m_postRound->setWaits({.roundRecord = timing.roundRecord, .postGame = timing.postGame});
}

std::int32_t BaseGameModeServer::getBotCount(std::int32_t difficulty) const
{
    // A difficulty outside the pool's range has no bots, rather than an index past the array.
    return difficulty >= 0 && difficulty < BotNamePool::DIFFICULTIES ? m_botCounts[static_cast<std::size_t>(difficulty)] : 0;
}

const std::deque<std::wstring>& BaseGameModeServer::getBotNames(std::int32_t difficulty) const
{
    return m_botNames->get(difficulty);
}

std::size_t BaseGameModeServer::getNumQueuedPlayers() const
{
    return m_joinQueue->size();
}

// ---- registration and settings ----

void BaseGameModeServer::registerHandlers(GameServer& server)
{
    // Must run before createGameSystems(), which asserts that m_server is set. A second call would
    // connect each signal twice, and every join, kill or ready change would then be handled twice.
    assert(m_server == nullptr && "a mode belongs to one server and registers once");
    m_server = &server;
    const auto& session = server.getSession();
    session->setPropertiesCallback(
        [this](std::map<std::string, std::string>& values) { writeSessionValues(values); });
    m_connections.push_back(session->playerJoined.connect(this, &BaseGameModeServer::onPlayerJoinedClient));
    m_connections.push_back(session->playerLeft.connect(this, &BaseGameModeServer::onPlayerLeft));
    m_connections.push_back(server.playerKilled.connect(this, &BaseGameModeServer::onPlayerKilled));
    m_connections.push_back(server.damaged.connect(this, &BaseGameModeServer::onPlayerDamaged));
    m_connections.push_back(server.playerReadyChanged.connect(this, &BaseGameModeServer::onPlayerReadyChanged));
    server.addRequestHandler(msg::Game_GameRoundStartRequest, RequestRight::HostPlayer,
        "BaseGameModeServer::onGameRoundStartRequest()",
        [this](ServerPlayer&, const NetworkMessage&) { onGameRoundStartRequest(); });
    server.addRequestHandler(msg::Game_GameRestartRequest, RequestRight::HostPlayer,
        "BaseGameModeServer::onGameRestartRequest()", [this](ServerPlayer&, const NetworkMessage&) { onGameRestartRequest(); });
    // Not a player yet: the report makes him one.
    server.addMessageHandler(
        msg::Game_PlayerFullyConnected, [this](const NetworkMessage& message) { onPlayerFullyConnected(message); });
    server.addRequestHandler<ChatMessageRequestPayload>(RequestRight::AnyPlayer, "BaseGameModeServer::onChatMessage()",
        [this](ServerPlayer& sender, const ChatMessageRequestPayload& request) { onChatMessage(sender, request); });
    // Bots change the match for everyone: only the host adds them.
    server.addRequestHandler<AddBotInGamePayload>(RequestRight::HostPlayer, "BaseGameModeServer::onAddBotInGame()",
        [this](ServerPlayer&, const AddBotInGamePayload& request) { onAddBotInGame(request); });
}

// hasBots comes from the counts given to setMatchSettings(), not from the bots in the match:
// counts of 0, 2 and 0 make it true, while a bot added by addBots() leaves it as it was.
void BaseGameModeServer::getGameSettings(GameSettingsRecord& record) const
{
    record.gameModeType = toWire(getGameModeType());
    record.modifiers = m_modifiers;
    record.singlePlayerGame = isSinglePlayerGame();
    record.hasBots = m_botCounts[0] + m_botCounts[1] + m_botCounts[2] > 0;
    record.settingValue = m_settingValue;
    record.settingList = m_settingList;
    record.board = m_rules.board;
}

void BaseGameModeServer::createGameSystems()
{
    assert(m_server != nullptr && "the game systems come after the handlers");
    // Without a start shield in the rules, no delays are started and updateStartShield() returns
    // at once.
    m_startShieldEnabled = m_rules.startShield > 0;
}

const tamsic::util::ConfigFile& BaseGameModeServer::getBotConfig(std::int32_t) const
{
    return *m_gameRules;
}

bool BaseGameModeServer::canStart()
{
    // A missing server gives a null host player, so the first return also covers the uses of
    // m_server below.
    const ServerPlayer* const hostPlayer = m_server != nullptr ? m_server->getHostPlayer() : nullptr;
    if (hostPlayer == nullptr) {
        log(LogLevel::Debug, "BaseGameModeServer::canStart() : (!hostPlayer)");
        return false;
    }
    if (!hostPlayer->isReady()) {
        log(LogLevel::Debug, "BaseGameModeServer::canStart() : (hostPlayer && !hostPlayer->isReady())");
        return false;
    }
    if (m_server->getNumPlayers() == 0) {
        log(LogLevel::Debug, "BaseGameModeServer::canStart() : (m_server->getNumPlayers() == 0)");
        return false;
    }
    return true;
}

// ---- joins ----

std::int32_t BaseGameModeServer::findFreeGlobeSlot(std::int32_t maxPlayers) const
{
    return m_joinQueue->findFreeGlobeSlot(maxPlayers, players());
}

void BaseGameModeServer::onPlayerJoinedClient(const std::shared_ptr<SessionPlayer>& player)
{
    if (!player || m_server == nullptr)
        return;
    // The client is only queued here. He becomes a player in onPlayerFullyConnected(), once his
    // own report arrives.
    m_joinQueue->admit(*m_server, player, {.rules = *m_gameRules, .board = m_rules.board});
}

void BaseGameModeServer::onPlayerFullyConnected(const NetworkMessage& message)
{
    // The message carries only the sender's address: it leads to his session player, and that one
    // to the server player waiting in the queue. A second report finds nobody there and is
    // dropped.
    const auto sessionPlayer = m_server->getSession()->findPlayerByAddress(message.getSender());
    const std::shared_ptr<ServerPlayer> player = m_joinQueue->find(sessionPlayer);
    if (!player) {
        log(LogLevel::Warning,
            "BaseGameModeServer::onPlayerFullyConnected() - report from a sender who is not queued dropped");
        return;
    }
    onPlayerJoined(player);
    // A join that failed on the server leaves no place held either.
    m_joinQueue->forget(sessionPlayer);
}

// Shared by clients and bots: clients arrive from the queue, while addBots() calls it directly
// with bots that were never queued.
void BaseGameModeServer::onPlayerJoined(const std::shared_ptr<ServerPlayer>& player)
{
    // Out of the queue before anything counts the players: the modes add their bots while joining, and
    // a player counted both queued and joined would take a bot's place.
    if (!player->isBot() && !m_joinQueue->take(player)) {
        log(LogLevel::Error, "BaseGameModeServer::onPlayerJoined() - Queued player not found, player unable to join.");
        return;
    }
    player->setStateFlags(PLAYER_STATE_IN_LOBBY);
    player->setHealth(m_rules.startHealth);
    // If the server does not take the player, he is left out of the stats and gets no spectate
    // state.
    if (!m_server->addPlayer(player))
        return;
    if (getStats())
        getStats()->addPlayer(*player);

    // The phase decides what the newcomer gets: a lobby state, a place among the waiting players,
    // or that place and word that he missed the round.
    switch (m_phase) {
    case MatchPhase::Lobby: onPlayerJoinedInLobby(*player); break;
    case MatchPhase::InGame: onPlayerJoinedInGame(*player); break;
    case MatchPhase::RoundRecord: onPlayerJoinedInRoundRecord(*player); break;
    case MatchPhase::PostGame: onPlayerJoinedInPostGame(*player); break;
    }
    sendLobbyStateToHost();
}

void BaseGameModeServer::onPlayerJoinedInLobby(ServerPlayer& player)
{
    // A single player lobby is reported as full however many players it has.
    sendSpectateState(player, getGameModeTime(), isSinglePlayerGame() ? SpectateState::LobbyFull : SpectateState::Lobby);
}

void BaseGameModeServer::onPlayerJoinedInGame(ServerPlayer& player)
{
    // The start shield is not passed here, unlike in resetPlayers(). He stays on the waiting list
    // until he reports ready or the next round takes everyone in.
    resetPlayer(player,
        {.resources = m_rules.startResources, .health = m_rules.startHealth, .stateFlags = PLAYER_STATE_IN_LOBBY});
    if (!isWaiting(player.getId()))
        m_waitingPlayers.push_back(player.getId());
}

void BaseGameModeServer::onPlayerJoinedInRoundRecord(ServerPlayer& player)
{
    onPlayerJoinedLate(player);
}

void BaseGameModeServer::onPlayerJoinedInPostGame(ServerPlayer& player)
{
    onPlayerJoinedLate(player);
}

void BaseGameModeServer::onPlayerJoinedLate(ServerPlayer& player)
{
    // Must come before canPlayAnotherRound(): it puts the newcomer on the waiting list, and
    // waiting players are not counted there. With one player from the round and one newcomer the
    // count is 1, so he is told that it was the last round.
    onPlayerJoinedInGame(player);
    if (isSinglePlayerGame())
        return;
    sendSpectateState(player, getGameModeTime(),
        canPlayAnotherRound() ? SpectateState::RoundMissedMoreRounds : SpectateState::RoundMissedLastRound);
}

bool BaseGameModeServer::isWaiting(std::uint8_t id) const
{
    return std::find(m_waitingPlayers.begin(), m_waitingPlayers.end(), id) != m_waitingPlayers.end();
}

void BaseGameModeServer::onPlayerReadyChanged(ServerPlayer& player)
{
    log(LogLevel::Trace, "BaseGameModeServer::onPlayerReadyChanged() - player: ", player.getName(),
        ", ready: ", player.isReady());
    if (!player.isReady())
        return;
    // The flags must equal the lobby flag exactly, so a player who already has a round flag does
    // not enter twice. Being ready takes a waiting player into the running round; anyone else in
    // the lobby state is only told that the match is playing.
    if (player.getStateFlags() == PLAYER_STATE_IN_LOBBY && isRoundRunning()) {
        if (isWaiting(player.getId())) {
            std::erase(m_waitingPlayers, player.getId());
            enterRunningRound(player);
        }
        if (m_phase != MatchPhase::Lobby)
            sendSpectateState(player, 0.0f, SpectateState::Playing);
    }
    if (getStats())
        getStats()->onPlayerReady(player);
}

// Lets one player into a round that the others already play. He gets the round's current seed,
// then a countdown of his own; the round countdown is not touched. The start message goes out
// before startPlayerRoundCountdown() sends the countdown message.
void BaseGameModeServer::enterRunningRound(ServerPlayer& player)
{
    player.setStateFlags(PLAYER_STATE_JOINING_ROUND);
    m_server->sendToPlayer(player, roundStartedMessage(RoundEntry::Alone), GameServer::SEND_MODE);
    startPlayerRoundCountdown(player);
}

// ---- leaving ----

void BaseGameModeServer::onPlayerLeft(const std::shared_ptr<SessionPlayer>& player, std::int32_t)
{
    if (!player || m_server == nullptr)
        return;
    // A client can leave while still connecting, so the queue is cleared of him whether or not he
    // ever became a player.
    m_joinQueue->forget(player);
    if (ServerPlayer* const gamePlayer = m_server->getPlayerByConnection(player.get()))
        removePlayer(*gamePlayer);
}

// Undoes what joining set up: a bot's name goes back to the pool of its difficulty, and the stats
// and the waiting list drop the player. If his leaving decides the round, that is only marked, and
// update() runs onRoundEnded(). The host's lobby state also waits for the next update().
void BaseGameModeServer::removePlayer(ServerPlayer& player)
{
    if (player.isBot())
        if (const auto* bot = dynamic_cast<const BotServerPlayer*>(&player))
            m_botNames->giveBack(bot->getDifficulty(), bot->getName());
    if (getStats())
        getStats()->removePlayer(player);
    std::erase(m_waitingPlayers, player.getId());
    if (isRoundRunning() && isRoundOver())
        setRoundOverPending();
    m_lobbyUpdatePending = true;
}

// ---- bots and chat ----

void BaseGameModeServer::addBots(std::int32_t count, std::int32_t difficulty)
{
    if (difficulty < 0 || difficulty >= BotNamePool::DIFFICULTIES || m_server == nullptr)
        return;
    const std::int32_t maxPlayers = m_server->getMaxNumPlayers();
    // Players still connecting hold their place: a bot never takes it.
    const auto occupied = static_cast<std::int32_t>(m_server->getNumPlayers() + m_joinQueue->size());
    // Limits the request to the free places. With room for 8, 5 players in the match and 1
    // connecting, a request for 4 adds 2; a full match makes n zero or less and the loop does not
    // run.
    const std::int32_t n = std::min(count, maxPlayers - occupied);
    for (std::int32_t i = 0; i < n; ++i) {
        // Searched anew for each bot, because the one added before it now holds a slot.
        const std::int32_t slot = findFreeGlobeSlot(maxPlayers);
        if (slot < 0)
            return;
        auto bot = std::make_shared<BotServerPlayer>(*m_server, *m_gameRules, getBotConfig(difficulty),
            m_botNames->take(difficulty), slot, difficulty, BotServerPlayer::Role::Ordinary);
        // Bots show the city of their difficulty: easy, medium, hard.
        bot->setCity(toWire(CityId::EasyBot) + difficulty);
        bot->setStateFlags(0);
        onPlayerJoined(bot);
        // Ready comes after the join, because onPlayerReadyChanged() goes by the state flags and
        // the waiting list, and both are set by the join.
        bot->setReady(true);
    }
}

void BaseGameModeServer::onAddBotInGame(const AddBotInGamePayload& request)
{
    // A tutorial match takes no extra bots, not even from the host.
    if (getGameModeType() == GameModeType::Tutorial)
        return;
    addBots(1, request.difficulty);
}

void BaseGameModeServer::onChatMessage(ServerPlayer& sender, const ChatMessageRequestPayload& request)
{
    // Relayed as everyone's chat will show it: one row that starts no other, at most the field's length.
    const std::wstring text = cleanChatLine(request.text);
    // A line that is empty after the cleaning is dropped before takeRelay() is asked.
    if (text.empty() || !m_server->takeRelay(sender, Relay::Chat, "BaseGameModeServer::onChatMessage()"))
        return;
    m_server->send(makeMessage(ChatMessagePayload{.sender = sender.getId(), .text = text}), GameServer::SEND_MODE);
}

// ---- spectate states and session values ----

NetworkMessage BaseGameModeServer::spectateStateMessage(float time, SpectateState state) const
{
    // The player limit travels in one byte, so it has to stay within 255.
    return makeMessage(SpectateStateUpdatePayload{.gameModeType = toWire(getGameModeType()),
        .modifiers = m_modifiers,
        .time = time,
        .limit = static_cast<std::uint8_t>(m_server->getMaxNumPlayers()),
        .state = static_cast<std::int8_t>(state)});
}

void BaseGameModeServer::sendSpectateState(const ServerPlayer& player, float time, SpectateState state)
{
    m_server->sendToPlayer(player, spectateStateMessage(time, state), GameServer::SEND_MODE);
}

void BaseGameModeServer::broadcastSpectateState(float time, SpectateState state, GameServer::Delivery delivery)
{
    m_server->send(spectateStateMessage(time, state), GameServer::SEND_MODE, delivery);
}

void BaseGameModeServer::sendLobbyStateToHost()
{
    // Only a multiplayer lobby has a state to report. The host sees it as full as soon as the
    // player count reaches the maximum, for instance 8 of 8.
    if (isSinglePlayerGame() || m_phase != MatchPhase::Lobby || m_server == nullptr)
        return;
    const ServerPlayer* const hostPlayer = m_server->getHostPlayer();
    if (hostPlayer == nullptr)
        return;
    const bool full = static_cast<std::int32_t>(m_server->getNumPlayers()) >= m_server->getMaxNumPlayers();
    sendSpectateState(*hostPlayer, getGameModeTime(), full ? SpectateState::LobbyFull : SpectateState::Lobby);
}

// Goes by m_phase and the players' flags, so callers set both first. In the lobby and during a
// round it sends nothing; the post game is reported only in multiplayer.
void BaseGameModeServer::sendSpectateStates()
{
    const bool roundRecord = m_phase == MatchPhase::RoundRecord;
    const bool postGame = m_phase == MatchPhase::PostGame && !isSinglePlayerGame();
    if (!roundRecord && !postGame)
        return;
    const float time = getGameModeTime();
    const bool another = canPlayAnotherRound();
    for (ServerPlayer* player : players()) {
        if (m_hostRestarted) {
            // The host asked for the restart himself, so only the others are told.
            if (player != m_server->getHostPlayer())
                sendSpectateState(*player, time, SpectateState::HostRestarted);
        } else if (roundRecord) {
            // Players with the round record flag took part in the round. Those without it missed
            // it and are told whether another one follows.
            if ((player->getStateFlags() & PLAYER_STATE_ROUND_RECORD) == 0)
                sendSpectateState(*player, time,
                    another ? SpectateState::RoundMissedMoreRounds : SpectateState::RoundMissedLastRound);
        } else {
            sendSpectateState(
                *player, time, another ? SpectateState::PostGameMoreRounds : SpectateState::PostGameLastRound);
        }
    }
}

void BaseGameModeServer::writeSessionValues(std::map<std::string, std::string>& values)
{
    values["modifiers"] = std::to_string(m_modifiers);
    values["gameMode"] = std::to_string(toWire(getGameModeType()));
    values["isSinglePlayerGame"] = flagValue(isSinglePlayerGame());
    // The server's values exist only once registerHandlers() has run; the others can be written
    // before that.
    if (m_server != nullptr) {
        values["acceptingJoinRequests"] = flagValue(m_server->getSession()->isAcceptingPlayers());
        values["playerName"] = tamsic::util::wideToUtf8(m_server->getServerName());
    }
    // Runs last, so a mode can replace a common value by writing the same key.
    writeGameModeSessionValues(values);
}

// ---- the round cycle ----

void BaseGameModeServer::startGame()
{
    GameMode::startGame();
    // Has to precede onRoundStarted(), which counts the first round and makes this 1.
    m_roundsPlayed = 0;
    broadcastSpectateState(0.0f, SpectateState::Playing, GameServer::Delivery::EachPlayer);
    for (ServerPlayer* player : players())
        player->setStateFlags(PLAYER_STATE_JOINING_ROUND);
    if (getStats())
        getStats()->startGame(m_numRounds);
    onRoundStarted();
}

void BaseGameModeServer::endGame()
{
    // The post game of a finished game comes here a second time; the game ends once.
    if (!isGameStarted())
        return;
    GameMode::endGame();
    m_server->send(NetworkMessage(msg::Game_GameEnded), GameServer::SEND_MODE);
    if (getStats())
        getStats()->endGame();
}

void BaseGameModeServer::onRoundStarted()
{
    GameMode::onRoundStarted();
    if (getStats())
        getStats()->startRound();
    // Counted at the start of the round, not at its end: in a match of 3 rounds it is already 3
    // while the last one runs, so canPlayAnotherRound() then says no.
    ++m_roundsPlayed;
    // Drawn before resetPlayers() and the start message, since both read it: the boards on the
    // server and the clients' message then carry the same seed.
    setBoardSeed(m_seeds.draw(m_rules.board));
    resetPlayers();
    for (ServerPlayer* player : players()) {
        if (player->isBot())
            player->resetState();
        player->setReady(true);
        sendSpectateState(*player, 0.0f, SpectateState::Playing);
        player->setStateFlags(PLAYER_STATE_JOINING_ROUND);
    }
    m_server->send(roundStartedMessage(RoundEntry::Everyone), GameServer::SEND_MODE);
    startRoundCountdown();
    m_postRound->reset();
    // Everyone in the match has just been given a countdown for this round, so nobody waits any
    // more. A leftover entry would keep its player out of the count in canPlayAnotherRound().
    m_waitingPlayers.clear();
}

NetworkMessage BaseGameModeServer::roundStartedMessage(RoundEntry entry) const
{
    // Alone marks the entry of a single player into a round already running; Everyone marks the
    // start of a round.
    return makeMessage(GameRoundStartedPayload{
        .seed = static_cast<std::int32_t>(getBoardSeed()), .joiningRunningRound = entry == RoundEntry::Alone});
}

void BaseGameModeServer::resetPlayers()
{
    for (ServerPlayer* player : players())
        resetPlayer(*player, {.resources = m_rules.startResources,
                                 .health = m_rules.startHealth,
                                 .shield = m_rules.startShield,
                                 .stateFlags = PLAYER_STATE_JOINING_ROUND});
}

// Puts a player back to the given start values and locks his board; onPlayerRoundCountdownEnded()
// unlocks it. The resources are read in the fixed order Attack, Boost, Defense, Disrupt, so the
// rules' list must keep that order. A player without a board is reset all the same, only the seed
// is skipped.
void BaseGameModeServer::resetPlayer(ServerPlayer& player, const PlayerStart& start)
{
    player.setResource(ResourceKind::Attack, start.resources[0]);
    player.setResource(ResourceKind::Boost, start.resources[1]);
    player.setResource(ResourceKind::Defense, start.resources[2]);
    player.setResource(ResourceKind::Disrupt, start.resources[3]);
    player.setInDPC(false);
    player.setBoardLock(true, 1);
    player.setHealth(start.health);
    player.setShield(start.shield);
    if (Board* const board = player.getBoard())
        board->setSeed(getBoardSeed());
    // Whole seconds; a duration beyond an int's range is held at its edge rather than converted undefined.
    player.resetForRound(tamsic::util::truncateToInt32(m_rules.board.starElementDuration), start.stateFlags);
}

// Starts two kinds of countdown: one for the round, which holds back the test for its end in
// update(), and one for each player, which unlocks his board.
void BaseGameModeServer::startRoundCountdown()
{
    GameMode::startRoundCountdown();
    m_roundCountdown.reset(m_timing.roundCountdown);
    m_roundCountdown.start();
    for (ServerPlayer* player : players())
        startPlayerRoundCountdown(*player);
    m_phase = MatchPhase::InGame;
    sendSpectateStates();
}

void BaseGameModeServer::onRoundCountdownFinished()
{
    GameMode::onRoundCountdownFinished();
}

void BaseGameModeServer::startPlayerRoundCountdown(ServerPlayer& player)
{
    m_playerCountdowns.start(player.getId(), m_timing.playerCountdown);
    if (m_startShieldEnabled)
        m_startShieldDelays.start(
            player.getId(), tamsic::util::randomFloat(START_SHIELD_DELAY_MIN, START_SHIELD_DELAY_MAX));
    // Only the joining bit is removed and two are added; the rest stay, among them the late joiner
    // bit that onPlayerRoundCountdownEnded() reads. The in round bit makes the player count in
    // isRoundOver() and gives him a record in onRoundEnded().
    player.setStateFlags(
        (player.getStateFlags() & ~PLAYER_STATE_JOINING_ROUND) | PLAYER_STATE_ROUND_COUNTDOWN | PLAYER_STATE_IN_ROUND);
    m_server->sendToPlayer(player, NetworkMessage(msg::Game_GameRoundCountDownStarted), GameServer::SEND_MODE);
}

void BaseGameModeServer::onPlayerRoundCountdownEnded(ServerPlayer& player)
{
    log(LogLevel::Trace, "BaseGameModeServer::onPlayerRoundCountdownEnded() - player: ", player.getName(),
        " DEFAULT_ACTIVE_PLAYER_STATE_FLAGS");
    const std::int32_t flags = player.getStateFlags();
    // Late joiners get their own set of active flags. Either set is added to the bits the player
    // already has, with only the countdown bit taken away.
    const std::int32_t active = (flags & PLAYER_STATE_LATE_JOINER) != 0 ? LATE_JOINER_ACTIVE_PLAYER_STATE_FLAGS
                                                                          : DEFAULT_ACTIVE_PLAYER_STATE_FLAGS;
    player.setStateFlags((flags & ~PLAYER_STATE_ROUND_COUNTDOWN) | active);
    player.setBoardLock(false, 0);
}

void BaseGameModeServer::update(float dt)
{
    // Each pending flag is cleared before its work is done, so a request made during that work is
    // kept for the next update() and not lost.
    if (m_lobbyUpdatePending) {
        m_lobbyUpdatePending = false;
        sendLobbyStateToHost();
    }
    if (m_restartPending) {
        m_restartPending = false;
        restartGame();
    }
    if (m_nextRoundPending) {
        m_nextRoundPending = false;
        onRoundStarted();
    }
    // Runs before the test for a started game: onRoundEnded() ends the game after the last round,
    // and its round record and post game still have to run their course.
    m_postRound->update(*m_server, dt);
    if (!isGameStarted())
        return;

    // While the round countdown runs, the end of the round is not tested. Afterwards a marked end
    // is carried out at once, and otherwise isRoundOver() is asked until the round is ending or
    // over.
    if (m_roundCountdown.isRunning()) {
        m_roundCountdown.update(dt);
        if (m_roundCountdown.isFinished()) {
            m_roundCountdown.stop();
            onRoundCountdownFinished();
        }
    } else if (isRoundOverPending() || (!isRoundEndingOrEnded() && isRoundOver())) {
        onRoundEnded();
    }
    updateStartShield(dt);
    updatePlayerCountdowns(dt);
    GameMode::update(dt);
}

void BaseGameModeServer::updateStartShield(float dt)
{
    if (!m_startShieldEnabled)
        return;
    // A player may have left while his delay ran, so an id without a player is passed over.
    for (const std::uint8_t id : m_startShieldDelays.update(dt))
        if (ServerPlayer* const player = m_server->getPlayer(id)) {
            // The maximum is set before the shield itself, so the start shield is given under the
            // new limit.
            player->setMaxShield(MAX_SHIELD_AFTER_START);
            player->setShield(m_rules.startShield);
        }
    // Once no delay is left, the following updates skip this work.
    m_startShieldEnabled = !m_startShieldDelays.empty();
}

void BaseGameModeServer::updatePlayerCountdowns(float dt)
{
    // These countdowns end one by one, so a late joiner's board is unlocked on his own time and
    // not with the others.
    for (const std::uint8_t id : m_playerCountdowns.update(dt))
        if (ServerPlayer* const player = m_server->getPlayer(id))
            onPlayerRoundCountdownEnded(*player);
}

bool BaseGameModeServer::isRoundOver()
{
    // A restart by the host ends the round however many players are alive.
    if (m_hostRestarted) {
        log(LogLevel::Debug, "BaseGameModeServer::isRoundOver() - Ending game, host has restarted the game!");
        return true;
    }
    const auto players = this->players();
    // Only living players with the in round flag count. With 4 players, 2 of them dead and 1
    // waiting to join, 1 is left and the round is over.
    const auto alive = std::count_if(players.begin(), players.end(), [](const ServerPlayer* player) {
        return !player->isDead() && (player->getStateFlags() & PLAYER_STATE_IN_ROUND) != 0;
    });
    // The last players may die in the same step: none alive ends the round as well as one.
    if (alive > 1)
        return false;
    log(LogLevel::Debug, alive == 1 ? "BaseGameModeServer::isRoundOver() - Ending round, only one player alive!"
                              : "BaseGameModeServer::isRoundOver() - Ending round, no player alive!");
    return true;
}

void BaseGameModeServer::onPlayerKilled(ServerPlayer& player)
{
    player.setResource(ResourceKind::Attack, 0);
    player.setResource(ResourceKind::Boost, 0);
    player.setResource(ResourceKind::Defense, 0);
    player.setResource(ResourceKind::Disrupt, 0);
    player.setBoardLock(true, 1);
    // Only the active board bit goes. The in round bit stays, so a killed player still gets his
    // round record when the round ends.
    player.setStateFlags(player.getStateFlags() & ~PLAYER_STATE_BOARD_ACTIVE);
    // The end is marked here and carried out by update(), so the round is not torn down in the
    // middle of the kill.
    if (m_killsEndRounds && isRoundRunning() && isRoundOver())
        setRoundOverPending();
}

// Closes the round in a fixed order: records for those who played, the stats' result to the
// clients, the change of flags, then the new phase and its spectate states. The game ends here too
// when no further round can follow.
void BaseGameModeServer::onRoundEnded()
{
    GameMode::onRoundEnded();
    m_startShieldDelays.clear();
    m_waitingPlayers.clear();
    m_killsEndRounds = true;

    for (ServerPlayer* player : players()) {
        // Players who only wait for the next round have no record to show.
        if ((player->getStateFlags() & PLAYER_STATE_IN_ROUND) == 0)
            continue;
        player->clearStarTimers();
        player->setBoardLock(true, 1);
        m_postRound->beginRecord(*m_server, *player);
    }

    if (getStats()) {
        // The stats close the round before the message is built from them.
        getStats()->endRound();
        m_server->send(getStats()->roundEndedMessage(), GameServer::SEND_MODE);
    } else {
        m_server->send(NetworkMessage(msg::Game_GameRoundEnded), GameServer::SEND_MODE);
    }

    // A second pass, because the first one still needs the in round bit. It must come before
    // sendSpectateStates(), which takes anyone without the round record bit for a player who
    // missed the round.
    for (ServerPlayer* player : players())
        if ((player->getStateFlags() & PLAYER_STATE_IN_ROUND) != 0)
            player->setStateFlags((player->getStateFlags() & ~PLAYER_STATE_IN_ROUND) | PLAYER_STATE_ROUND_RECORD);

    m_phase = MatchPhase::RoundRecord;
    sendSpectateStates();
    // The last planned round ends the game, and so does a round that leaves a single player in the
    // match.
    if (m_roundsPlayed >= m_numRounds || m_server->getNumPlayers() == 1)
        endGame();
}

void BaseGameModeServer::onPostGameOpened()
{
    // Set first, as sendSpectateStates() chooses the states by the phase.
    m_phase = MatchPhase::PostGame;
    sendSpectateStates();
}

// The next round or the restart is only marked. Both reset the PostRound, whose hook this is;
// leaving them to the next update() keeps that reset out of the hook.
void BaseGameModeServer::onPostGameEnded()
{
    if (canPlayAnotherRound()) {
        m_nextRoundPending = true;
        return;
    }
    // Does nothing if onRoundEnded() has already ended the game. It matters when rounds were left
    // but too few players to play them.
    endGame();
    m_restartPending = true;
}

bool BaseGameModeServer::canPlayAnotherRound() const
{
    if (m_hostRestarted || m_roundsPlayed >= m_numRounds || m_server == nullptr)
        return false;
    const auto players = this->players();
    // Waiting players are left out. After round 1 of 3 with three players, two of them waiting,
    // the count is 1 and no further round follows.
    const auto playing = std::count_if(
        players.begin(), players.end(), [this](const ServerPlayer* player) { return !isWaiting(player->getId()); });
    return playing > 1;
}

// Takes the match back to the lobby with everyone reset. It starts no round itself.
void BaseGameModeServer::restartGame()
{
    m_phase = MatchPhase::Lobby;
    sendSpectateStates();
    broadcastSpectateState(getGameModeTime(), isSinglePlayerGame() ? SpectateState::LobbyFull : SpectateState::Lobby,
        GameServer::Delivery::EachPlayer);
    for (ServerPlayer* player : players()) {
        resetPlayer(*player,
            {.resources = m_rules.startResources, .health = m_rules.startHealth, .stateFlags = PLAYER_STATE_IN_LOBBY});
        // Bots are ready again at once, while each human has to report ready anew before
        // canStart() can accept the host.
        player->setReady(player->isBot());
    }
    m_server->send(NetworkMessage(msg::Game_GameRestarted), GameServer::SEND_MODE);
    // Left set, this would make isRoundOver() end the next round at once and
    // onGameRestartRequest() drop every later request.
    m_hostRestarted = false;
    m_postRound->reset();
}

// ---- the host's requests ----

void BaseGameModeServer::onGameRoundStartRequest()
{
    if (!isSinglePlayerGame()) {
        log(LogLevel::Error,
            "BaseGameModeServer::onGameRoundStartRequest() - invalid request, game is not a single player game.");
        return;
    }
    // In a running game the request asks for the next round, which is granted only between rounds,
    // with rounds left and a ready host. With no game running, or after a restart by the host, it
    // takes the match back to the lobby instead.
    if (!m_hostRestarted && isGameStarted()) {
        if (!isRoundRunning() && m_roundsPlayed < m_numRounds && canStart()) {
            m_nextRoundPending = true;
            log(LogLevel::Trace, "BaseGameModeServer::onGameRoundStartRequest() - Starting next round");
        } else {
            log(LogLevel::Warning, "BaseGameModeServer::onGameRoundStartRequest() - request while a round runs dropped");
        }
        return;
    }
    m_restartPending = true;
    log(LogLevel::Trace, "BaseGameModeServer::onGameRoundStartRequest() - Restarting match");
}

void BaseGameModeServer::onGameRestartRequest()
{
    if (!isGameStarted()) {
        log(LogLevel::Error, "BaseGameModeServer::onGameRestartRequest() - invalid request, game has not started yet.");
        return;
    }
    if (m_hostRestarted) {
        log(LogLevel::Warning, "BaseGameModeServer::onGameRestartRequest() - repeated request dropped");
        return;
    }
    // Every player ends his countdown now; a finished one must not end it again.
    m_playerCountdowns.clear();
    for (ServerPlayer* player : players())
        onPlayerRoundCountdownEnded(*player);
    // Starts the way back to the lobby: isRoundOver() now returns true, so update() ends the
    // round, canPlayAnotherRound() refuses another, and the end of the post game marks the
    // restart. restartGame() clears the flag, and until then further requests are dropped.
    m_hostRestarted = true;
}

// ---- helpers ----

std::vector<ServerPlayer*> BaseGameModeServer::players() const
{
    // Before registerHandlers() the list is empty, so loops over it do nothing. It is returned by
    // value, which gives each caller a list of its own.
    return m_server != nullptr ? m_server->getPlayers() : std::vector<ServerPlayer*>{};
}

} // namespace qv
