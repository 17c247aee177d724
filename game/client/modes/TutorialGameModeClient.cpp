/*
 * Runs the tutorial as a chain of numbered steps, pushed on by movie commands, host messages and
 * timers. setTutorialState is where the step changes: it stores the step, reports it to the host
 * unless it is 0, and starts what belongs to it. m_abilityPart decides which messages count: the
 * basic lessons answer ContinueTutorial and drop state updates, the ability part does the reverse.
 * The robot's voice and the city's talk animation start and stop together, with m_talking as their
 * shared state.
 */
#include "game/client/modes/TutorialGameModeClient.h"

#include "engine/media/InputSystem.h"
#include "engine/media/MusicSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/core/Log.h"
#include "engine/gui/GUI.h"
#include "engine/network/NetworkMessage.h"
#include "game/client/abilityvisuals/ResourceAbilitySystemClient.h"
#include "game/client/core/GameClient.h"
#include "game/context/GameContext.h"
#include "game/context/UserSettings.h"
#include "game/shared/ContinueTutorialPayload.h"
#include "game/shared/DefaultGameModeStats.h"
#include "game/shared/GameMessages.h"
#include "game/shared/PauseTutorialPayload.h"
#include "game/shared/Player.h"
#include "game/shared/RecordStream.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/shared/TutorialStateUpdatePayload.h"
#include "game/shared/TutorialStateUpdateRequestPayload.h"
#include "game/profile/PlayerProfile.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/board/Board.h"
#include "game/client/puzzleview/PuzzleController.h"
#include "game/client/world/City.h"
#include "game/client/world/CityModelAnimationController.h"

namespace qv {

using tamsic::gui::GUI;
using tamsic::network::NetworkMessage;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// The host's report codes and the steps they lead to.
using Code = TutorialStateUpdatePayload::Code;
// Plain integers let onTutorialStateUpdate switch on the raw code it received and send unknown
// ones to its default branch.
constexpr std::int32_t CODE_FIRST_USE = static_cast<std::int32_t>(Code::FirstUse);
constexpr std::int32_t CODE_STEP_14 = static_cast<std::int32_t>(Code::FirstPerfectHit);
constexpr std::int32_t CODE_BOT_KILLED = static_cast<std::int32_t>(Code::AllTypesUsed);
constexpr std::int32_t CODE_BOT_KILLED_SHOWN = static_cast<std::int32_t>(Code::BotBeaten);

} // namespace

TutorialGameModeClient::TutorialGameModeClient(GameContext& context, ClientModeResources& resources,
    GameView& gameView, PuzzleModel& puzzleModel, PuzzleController* controller, PuzzleView& puzzleView, const GameSettingsRecord& settings, PlayerProfile* profile,
    Part part)
    : DefaultGameModeClient(context, resources, gameView, puzzleModel, controller, puzzleView, settings, profile),
      m_abilityPart(part == Part::Abilities)
{
    // Recording stays off for as long as this object lives; the destructor turns it on again.
    if (m_profile)
        m_profile->disableStatsRecording();
    if (!context.m_soundSystem || !context.m_soundSystem->getEvent("/global/sfx/gui/RobotTalk", m_robotTalk))
        log(LogLevel::Error, "Tutorial - Unable to load sound: /global/sfx/gui/RobotTalk");
    handlePayload<ContinueTutorialPayload>(
        "TutorialGameModeClient::onContinueTutorial()", [this](const auto& next) { onContinueTutorial(next); });
    handlePayload<PauseTutorialPayload>(
        "TutorialGameModeClient::onPauseTutorial()", [this](const auto& pause) { onPauseTutorial(pause); });
    handlePayload<TutorialStateUpdatePayload>(
        "TutorialGameModeClient::onTutorialStateUpdate()", [this](const auto& update) { onTutorialStateUpdate(update); });
    loadGUIs();
    // The lambdas read the movie members when they are asked, so a movie that did not load gives
    // the HUD a null pointer.
    hud().bind(HudPiece::Lessons, [this] { return m_basicsMovie.get(); });
    hud().bind(HudPiece::EncyclopediaProgress, [this] { return m_progressMovie.get(); });
    hud().bind(HudPiece::Encyclopedia, [this] { return m_encyclopediaMovie.get(); });
    setTutorialState(0);
}

TutorialGameModeClient::~TutorialGameModeClient()
{
    // The talk animation loops on the city, so it has to be reset here or a city that outlives the
    // mode would go on talking.
    if (m_talking) {
        if (City* const city = botCity())
            if (city->getAnimationController())
                city->getAnimationController()->resetState(CityModelAnimationController::Transition::Skip);
        m_robotTalk.stop();
    }
    // The tutorial's rounds are not the player's statistics; his own games count again.
    if (m_profile)
        m_profile->enableStatsRecording();
}

bool TutorialGameModeClient::canStart()
{
    GameClient* const client = getClient();
    return getLocalPlayer() != nullptr && client && client->getNumPlayers() == 1;
}

void TutorialGameModeClient::createStats() { setStats(std::make_shared<DefaultGameModeStats>()); }

std::int32_t TutorialGameModeClient::abilityTypeToGuiIndex(std::int32_t type)
{
    // Callers take a negative result as "no page", so an unknown type must be turned away before
    // the modulo could map it onto a real one.
    if (!toResourceAbilityType(type))
        return -1;
    // The encyclopedia's pages start with the boosts.
    constexpr auto COUNT = static_cast<std::int32_t>(RESOURCE_ABILITY_TYPE_COUNT);
    // Adding COUNT first keeps types below StarGenerator from going negative: type 2 gives 11,
    // type 3 gives 0.
    return (type + COUNT - toWire(ResourceAbilityType::StarGenerator)) % COUNT;
}

City* TutorialGameModeClient::botCity() const
{
    GameClient* const client = getClient();
    // The bot is looked up by its id on each call instead of being kept as a pointer. The result
    // is null until a bot has joined, so callers check it.
    Player* const bot = client && m_botId != NO_BOT ? client->getPlayerById(m_botId) : nullptr;
    return bot ? cityOf(*bot) : nullptr;
}

void TutorialGameModeClient::loadGUIs()
{
    const UserSettings* const settings = m_context->m_userSettings;
    const bool padControl = settings && settings->m_mouseControllerDisabled && m_context->m_inputSystem
        && m_context->m_inputSystem->isPadConnected(0);
    // 2 stands for the pad, 1 for flipped mouse buttons, 0 for the rest. The pad wins over flipped
    // buttons, but a connected pad alone is not enough: the mouse control must also be disabled in
    // the settings.
    m_controllerType = padControl ? 2 : (settings && settings->m_flippedMouseButtons ? 1 : 0);
    const auto onCommand = [this](GUI* movie, const std::string& command, const std::string&) {
        onTutorialCommand(movie, command);
    };
    m_basicsMovie = loadMovie(HudPiece::Lessons);
    m_encyclopediaMovie = loadMovie(HudPiece::Encyclopedia);
    m_progressMovie = loadMovie(HudPiece::EncyclopediaProgress);
    // Both lesson movies are set up now but stay paused and hidden until a step shows them. Only
    // these two send commands; the progress movie is just shown and filled.
    for (const auto& movie : {m_basicsMovie, m_encyclopediaMovie}) {
        if (!movie)
            continue;
        movie->setSize(1.0f, 1.0f);
        movie->pause();
        connectCommands(movie, onCommand);
        movie->invokeMethod("Controller", "%d", m_controllerType);
        movie->hide(tamsic::gui::HiddenMovie::Stops);
    }
    if (m_progressMovie) {
        m_progressMovie->setSize(1.0f, 1.0f);
        m_progressMovie->hide(tamsic::gui::HiddenMovie::Stops);
    }
    // A plain pointer to a movie that the shared pointers keep alive. It is null if that movie did
    // not load, which updateClient checks.
    m_speechBubble = m_abilityPart ? m_encyclopediaMovie.get() : m_basicsMovie.get();
}

void TutorialGameModeClient::showEncyclopedia()
{
    if (!m_encyclopediaMovie)
        return;
    // The restart comes first and the controller type is sent again after it. Callers choose their
    // page after this call for the same reason: a restart would take the movie back from it.
    m_encyclopediaMovie->restart();
    m_encyclopediaMovie->invokeMethod("Controller", "%d", m_controllerType);
    m_encyclopediaMovie->show();
}

void TutorialGameModeClient::setTutorialState(std::int32_t step)
{
    m_step = step;
    // Step 0 is the host's own "no step yet", and the mode starts at it before the host has seen the
    // player join, when it would have to drop the report.
    if (step != 0) {
        send(makeMessage(TutorialStateUpdateRequestPayload{.step = step}));
    }
    // Steps without a case here, such as 13, are just stored and reported.
    switch (step) {
    case 1:
        if (m_basicsMovie) {
            m_basicsMovie->invokeMethod("StartTutorialBasics", "");
            m_basicsMovie->show();
        }
        break;
    case 10:
        // When this timer ends, updateClient lets the board explode again.
        m_starStepTimer.start();
        break;
    case 12:
        showEncyclopedia();
        if (m_encyclopediaMovie)
            m_encyclopediaMovie->invokeMethod("StartTutorialAbilityEncyclopedia", "");
        // Ends the permanent stars that onPlayerJoined set for the basic lessons.
        if (const auto board = m_puzzleModel->getBoard())
            board->setStarsPermanent(false);
        if (m_progressMovie)
            m_progressMovie->show();
        break;
    case 14:
        // From here on a perfect use no longer sets m_abilityCompleted, so that flag cannot lead
        // to this step a second time.
        m_step14Reached = true;
        showEncyclopedia();
        // Page 12 lies just past the ability pages, which run from 0 to 11.
        if (m_encyclopediaMovie)
            m_encyclopediaMovie->invokeMethod("SetTutorialAbilityEncyclopedia", "%d", 12);
        break;
    case 16:
        // Keeps the next Ok from choosing step 16 again, so that it closes the encyclopedia
        // instead.
        m_encyclopediaEnded = true;
        showEncyclopedia();
        if (m_encyclopediaMovie)
            m_encyclopediaMovie->invokeMethod("EndTutorialAbilityEncyclopedia", "");
        break;
    default:
        break;
    }
}

void TutorialGameModeClient::onTutorialCommand(GUI* movie, const std::string& command)
{
    // The talk commands are accepted from either movie, so they are handled before the sender is
    // looked at.
    if (command == "StartRobotTalk") {
        startRobotTalk();
        return;
    }
    if (command == "StopRobotTalk") {
        stopRobotTalk();
        return;
    }
    if (movie != nullptr && movie == m_basicsMovie.get()) {
        if (command == "Stopped") {
            setTutorialState(m_step + 1);
        } else if (command == "Quit") {
            m_leave = true;
        } else if (command == "AbilitesTutorial") {
            // Hands over to the ability part in the middle of the mode: basics messages are
            // ignored from now on, and the speech bubble updates go to the encyclopedia.
            m_abilityPart = true;
            m_basicsMovie->hide(tamsic::gui::HiddenMovie::Stops);
            m_speechBubble = m_encyclopediaMovie.get();
            setTutorialState(12);
        } else if (command == "Blackscreen") {
            // The screen goes dark over the bubble: the robot is silent until the lesson after it.
            stopRobotTalk();
            // When this runs out, updateClient continues the lessons.
            m_blackscreenTimer.start();
        } else if (command == "ChangeName") {
            if (City* const city = botCity())
                city->updatePlayerName(L"Orvin");
        }
        return;
    }
    if (movie == nullptr || movie != m_encyclopediaMovie.get() || command != "Ok")
        return;
    // An Ok leads to the first page still owed, and closes the encyclopedia only when none is.
    // With an ability completed and the bot killed at step 13, the first Ok gives step 14, the
    // second step 16, and the third returns to 13, hides the movie and tells the host to continue.
    if (m_step == 13 && m_abilityCompleted) {
        m_abilityCompleted = false;
        setTutorialState(14);
    } else if ((m_step == 13 || m_step == 14) && m_botKilled && !m_encyclopediaEnded) {
        setTutorialState(16);
    } else {
        setTutorialState(13);
        m_encyclopediaMovie->hide(tamsic::gui::HiddenMovie::Stops);
        stopRobotTalk();
        send(NetworkMessage(msg::Tutorial_ContinueTutorial));
    }
}

void TutorialGameModeClient::onContinueTutorial(const ContinueTutorialPayload& next)
{
    if (m_abilityPart)
        return;
    redoTutorialBasic(next.botHit ? Lesson::Redo : Lesson::Continue);
}

void TutorialGameModeClient::onPauseTutorial(const PauseTutorialPayload& pause)
{
    const bool paused = pause.paused;
    // The host's hold also blocks the ability menu. It is kept apart from the pause menu's state,
    // since updateClient treats the two differently.
    if (m_abilitySystem)
        m_abilitySystem->setMenuBlocked(paused);
    m_pausedByServer = paused;
}

void TutorialGameModeClient::onTutorialStateUpdate(const TutorialStateUpdatePayload& update)
{
    if (!m_abilityPart)
        return;
    const std::int32_t code = update.code;
    switch (code) {
    case CODE_FIRST_USE: {
        const std::int32_t type = update.type;
        const bool completed = update.perfectHit;
        // A type of -1 is let through: the encyclopedia then opens without a page being chosen.
        // Other types without a page are dropped before anything has changed.
        if (type != -1 && abilityTypeToGuiIndex(type) < 0) {
            log(LogLevel::Error, "TutorialGameModeClient::onTutorialStateUpdate() - dropped ability type ", type);
            return;
        }
        // Just remembered here: the page for it comes with the next Ok at step 13.
        if (completed && !m_step14Reached)
            m_abilityCompleted = true;
        showEncyclopedia();
        const std::int32_t index = abilityTypeToGuiIndex(type);
        if (type != -1 && m_encyclopediaMovie)
            m_encyclopediaMovie->invokeMethod("SetTutorialAbilityEncyclopedia", "%d", index);
        if (m_progressMovie)
            m_progressMovie->invokeMethod("AddCompletedAbility", "%d", index);
        break;
    }
    case CODE_STEP_14:
        // Goes to step 14 at once, without waiting for an Ok.
        setTutorialState(14);
        break;
    case CODE_BOT_KILLED:
        // Shows nothing yet; the next Ok at step 13 or 14 may turn it into the closing step 16.
        m_botKilled = true;
        break;
    case CODE_BOT_KILLED_SHOWN:
        showEncyclopedia();
        if (m_encyclopediaMovie)
            m_encyclopediaMovie->invokeMethod("BotKilled", "");
        break;
    default:
        log(LogLevel::Error, "TutorialGameModeClient::onTutorialStateUpdate() - dropped code ", code);
        break;
    }
}

void TutorialGameModeClient::redoTutorialBasic(Lesson lesson)
{
    if (!m_basicsMovie)
        return;
    if (lesson == Lesson::Redo) {
        // Steps back by one because the movie's Stopped command adds one: from step 5 this goes to
        // 4, and the end of the repeated lesson leads to 5 again. The step back is reported to the
        // host like any other.
        setTutorialState(m_step - 1);
        m_basicsMovie->invokeMethod("RedoTutorialBasic", "");
    } else {
        // Passes the last attack resource that onPlayerResourceChanged saw, or 0 if there was no
        // change yet.
        m_basicsMovie->invokeMethod("ContinueTutorialBasics", "%d", m_attackResource);
    }
}

void TutorialGameModeClient::startRobotTalk()
{
    // The movies may ask again while the robot talks; the guard keeps the sound and the animation
    // from starting over.
    if (m_talking)
        return;
    m_robotTalk.start();
    if (City* const city = botCity())
        if (city->getAnimationController())
            city->getAnimationController()->playNamedAnimation("talkytalk", tamsic::scene::Playback::Loop);
    // Set even when the bot has no city yet, so that stopRobotTalk still silences the voice.
    m_talking = true;
}

void TutorialGameModeClient::stopRobotTalk()
{
    if (!m_talking)
        return;
    if (City* const city = botCity())
        if (city->getAnimationController())
            city->getAnimationController()->resetState(CityModelAnimationController::Transition::Skip);
    m_robotTalk.stop();
    m_talking = false;
}

void TutorialGameModeClient::onRoundCountdownFinished()
{
    // The base runs first, so the tutorial's own music cue is set after whatever it does.
    DefaultGameModeClient::onRoundCountdownFinished();
    m_musicCue = TUTORIAL_MUSIC_CUE;
    resetMusic();
    promptMusicCue(TUTORIAL_MUSIC_CUE);
    // This is the first step reported to the host: 12 opens the encyclopedia, 1 the basic lessons.
    setTutorialState(m_abilityPart ? 12 : 1);
}

bool TutorialGameModeClient::updateClient(float dt)
{
    const bool paused = isPauseMenuOpen();
    // Comes before the check for the host's hold, so the bubble goes on while the match is held
    // and stops only under the pause menu.
    if (!paused && m_speechBubble && m_speechBubble->isVisible())
        m_speechBubble->invokeMethod("UpdateSpeechBubble", "%f", dt);
    // While the host holds the match, only the puzzle controller and the HUD placement run.
    // Returning here skips the lesson timers and the base update.
    if (m_pausedByServer && !paused) {
        if (m_controller)
            m_controller->update(dt);
        // The host holds the match for the page of the ability just used, whose menu has closed: a
        // panel that made way for the menu goes home now, not once the page is answered.
        placeHud();
        return m_leave;
    }
    // The base still runs under the pause menu, but the lesson timers below do not advance and go
    // on from where they stood once it closes.
    if (paused)
        return DefaultGameModeClient::updateClient(dt);
    if (!m_abilityPart && getLocalPlayer() != nullptr) {
        m_blackscreenTimer.update(dt);
        if (m_blackscreenTimer.isRunning() && m_blackscreenTimer.isFinished()) {
            // Stopped as soon as it is done, or the lesson would be continued again on each later
            // frame.
            m_blackscreenTimer.stop();
            redoTutorialBasic(Lesson::Continue);
        }
        m_starStepTimer.update(dt);
        if (m_starStepTimer.isRunning() && m_starStepTimer.isFinished()) {
            m_starStepTimer.stop();
            m_explosionsHeld = false;
        }
    }
    return DefaultGameModeClient::updateClient(dt);
}

void TutorialGameModeClient::onPauseChanged(bool paused)
{
    if (paused) {
        // Must be read before stopRobotTalk, which clears m_talking. On resuming, the robot talks
        // only if the pause had cut him off.
        m_wasTalkingWhenPaused = m_talking;
        if (m_talking)
            stopRobotTalk();
    } else if (m_wasTalkingWhenPaused) {
        startRobotTalk();
    }
    BaseGameModeClient::onPauseChanged(paused);
}

void TutorialGameModeClient::onPlayerJoined(Player& player)
{
    DefaultGameModeClient::onPlayerJoined(player);
    if (isLocalPlayer(player)) {
        if (const auto board = m_puzzleModel->getBoard()) {
            // Stars stay permanent from the join until step 12 turns this off.
            board->setStarsPermanent(true);
            m_connections.push_back(board->starAdded.connect([this] { onStarAdded(); }));
        }
    } else if (player.isBot()) {
        // Until this id is known botCity returns null, and talking moves no city.
        m_botId = player.getId();
    }
}

void TutorialGameModeClient::onStarAdded()
{
    // Stars added in other steps hold nothing back.
    if (m_step == 9)
        m_explosionsHeld = true;
}

void TutorialGameModeClient::onPlayerResourceChanged(Player& player, ResourceKind kind, std::int32_t)
{
    // Keeps the new total and not the change, because ContinueTutorialBasics is given the amount
    // itself.
    if (kind == ResourceKind::Attack)
        m_attackResource = player.getResource(ResourceKind::Attack);
}

} // namespace qv
