#include "ModesTestSupport.h"

#include "engine/core/ConfigFile.h"
#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/host/modes/TutorialGameModeServer.h"
#include "game/board/Board.h"
#include "game/shared/AbilityTypes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>

using namespace modestest;
using qv::ServerPlayer;
using qv::TutorialGameModeServer;
using tamsic::network::NetworkMessage;

namespace {

// The tutorial bot's hooks, recorded; a test that wants its missiles to fly says how it fires them.
class ScriptedBot : public qv::BotServerPlayer {
public:
    using BotServerPlayer::BotServerPlayer;
    void setTargetPlayer(std::uint8_t playerId) override { target = playerId; }
    void setFiringEnabled(bool enabled) override { firing = enabled; }
    void fireMissile() override
    {
        ++missiles;
        if (launch)
            launch();
    }

    std::optional<std::uint8_t> target;
    std::optional<bool> firing;
    int missiles = 0;
    std::function<void()> launch;
};

class ScriptedTutorial : public TutorialGameModeServer {
public:
    using TutorialGameModeServer::TutorialGameModeServer;

    ScriptedBot* scriptedBot = nullptr;

protected:
    std::shared_ptr<qv::BotServerPlayer> createTutorialBot(std::wstring name, std::int32_t globeSlot) override
    {
        auto made = std::make_shared<ScriptedBot>(
            *getServer(), getGameRules(), getBotConfig(0), std::move(name), globeSlot, 0,
            qv::BotServerPlayer::Role::Tutorial);
        scriptedBot = made.get();
        return made;
    }
};

struct Tutorial {
    // Room for the human and the bot, and for any other connection the test makes.
    explicit Tutorial(TutorialGameModeServer::Play play = TutorialGameModeServer::Play::Scripted, std::int32_t others = 0)
        : match(shippedRules(), 2 + others, 0, play)
    {
    }

    // The human joins, and the bot with him.
    bool join()
    {
        if (!match.join(own, L"Own", true))
            return false;
        human = match.player(L"Own");
        return true;
    }

    // The human joins unless he has, and readies; the game starts; past the round countdowns.
    bool start()
    {
        if (human == nullptr && !join())
            return false;
        match.ready(own);
        if (!match.pumpUntil([&] { return match.mode->isRoundLive(); }))
            return false;
        match.advance(6.0f);
        return match.mode->scriptedBot != nullptr;
    }

    bool report(std::int32_t state)
    {
        own.send(qv::msg::Tutorial_StateUpdate, [state](NetworkMessage& m) { m.writeInt32(state); });
        return match.pumpUntil([&] { return match.mode->getTutorialState() == state; });
    }

    // The bools of every "Tutorial_ContinueTutorial" the client received.
    std::vector<bool> continues() const
    {
        std::vector<bool> out;
        for (const NetworkMessage* message : all(own, "Tutorial_ContinueTutorial"))
            out.push_back(message->readBool());
        return out;
    }

    std::vector<std::int32_t> codes() const
    {
        std::vector<std::int32_t> out;
        for (const NetworkMessage* message : all(own, "Tutorial_StateUpdate"))
            out.push_back(message->readInt32());
        return out;
    }

    ModeMatch<ScriptedTutorial> match;
    Client own;
    ServerPlayer* human = nullptr;
};

bool mayUseAbilities(const ServerPlayer* player)
{
    return (player->getStateFlags() & qv::PLAYER_STATE_MAY_USE_ABILITIES) != 0;
}

} // namespace

// The scripted bot joins the lobby with the human, so the lobby lists who will play; the human starts
// the game with his ready.
TEST(TutorialGameModeServerTest, TheScriptedBotJoinsTheLobbyWithTheHumanWhoStartsIt)
{
    Tutorial tutorial;
    // Given no round count, a game still has one round.
    EXPECT_EQ(tutorial.match.mode->getNumRounds(), 1);
    EXPECT_EQ(tutorial.match.mode->getGameModeType(), qv::GameModeType::Tutorial);
    ASSERT_TRUE(tutorial.join());
    ASSERT_NE(tutorial.match.mode->scriptedBot, nullptr);
    EXPECT_EQ(tutorial.match.server.getNumPlayers(), 2u);
    EXPECT_EQ(tutorial.match.mode->getPhase(), qv::MatchPhase::Lobby);
    EXPECT_TRUE(tutorial.match.mode->canStart());
    ASSERT_TRUE(tutorial.start());
    EXPECT_FALSE(tutorial.match.server.getSession()->isAcceptingPlayers());
    EXPECT_TRUE(tutorial.human->getImmortal() != 0);
    EXPECT_TRUE(tutorial.human->getRoundRecords().isDisabled());
    ASSERT_NE(tutorial.human->getBoard(), nullptr);
    EXPECT_TRUE(tutorial.human->getBoard()->areStarsPermanent());

    ScriptedBot* const bot = tutorial.match.mode->scriptedBot;
    EXPECT_EQ(bot->getName(), L"TUTORBOT01");
    EXPECT_EQ(bot->getCity(), 8);
    EXPECT_TRUE(bot->getImmortal() != 0);
    EXPECT_EQ(bot->target, tutorial.human->getId());
    EXPECT_EQ(bot->firing, false);
    EXPECT_EQ(tutorial.match.mode->getBotId(), bot->getId());
    EXPECT_EQ(tutorial.match.server.getNumPlayers(), 2u);
    EXPECT_FALSE(mayUseAbilities(tutorial.human));
    std::map<std::string, std::string> values;
    tutorial.match.mode->writeSessionValues(values);
    EXPECT_EQ(values["gameMode"], "3");
    EXPECT_EQ(values["isSinglePlayerGame"], "1");
}

// The tutorial's two requests come through the request door: a connection that is no player of the
// match is dropped there, with the door's line, and the tutorial goes on at its player's word alone.
TEST(TutorialGameModeServerTest, ARequestFromAConnectionThatIsNoPlayerIsDroppedAtTheDoor)
{
    Tutorial tutorial(TutorialGameModeServer::Play::Scripted, 1);
    Client stranger;
    ASSERT_TRUE(tutorial.match.connect(stranger, L"Stranger"));
    ASSERT_TRUE(tutorial.start());
    ASSERT_TRUE(tutorial.report(4));
    testsupport::LogCapture log;
    stranger.send(qv::msg::Tutorial_StateUpdate, [](NetworkMessage& m) { m.writeInt32(8); });
    stranger.send(qv::msg::Tutorial_ContinueTutorial, [](NetworkMessage&) {});
    tutorial.match.pumpFor(30);
    EXPECT_EQ(tutorial.match.mode->getTutorialState(), 4);
    EXPECT_EQ(log.count(tamsic::util::LogLevel::Warning,
                  L"onTutorialStateUpdate() - request from a sender who is not a player dropped"), 1u);
    EXPECT_EQ(log.count(tamsic::util::LogLevel::Warning,
                  L"onTutorialContinue() - request from a sender who is not a player dropped"), 1u);
    ASSERT_TRUE(tutorial.report(8));
}

TEST(TutorialGameModeServerTest, EachStepSetsTheBoardTheAbilitiesAndTheResources)
{
    struct Step {
        std::int32_t state;
        bool locked;
        bool abilities;
        std::array<std::int32_t, 4> resources; // attack, boost, defense, disrupt; -1: left as they are
    };
    const Step steps[] = {
        {1, true, false, {-1, -1, -1, -1}},
        {2, false, false, {-1, -1, -1, -1}},
        {3, false, false, {-1, -1, -1, -1}},
        {4, true, true, {2000, 0, 0, 0}},
        {6, true, true, {0, 0, 2000, 0}},
        {7, true, true, {-1, -1, -1, -1}},
        {8, true, true, {0, 2000, 0, 0}},
        {9, false, false, {-1, -1, -1, -1}},
        {10, false, false, {-1, -1, -1, -1}},
        {11, true, false, {-1, -1, -1, -1}},
        {13, false, true, {-1, -1, -1, -1}},
        {14, true, false, {-1, -1, -1, -1}},
        {15, false, true, {-1, -1, -1, -1}},
        {16, false, true, {-1, -1, -1, -1}},
        {99, true, false, {-1, -1, -1, -1}},
        {12, true, false, {0, 0, 0, 0}},
    };
    Tutorial tutorial;
    ASSERT_TRUE(tutorial.start());
    ServerPlayer* const human = tutorial.human;
    for (const Step& step : steps) {
        ASSERT_TRUE(tutorial.report(step.state)) << step.state;
        EXPECT_EQ(human->isBoardLocked(), step.locked) << step.state;
        EXPECT_EQ(mayUseAbilities(human), step.abilities) << step.state;
        const std::array<qv::ResourceKind, 4> kinds{
            qv::ResourceKind::Attack, qv::ResourceKind::Boost, qv::ResourceKind::Defense, qv::ResourceKind::Disrupt};
        for (std::size_t i = 0; i < kinds.size(); ++i)
            if (step.resources[i] >= 0) {
                EXPECT_EQ(human->getResource(kinds[i]), step.resources[i])
                    << step.state << " kind " << qv::toWire(kinds[i]);
            }
    }
    // Step 12 begins free play: the bot fights the human freely and the match is held paused.
    EXPECT_TRUE(tutorial.match.mode->isFreePlay());
    EXPECT_EQ(tutorial.match.mode->scriptedBot->firing, true);
    EXPECT_TRUE(tutorial.match.server.isPaused());
    EXPECT_FALSE(human->getBoard()->areStarsPermanent());

    // Only the tutorial lifts its pause; the client's continue does.
    tutorial.match.server.setPaused(false);
    EXPECT_TRUE(tutorial.match.server.isPaused());
    tutorial.own.send(qv::msg::Tutorial_ContinueTutorial, [](NetworkMessage&) {});
    ASSERT_TRUE(tutorial.match.pumpUntil([&] { return !tutorial.match.server.isPaused(); }));
    EXPECT_FALSE(tutorial.match.mode->isTutorialPaused());
}

TEST(TutorialGameModeServerTest, EventsCompleteTheirStepsOnce)
{
    Tutorial tutorial;
    ASSERT_TRUE(tutorial.start());
    ScriptedTutorial& mode = *tutorial.match.mode;
    ServerPlayer* const human = tutorial.human;
    ScriptedBot* const bot = mode.scriptedBot;

    // Step 2: the first resource earned; later ones complete nothing.
    ASSERT_TRUE(tutorial.report(2));
    human->setResource(qv::ResourceKind::Boost, 300);
    human->setResource(qv::ResourceKind::Boost, 600);
    // Step 3: only once all four reach 2000, and only once.
    ASSERT_TRUE(tutorial.report(3));
    human->setResource(qv::ResourceKind::Attack, 2000);
    human->setResource(qv::ResourceKind::Boost, 2000);
    human->setResource(qv::ResourceKind::Defense, 2000);
    tutorial.match.pumpFor(10);
    EXPECT_EQ(tutorial.continues().size(), 1u);
    human->setResource(qv::ResourceKind::Disrupt, 2500);
    human->setResource(qv::ResourceKind::Disrupt, 0);
    human->setResource(qv::ResourceKind::Disrupt, 2500);
    // Step 4: the human hits the bot.
    ASSERT_TRUE(tutorial.report(4));
    bot->applyDamage(human->getId(), 10);
    // Step 7: the bot's hit continues with true.
    ASSERT_TRUE(tutorial.report(7));
    human->applyDamage(bot->getId(), 10);
    ASSERT_TRUE(tutorial.match.pumpUntil([&] { return tutorial.continues().size() == 4; }));
    EXPECT_EQ(tutorial.continues(), (std::vector<bool>{false, false, false, true}));

    // Neither can be destroyed: a hit that leaves 1 health or less heals to 100.
    human->setShield(0);
    human->applyDamage(bot->getId(), 500);
    EXPECT_EQ(human->getHealth(), 100);
}

// The lesson that watches the bot's missile fly: the bot fires 2 s into it, and the missile stops in
// mid-air once it has flown half its path as the player sees it drawn, out of the bot's city and across
// to the middle of the globe; it stays there, and the lesson goes on once, as it stops. A missile that
// does not fly leaves nothing to watch: the lesson goes on as the bot fires.
TEST(TutorialGameModeServerTest, TheBotsMissileStopsInMidAirOnceItHasFlownHalfItsPath)
{
    for (const bool flies : {true, false}) {
        SCOPED_TRACE(flies ? "a missile flies" : "no missile");
        Tutorial tutorial;
        ASSERT_TRUE(tutorial.start());
        ScriptedTutorial& mode = *tutorial.match.mode;
        ScriptedBot* const bot = mode.scriptedBot;
        if (flies)
            bot->launch = [&] {
                bot->setResource(qv::ResourceKind::Attack, 2000);
                mode.getAbilitySystem()->requestAbility(bot->getId(), tutorial.human->getId(), qv::ResourceKind::Attack);
            };
        ASSERT_TRUE(tutorial.report(5));
        tutorial.match.advance(1.9f);
        EXPECT_EQ(bot->missiles, 0);
        tutorial.match.advance(0.2f);
        EXPECT_EQ(bot->missiles, 1);
        if (!flies) {
            ASSERT_TRUE(tutorial.match.pumpUntil([&] { return tutorial.continues().size() == 1; }));
            continue;
        }
        qv::ResourceAbility::AbilityList active;
        mode.getAbilitySystem()->getActiveAbilities(active);
        ASSERT_EQ(active.size(), 1u);
        const auto missile = std::dynamic_pointer_cast<qv::BaseMissileAbility>(active.front());
        ASSERT_NE(missile, nullptr);
        EXPECT_EQ(missile->m_instanceId, mode.getBotMissile());
        const std::uint16_t id = missile->getMissiles().begin()->first;
        const auto stopped = [&] { return missile->getMissiles().at(id).state.paused != 0; };
        ASSERT_TRUE(tutorial.match.advanceUntil(30.0f, stopped));
        // A step's flight past the half at most.
        const float flown = missile->getPathFlown(id);
        EXPECT_GE(flown, TutorialGameModeServer::MISSILE_STOP_PATH);
        EXPECT_LT(flown, TutorialGameModeServer::MISSILE_STOP_PATH + 0.01f);
        tutorial.match.advance(5.0f);
        EXPECT_EQ(missile->getPathFlown(id), flown);
        ASSERT_TRUE(tutorial.match.pumpUntil([&] { return tutorial.continues().size() == 1; }));
        tutorial.match.pumpFor(10);
        EXPECT_EQ(tutorial.continues(), std::vector<bool>{false});
    }
}

TEST(TutorialGameModeServerTest, FreePlayReportsFirstUsesThePerfectHitAndTheBeatenBot)
{
    Tutorial tutorial(TutorialGameModeServer::Play::Free);
    ASSERT_TRUE(tutorial.start());
    ScriptedTutorial& mode = *tutorial.match.mode;
    EXPECT_EQ(mode.scriptedBot->getName(), L"Orvin");
    EXPECT_EQ(mode.scriptedBot->firing, true);

    using qv::ResourceAbilityType;
    mode.recordFreePlayAbility(ResourceAbilityType::Missile, TutorialGameModeServer::Hit::Ordinary);
    mode.recordFreePlayAbility(ResourceAbilityType::Missile, TutorialGameModeServer::Hit::Ordinary);
    mode.recordFreePlayAbility(ResourceAbilityType::Missile, TutorialGameModeServer::Hit::Perfect);
    mode.recordFreePlayAbility(ResourceAbilityType::Missile, TutorialGameModeServer::Hit::Perfect);
    for (const qv::AbilityTypeRow& row : std::span(qv::ABILITY_TYPES).subspan(1))
        mode.recordFreePlayAbility(row.type, TutorialGameModeServer::Hit::Ordinary);
    mode.recordFreePlayAbility(ResourceAbilityType::MissileBoost, TutorialGameModeServer::Hit::Ordinary);
    ASSERT_TRUE(tutorial.match.pumpUntil([&] { return tutorial.codes().size() == 15; }));
    std::vector<std::int32_t> expected{0, 1};
    expected.insert(expected.end(), 10, 0);
    expected.insert(expected.end(), {0, 2, 2});
    EXPECT_EQ(tutorial.codes(), expected);

    // The beaten bot is healed, the match pauses and the client is told.
    ServerPlayer* const bot = mode.scriptedBot;
    bot->setShield(0);
    bot->applyDamage(tutorial.human->getId(), 500);
    EXPECT_EQ(bot->getHealth(), 100);
    EXPECT_TRUE(tutorial.match.server.isPaused());
    ASSERT_TRUE(tutorial.match.pumpUntil([&] { return tutorial.codes().size() == 16; }));
    EXPECT_EQ(tutorial.codes().back(), 3);
}
