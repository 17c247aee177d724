/*
 * Leads one human through a scripted lesson against one bot, then lets the two play freely. The
 * human's client reports its step, which sets board, abilities and resources; hits, resource
 * gains, star combos and abilities starting or ending then make the server send the message to go
 * on. The step number changes only with such a report, so the handlers compare against it. Step
 * 12, or the play mode given at construction, switches to free play, where first uses of abilities
 * are announced instead. Players and abilities are remembered by id and looked up again when
 * needed, as they may be gone.
 */
#include "game/host/modes/TutorialGameModeServer.h"

#include "engine/core/Log.h"
#include "engine/network/NetworkMessage.h"
#include "engine/session/Session.h"
#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/abilities/StarGeneratorAbility.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/CityId.h"
#include "game/shared/ClientRequest.h"
#include "game/shared/DefaultGameModeStats.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/ContinueTutorialPayload.h"
#include "game/shared/GameMessages.h"
#include "game/shared/PauseTutorialPayload.h"
#include "game/shared/RecordStream.h"
#include "game/shared/TutorialStateUpdateRequestPayload.h"
#include "game/board/Board.h"

#include <algorithm>

namespace qv {

using tamsic::network::NetworkMessage;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// Both the health at the start and the value onPlayerDamaged() restores once a player is nearly
// beaten.
constexpr std::int32_t TUTORIAL_HEALTH = 100;
// Serves twice: as the amount a step hands out, and as the amount of each kind the human must
// collect in step 3.
constexpr std::int32_t STEP_RESOURCES = 2000;

// What a step allows: the board unlocked, abilities allowed.
struct StepRules {
    bool boardUnlocked = false;
    bool abilities = false;
};

// Steps not listed, such as 5, 12 or an unknown number, get neither board nor abilities, so a new
// step that needs the player to act must be added here.
StepRules stepRules(std::int32_t state)
{
    switch (state) {
    case 2:
    case 3:
    case 9:
    case 10: return {true, false};
    case 4:
    case 6:
    case 7:
    case 8: return {false, true};
    case 13:
    case 15:
    case 16: return {true, true};
    default: return {false, false};
    }
}

} // namespace

// A round count below one is raised to one, so 0 or -3 gives a single round. Star rain and sudden
// death are switched off because both would change the board or the health outside the lesson's
// steps.
TutorialGameModeServer::TutorialGameModeServer(
    const tamsic::util::ConfigFile& gameRules, std::int32_t numRounds, Play play)
    : DefaultGameModeServer(gameRules, {.rounds = std::max(numRounds, 1), .singlePlayerGame = true}),
      m_freePlay(play == Play::Free)
{
    setStartHealth(TUTORIAL_HEALTH);
    setStarRainEnabled(false);
    disableSuddenDeath();
}

TutorialGameModeServer::~TutorialGameModeServer()
{
    // These connections call into this object from the player's signals, so they are dropped while
    // the members still exist.
    m_tutorialConnections.clear();
}

void TutorialGameModeServer::createStats()
{
    setStats(std::make_shared<DefaultGameModeStats>(*getServer(), getServer()->damaged));
}

void TutorialGameModeServer::registerHandlers(GameServer& server)
{
    DefaultGameModeServer::registerHandlers(server);
    // The right admits every player; the handlers themselves compare the sender with the human's
    // id.
    server.addRequestHandler<TutorialStateUpdateRequestPayload>(RequestRight::AnyPlayer,
        "TutorialGameModeServer::onTutorialStateUpdate()",
        [this](const ServerPlayer& sender, const TutorialStateUpdateRequestPayload& report) {
            onTutorialStateUpdate(sender, report);
        });
    server.addRequestHandler(msg::Tutorial_ContinueTutorial, RequestRight::AnyPlayer,
        "TutorialGameModeServer::onTutorialContinue()",
        [this](const ServerPlayer& sender, const NetworkMessage&) { onTutorialContinue(sender); });
    m_connections.push_back(server.pausedChanged.connect(this, &TutorialGameModeServer::onPausedChanged));
}

ServerPlayer* TutorialGameModeServer::human() const
{
    // Null before the human has joined and when the server no longer finds his id, so callers
    // check the result.
    return m_humanId != NO_PLAYER ? getServer()->getPlayer(m_humanId) : nullptr;
}

BotServerPlayer* TutorialGameModeServer::bot() const
{
    // Null also when the id belongs to a player of another class. Callers rely on this when no bot
    // could be added.
    return m_botId != NO_PLAYER ? dynamic_cast<BotServerPlayer*>(getServer()->getPlayer(m_botId)) : nullptr;
}

// ---- the players ----

// The tutorial's bot waits in the lobby with its human: the game can start with its one human.
bool TutorialGameModeServer::canStart()
{
    const std::size_t players = getServer()->getNumPlayers();
    log(LogLevel::Trace, "TutorialGameModeServer::canStart() - players: ", players);
    std::size_t humans = 0;
    for (std::size_t i = 0; i < players; ++i)
        if (!getServer()->getPlayerAt(i)->isBot())
            ++humans;
    // Bots are not counted, and two humans prevent the start just as none does.
    return humans == 1;
}

void TutorialGameModeServer::onPlayerJoined(const std::shared_ptr<ServerPlayer>& player)
{
    DefaultGameModeServer::onPlayerJoined(player);
    // Takes the first human the server really holds: if the base call did not let him in, the
    // lookup by id does not give back this object. The bot's own join comes through here too and
    // ends at this test.
    if (m_humanId != NO_PLAYER || player->isBot() || getServer()->getPlayer(player->getId()) != player.get())
        return;
    // Must be set before addTutorialBot() below, which makes this id the bot's target and
    // re-enters this method.
    m_humanId = player->getId();
    m_tutorialConnections.push_back(
        player->combosExploded.connect(this, &TutorialGameModeServer::onTutorialSignal));
    m_tutorialConnections.push_back(
        player->resourceChanged.connect(this, &TutorialGameModeServer::onHumanResourceChanged));
    player->setRoundRecordsDisabled(true);
    // Lasts through the scripted part; resetTutorialBot() takes it back for free play.
    if (Board* const board = player->getBoard())
        board->setStarsPermanent(true);
    player->setImmortal(1);
    getServer()->getSession()->setAcceptingPlayers(false);
    // The bot joins the lobby with him, as a solo brawl's bots do: the lobby lists who will play.
    if (!areBotsAdded()) {
        // Set before the attempt, so a failure to find a globe slot is not tried again.
        setBotsAdded();
        addTutorialBot();
    }
}

void TutorialGameModeServer::onPlayerReadyChanged(ServerPlayer& player)
{
    DefaultGameModeServer::onPlayerReadyChanged(player);
    // The human's readiness alone starts the game; the bot's does not. The last test avoids a
    // second start if the game is already going after the base call.
    if (player.getId() == m_humanId && player.isReady() && !isGameStarted())
        startGame();
}

void TutorialGameModeServer::onPlayerRoundCountdownEnded(ServerPlayer& player)
{
    DefaultGameModeServer::onPlayerRoundCountdownEnded(player);
    if (m_freePlay)
        return;
    // Comes after the base call, so the flag ends up cleared whatever that call did to it. From
    // then on the steps grant it through enterTutorialState().
    if (ServerPlayer* const human = this->human())
        human->setStateFlags(human->getStateFlags() & ~PLAYER_STATE_MAY_USE_ABILITIES);
}

std::shared_ptr<BotServerPlayer> TutorialGameModeServer::createTutorialBot(std::wstring name, std::int32_t globeSlot)
{
    // The same number picks the bot's configuration and is passed to the bot: 1 for free play, 0
    // for the script.
    const std::int32_t difficulty = m_freePlay ? 1 : 0;
    return std::make_shared<BotServerPlayer>(
        *getServer(), getGameRules(), getBotConfig(difficulty), std::move(name), globeSlot, difficulty,
        BotServerPlayer::Role::Tutorial);
}

void TutorialGameModeServer::addTutorialBot()
{
    log(LogLevel::Trace, "TutorialGameModeServer::addTutorialBot()");
    const std::int32_t slot = findFreeGlobeSlot(getServer()->getMaxNumPlayers());
    // Without a slot m_botId stays NO_PLAYER and bot() gives null, so the later steps simply skip
    // the bot.
    if (slot < 0) {
        log(LogLevel::Warning, "TutorialGameModeServer::addTutorialBot() - no globe slot left for the tutorial bot");
        return;
    }
    const auto added = createTutorialBot(m_freePlay ? FREE_PLAY_BOT_NAME : SCRIPTED_BOT_NAME, slot);
    added->setTargetPlayer(m_humanId);
    // In the script the bot holds its fire, and its missiles come from m_fireTimer instead.
    added->setFiringEnabled(m_freePlay);
    added->setCity(toWire(CityId::TutorialBot));
    added->setImmortal(1);
    added->setStateFlags(0);
    // The bot is fully set up before it joins, and its id is read afterwards. It has to be ready
    // as well, but that does not start the game.
    onPlayerJoined(added);
    added->setReady(true);
    m_botId = added->getId();
}

// ---- the round ----

void TutorialGameModeServer::update(float dt)
{
    // The script's timers stand still outside a live round and stop for good once free play
    // begins.
    if (isRoundRunning() && isRoundLive() && !m_freePlay)
        updateTutorialTimers(dt);
    DefaultGameModeServer::update(dt);
}

void TutorialGameModeServer::updateTutorialTimers(float dt)
{
    // Once fired, the bot's missile is stopped where the player has watched it fly to; a missile
    // that never flew, or is gone, leaves nothing to watch, and the lesson goes on.
    if (m_watchingBotMissile && !m_fireTimer.isRunning()) {
        const auto missile = std::dynamic_pointer_cast<BaseMissileAbility>(findActiveAbility(m_botMissile));
        const bool flying = missile != nullptr && missile->getNumMissiles() > 0;
        // The path of the first missile in the map stands for them all. A missing missile is
        // caught by the first test, before it would be dereferenced.
        if (!flying || missile->getPathFlown(missile->getMissiles().begin()->first) >= MISSILE_STOP_PATH) {
            m_watchingBotMissile = false;
            // The missile hangs in the air until the human starts a defense in step 6.
            if (missile)
                missile->setMissilesPaused(true);
            continueTutorial(Continuation::Next);
        }
    }
    if (m_fireTimer.isRunning()) {
        m_fireTimer.update(dt);
        if (m_fireTimer.isFinished()) {
            // Stopping makes isRunning() false, which is what the watch above waits for, and keeps
            // the bot to one shot per start of the timer.
            m_fireTimer.stop();
            if (BotServerPlayer* const bot = this->bot())
                bot->fireMissile();
        }
    }
}

// Searches the abilities active now. The returned pointer shares ownership, so the ability stays
// valid for the caller even if the system drops it meanwhile.
std::shared_ptr<ResourceAbility> TutorialGameModeServer::findActiveAbility(std::int32_t instanceId) const
{
    if (instanceId == NO_ABILITY || getAbilitySystem() == nullptr)
        return nullptr;
    ResourceAbility::AbilityList active;
    getAbilitySystem()->getActiveAbilities(active);
    const auto found = std::find_if(active.begin(), active.end(),
        [instanceId](const auto& ability) { return ability->m_instanceId == instanceId; });
    return found != active.end() ? *found : nullptr;
}

// ---- the steps ----

void TutorialGameModeServer::onTutorialStateUpdate(const ServerPlayer& sender, const TutorialStateUpdateRequestPayload& report)
{
    // Only the human's client leads the tutorial.
    if (sender.getId() != m_humanId) {
        log(LogLevel::Warning, "TutorialGameModeServer::onTutorialStateUpdate() - report not from the tutorial's player dropped: ",
            sender.getName());
        return;
    }
    // The step is taken as reported, without comparing it to the previous one; reporting a step
    // again repeats its entry actions, such as refilling resources.
    m_tutorialState = report.step;
    enterTutorialState();
}

void TutorialGameModeServer::onTutorialContinue(const ServerPlayer& sender)
{
    if (sender.getId() != m_humanId) {
        log(LogLevel::Warning, "TutorialGameModeServer::onTutorialContinue() - request not from the tutorial's player dropped: ",
            sender.getName());
        return;
    }
    // Lifts the pause and unlocks the board, but leaves the step as it is.
    setTutorialPaused(false);
}

void TutorialGameModeServer::enterTutorialState()
{
    ServerPlayer* const human = this->human();
    // The step's actions come before its rules, because setTutorialPaused() also sets the board
    // lock: step 6 lifts the pause and so unlocks the board, and the rules then lock it again.
    switch (m_tutorialState) {
    case 4: setHumanResources(STEP_RESOURCES, 0, 0, 0); break;
    case 5:
        m_fireTimer.start();
        m_watchingBotMissile = true;
        break;
    case 6:
        setTutorialPaused(false);
        setHumanResources(0, 0, STEP_RESOURCES, 0);
        break;
    // Fires as step 5 does but without the watch, so this missile is not stopped: it either hits
    // the human or meets his defense, and each outcome continues the tutorial in its own way.
    case 7: m_fireTimer.start(); break;
    case 8: setHumanResources(0, STEP_RESOURCES, 0, 0); break;
    // The turn from script to free play; the pause holds until the human's client asks to
    // continue.
    case 12:
        setTutorialPaused(true);
        setHumanResources(0, 0, 0, 0);
        resetTutorialBot();
        break;
    default: break;
    }
    if (human == nullptr)
        return;
    const StepRules rules = stepRules(m_tutorialState);
    human->setBoardLock(!rules.boardUnlocked, rules.boardUnlocked ? 0 : 1);
    // Only this one bit is changed; the player's other state flags are carried over.
    const std::int32_t flags = human->getStateFlags() & ~PLAYER_STATE_MAY_USE_ABILITIES;
    human->setStateFlags(rules.abilities ? flags | PLAYER_STATE_MAY_USE_ABILITIES : flags);
}

// Board and abilities stay locked until the next report applies its rules. The step does not
// change here, so the same event could continue it twice; steps 2, 3 and 10 therefore keep a flag
// that they are done.
void TutorialGameModeServer::continueTutorial(Continuation continuation)
{
    if (ServerPlayer* const human = this->human()) {
        human->setBoardLock(true, 1);
        human->setStateFlags(human->getStateFlags() & ~PLAYER_STATE_MAY_USE_ABILITIES);
    }
    getServer()->send(
        makeMessage(ContinueTutorialPayload{.botHit = continuation == Continuation::BotHit}), GameServer::SEND_MODE);
}

void TutorialGameModeServer::setTutorialPaused(bool paused)
{
    // Must precede setPaused(): onPausedChanged() reads it, and if it were still true while the
    // pause is lifted, the game would be paused again at once.
    m_paused = paused;
    getServer()->setPaused(paused);
    if (ServerPlayer* const human = this->human())
        human->setBoardLock(paused, paused ? 1 : 0);
    getServer()->send(makeMessage(PauseTutorialPayload{.paused = paused}), GameServer::SEND_MODE);
}

void TutorialGameModeServer::onPausedChanged(bool paused)
{
    // Only the tutorial lifts its own pause.
    if (!paused && m_paused)
        getServer()->setPaused(true);
}

void TutorialGameModeServer::setHumanResources(
    std::int32_t attack, std::int32_t boost, std::int32_t defense, std::int32_t disrupt)
{
    ServerPlayer* const human = this->human();
    if (human == nullptr)
        return;
    // All four kinds are overwritten, not added to: (0, 0, 2000, 0) leaves 2000 defense and wipes
    // whatever else was collected.
    human->setResource(ResourceKind::Attack, attack);
    human->setResource(ResourceKind::Boost, boost);
    human->setResource(ResourceKind::Defense, defense);
    human->setResource(ResourceKind::Disrupt, disrupt);
}

void TutorialGameModeServer::resetTutorialBot()
{
    // Makes the scripted branches of the event handlers return early. The bot keeps the name and
    // difficulty it was created with.
    m_freePlay = true;
    if (BotServerPlayer* const bot = this->bot()) {
        bot->clearFoes();
        bot->clearContenders();
        bot->setTargetPlayer(m_humanId);
        bot->setFiringEnabled(true);
    }
    if (ServerPlayer* const human = this->human()) {
        human->clearFoes();
        human->clearContenders();
        if (Board* const board = human->getBoard())
            board->setStarsPermanent(false);
    }
}

void TutorialGameModeServer::broadcastCode(Code code)
{
    getServer()->send(
        makeMessage(TutorialStateUpdatePayload{.code = static_cast<std::int32_t>(code)}), GameServer::SEND_MODE);
}

void TutorialGameModeServer::sendTutorialState3()
{
    // The pause comes first, so play has stopped when the clients hear that the bot is beaten.
    setTutorialPaused(true);
    broadcastCode(Code::BotBeaten);
}

void TutorialGameModeServer::recordFreePlayAbility(ResourceAbilityType type, Hit hit)
{
    const bool perfectHit = hit == Hit::Perfect;
    ServerPlayer* const human = this->human();
    const auto stopAbilities = [human] {
        if (human != nullptr)
            human->setStateFlags(human->getStateFlags() & ~PLAYER_STATE_MAY_USE_ABILITIES);
    };
    // Each type is announced at its first use, and the first perfect hit once. A perfect first use
    // covers both in one message; an ordinary missile followed by a perfect one gives FirstUse,
    // then FirstPerfectHit.
    auto& used = m_abilitiesUsed[toIndex(type)];
    if (!used) {
        if (perfectHit)
            m_perfectHitSeen = true;
        stopAbilities();
        setTutorialPaused(true);
        used = true;
        getServer()->send(makeMessage(TutorialStateUpdatePayload{.code = static_cast<std::int32_t>(Code::FirstUse),
                              .type = toWire(type),
                              .perfectHit = perfectHit}),
            GameServer::SEND_MODE);
    } else if (!m_perfectHitSeen && perfectHit) {
        m_perfectHitSeen = true;
        stopAbilities();
        setTutorialPaused(true);
        broadcastCode(Code::FirstPerfectHit);
    }
    // Tested on every call, so it follows the FirstUse message that completes the set and is sent
    // again on later uses.
    if (std::all_of(m_abilitiesUsed.begin(), m_abilitiesUsed.end(), [](bool done) { return done; }))
        broadcastCode(Code::AllTypesUsed);
}

// ---- events ----

void TutorialGameModeServer::onPlayerDamaged(
    std::uint8_t attackerId, std::uint8_t targetId, std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
    if (!m_freePlay) {
        // Step 4 waits for the human to hit the bot. In step 7 a hit by the bot means the defense
        // failed, which the clients are told through BotHit.
        if (m_tutorialState == 4 && attackerId == m_humanId && targetId == m_botId)
            continueTutorial(Continuation::Next);
        else if (m_tutorialState == 7 && attackerId == m_botId && targetId == m_humanId)
            continueTutorial(Continuation::BotHit);
    }
    ServerPlayer* const target = getServer()->getPlayer(targetId);
    // Health of 1 counts as beaten: at 2 nothing happens, at 1 the player is back to 100. This
    // holds for both players and in both kinds of play, but only the bot's defeat in free play is
    // announced.
    if (target == nullptr || target->getHealth() > 1)
        return;
    target->setHealth(TUTORIAL_HEALTH);
    if (m_freePlay && targetId == m_botId)
        sendTutorialState3();
}

void TutorialGameModeServer::onHumanResourceChanged(Player& player, ResourceKind kind, std::int32_t)
{
    if (m_freePlay)
        return;
    // Step 2 is done with the first gain of any kind; the flag keeps further gains from continuing
    // it again.
    if (m_tutorialState == 2 && !m_resourcesStepDone && player.getResource(kind) > 0) {
        m_resourcesStepDone = true;
        continueTutorial(Continuation::Next);
        return;
    }
    if (m_tutorialState != 3 || m_resources2000StepDone)
        return;
    // Step 3 needs every kind at once: 2000, 2000, 2000 and 1990 is not enough yet.
    for (const ResourceKind each : RESOURCE_KINDS)
        if (player.getResource(each) < STEP_RESOURCES)
            return;
    m_resources2000StepDone = true;
    continueTutorial(Continuation::Next);
}

void TutorialGameModeServer::onTutorialSignal(ServerPlayer&, const std::vector<BoardCombo>& combos, std::int32_t)
{
    if (m_freePlay || m_tutorialState != 10 || m_starStepDone)
        return;
    // One star in any of the exploded combos will do; empty elements are skipped.
    const bool star = std::any_of(combos.begin(), combos.end(), [](const BoardCombo& combo) {
        return std::any_of(combo.elements.begin(), combo.elements.end(),
            [](const auto& element) { return element && element->isStar(); });
    });
    if (!star)
        return;
    m_starStepDone = true;
    continueTutorial(Continuation::Next);
}

void TutorialGameModeServer::onResourceAbilityStarted(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type)
{
    const std::uint8_t sender = ability->getSender();
    if (m_freePlay) {
        if (sender != m_humanId)
            return;
        const auto* missile = dynamic_cast<const BaseMissileAbility*>(ability.get());
        // A perfect hit needs both the attack kind and a missile class, so other abilities count
        // as ordinary uses.
        const bool perfectHit = ability->getResourceKind() == ResourceKind::Attack && missile != nullptr
            && missile->isPerfectHit();
        recordFreePlayAbility(type, perfectHit ? Hit::Perfect : Hit::Ordinary);
        return;
    }
    if (type == ResourceAbilityType::StarGenerator && sender == m_humanId) {
        // The generator's timer is paused in whatever scripted step it starts, while only step 8
        // continues.
        if (auto* generator = dynamic_cast<StarGeneratorAbility*>(ability.get()))
            generator->pauseTimer();
        if (m_tutorialState == 8)
            continueTutorial(Continuation::Next);
    } else if (type == ResourceAbilityType::Missile && sender == m_botId) {
        // Kept so that the watch of step 5 and the human's defense can find this missile again.
        m_botMissile = ability->m_instanceId;
        if (m_tutorialState == 7)
            setHumanResources(0, 0, STEP_RESOURCES, 0);
    } else if (type == ResourceAbilityType::MissileDefense && sender == m_humanId) {
        const auto missile = findActiveAbility(m_botMissile);
        // A defense raised while no missile of the bot is active is not remembered, so its end
        // does not move the lesson on.
        if (!missile)
            return;
        m_defense = ability->m_instanceId;
        // Lets the missile frozen in step 5 fly on, now that the defense is recorded and its end
        // will be recognised.
        if (m_tutorialState == 6)
            if (auto* frozen = dynamic_cast<BaseMissileAbility*>(missile.get()))
                frozen->setMissilesPaused(false);
    }
}

void TutorialGameModeServer::onResourceAbilityEnded(const std::shared_ptr<ResourceAbility>& ability, ResourceAbilityType type)
{
    if (m_freePlay)
        return;
    const std::int32_t id = ability->m_instanceId;
    if (id == m_botMissile)
        m_botMissile = NO_ABILITY;
    // The end of the remembered defense finishes step 6 or 7, whatever ended it; in other steps
    // only the id is forgotten.
    if (id == m_defense) {
        m_defense = NO_ABILITY;
        if (m_tutorialState == 6 || m_tutorialState == 7)
            continueTutorial(Continuation::Next);
    }
    // Step 8 ends when the human's star generator starts, step 9 when it ends.
    if (m_tutorialState == 9 && type == ResourceAbilityType::StarGenerator && ability->getSender() == m_humanId)
        continueTutorial(Continuation::Next);
}

} // namespace qv
