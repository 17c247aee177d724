#include "ClientModeFixture.h"

#include "game/host/ai/AIBotControllerFactory.h"
#include "game/client/modes/TutorialGameModeClient.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/host/match/ServerPlayer.h"
#include "game/host/modes/TutorialGameModeServer.h"
#include "game/client/world/City.h"
#include "game/client/world/CityModelAnimationController.h"
#include "game/client/world/GameView.h"
#include "game/client/world/Globe.h"
#include "engine/scene/AnimationState.h"

#include <algorithm>

namespace clientmodetest {
namespace {

using qv::TutorialGameModeClient;
using tamsic::network::NetworkMessage;

// The shipped tutorial on 127.0.0.1 with its scripted bot, and the player's client with its tutorial
// mode: the basics, or the ability part when asked.
class TutorialGameModeClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_systems = std::make_unique<ClientSystems>();
        EXPECT_TRUE(m_rules.load("data/gameRules.cfg"));
        m_mode = std::make_shared<qv::TutorialGameModeServer>(m_rules, 0, qv::TutorialGameModeServer::Play::Scripted);
        qv::GameServer::Settings settings;
        settings.gameName = L"Tutorial";
        settings.hostName = L"Own";
        settings.maxPlayers = 2;
        m_server = std::make_unique<qv::GameServer>(m_rules, settings, m_mode);
        qv::installBotControllers(*m_server);
    }
    void TearDown() override
    {
        m_own.reset();
        EXPECT_TRUE(testsupport::closeAndFinishGoodbyes(*m_server, {m_systems->context->m_gameClient.get()}, STEP));
        m_systems->context->m_gameClient.reset();
        m_server.reset();
        m_mode.reset();
        m_systems.reset();
    }

    void join(TutorialGameModeClient::Part part)
    {
        m_own = std::make_unique<JoinedClient<TutorialGameModeClient>>(*m_systems, *m_server, L"Own", true,
            [this, part](const qv::GameSettingsRecord& record) {
                return std::make_unique<TutorialGameModeClient>(*m_systems->context, *m_systems->pools,
                    *m_systems->gameView, *m_systems->puzzleModel, nullptr, *m_systems->puzzleView,
                    record, &m_profile, part);
            });
        ASSERT_TRUE(pumpUntil([&] { return m_own->mode && m_own->client->getLocalPlayer() && m_server->getHostPlayer(); }));
    }

    void start()
    {
        EXPECT_TRUE(mode().canStart());
        NetworkMessage ready(qv::msg::Game_PlayerChangeReadyRequest);
        ready.writeBool(true);
        m_own->client->send(ready, qv::GameClient::SEND_MODE);
        ASSERT_TRUE(pumpUntil([&] { return m_server->getHostPlayer()->isReady(); }));
        m_own->client->requestGameStart();
        ASSERT_TRUE(pumpUntil([&] { return mode().isRoundLive() && m_own->client->getNumPlayers() == 2; }));
    }

    bool pumpUntil(const std::function<bool()>& done)
    {
        return testsupport::pumpUntil({[this] { m_server->update(STEP); }, [this] { m_own->step(); }}, done);
    }
    TutorialGameModeClient& mode() const { return *m_own->mode; }
    const qv::City* cityOfTheBot() const
    {
        const qv::Player* const local = m_own->client->getLocalPlayer();
        for (unsigned slot = 0; slot < static_cast<unsigned>(qv::GameClient::MAX_PLAYERS); ++slot) {
            const qv::City* const city = m_systems->gameView->getGlobe()->getCity(slot);
            if (city != nullptr && city->getPlayer() != local)
                return city;
        }
        return nullptr;
    }
    std::size_t modeErrors() const { return m_log.count(tamsic::util::LogLevel::Error, L"GameModeClient"); }

    tamsic::util::ConfigFile m_rules;
    std::unique_ptr<ClientSystems> m_systems;
    std::shared_ptr<qv::TutorialGameModeServer> m_mode;
    std::unique_ptr<qv::GameServer> m_server;
    std::unique_ptr<JoinedClient<TutorialGameModeClient>> m_own;
    qv::PlayerProfile m_profile;
    testsupport::LogCapture m_log;
};

TEST(TutorialGameModeClientIndex, AbilityTypesMapToTheirEncyclopediaPages)
{
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 9}, {1, 10}, {2, 11}, {3, 0}, {4, 1}, {5, 2}, {6, 3}, {7, 4}, {8, 5}, {9, 6}, {10, 7}, {11, 8},
        {-1, -1}, {12, -1}, {255, -1}};
    for (const auto& [type, index] : cases)
        EXPECT_EQ(TutorialGameModeClient::abilityTypeToGuiIndex(type), index) << type;
}

TEST_F(TutorialGameModeClientTest, TheBasicsStepThroughTheirStepsWithTheHostAndTheBot)
{
    join(TutorialGameModeClient::Part::Basics);
    EXPECT_FALSE(m_profile.isStatsRecordingEnabled());
    const auto basics = mode().getBasicsMovie();
    ASSERT_TRUE(basics);
    start();
    EXPECT_FALSE(mode().canStart());
    ASSERT_TRUE(pumpUntil([&] { return m_mode->getTutorialState() == 1; }));
    EXPECT_TRUE(basics->isVisible());
    const auto calls = callsOf(*basics);
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), "StartTutorialBasics") != calls.end());
    EXPECT_EQ(m_systems->playedCues().back(), TutorialGameModeClient::TUTORIAL_MUSIC_CUE);
    for (std::int32_t step = 2; step <= 4; ++step) {
        basics->getMovieView().sendCommand("Stopped", "");
        ASSERT_TRUE(pumpUntil([&] { return m_mode->getTutorialState() == step; })) << step;
        EXPECT_EQ(mode().getStep(), step);
    }
    basics->getMovieView().sendCommand("ChangeName", "");
    basics->getMovieView().sendCommand("StartRobotTalk", "");
    basics->getMovieView().sendCommand("StartRobotTalk", "");
    EXPECT_TRUE(mode().isTalking());
    EXPECT_EQ(m_systems->starts("global/sfx/gui/RobotTalk"), 1);
    // Every model of the bot's city talks along, until the talk stops.
    const qv::City* const botCity = cityOfTheBot();
    ASSERT_NE(botCity, nullptr);
    const auto& slots = botCity->getAnimationController()->getSlots();
    ASSERT_FALSE(slots.empty());
    for (const auto& slot : slots) {
        EXPECT_EQ(slot.m_state, qv::CityModelAnimationController::STATE_NAMED) << slot.m_name;
        ASSERT_TRUE(slot.m_clip) << slot.m_name;
        EXPECT_EQ(slot.m_clip->getName(), "talkytalk") << slot.m_name;
        EXPECT_TRUE(slot.m_clip->isLooping()) << slot.m_name;
    }
    basics->getMovieView().sendCommand("StopRobotTalk", "");
    EXPECT_FALSE(mode().isTalking());
    for (const auto& slot : slots)
        EXPECT_NE(slot.m_state, qv::CityModelAnimationController::STATE_NAMED) << slot.m_name;
    // The screen going dark over the bubble silences him too.
    basics->getMovieView().sendCommand("StartRobotTalk", "");
    basics->getMovieView().sendCommand("Blackscreen", "");
    EXPECT_FALSE(mode().isTalking());
    basics->getMovieView().sendCommand("Quit", "");
    m_own->step();
    EXPECT_TRUE(m_own->leaving);
    m_own.reset();
    EXPECT_TRUE(m_profile.isStatsRecordingEnabled());
    EXPECT_EQ(modeErrors(), 0u);
    // The mode's first step is not reported before the host has seen the player join.
    EXPECT_EQ(m_log.count(tamsic::util::LogLevel::Warning, L"report not from the tutorial's player"), 0u);
}

TEST_F(TutorialGameModeClientTest, TheAbilityPartAnswersTheHostsReports)
{
    join(TutorialGameModeClient::Part::Abilities);
    const auto encyclopedia = mode().getEncyclopediaMovie();
    const auto progress = mode().getProgressMovie();
    ASSERT_TRUE(encyclopedia && progress);
    const auto report = [&](std::int32_t code, std::int32_t type = 0, bool completed = false) {
        NetworkMessage message(qv::msg::Tutorial_StateUpdate);
        message.writeInt32(code);
        if (code == 0) {
            message.writeInt32(type);
            message.writeBool(completed);
        }
        m_server->send(message, qv::GameServer::SEND_MODE);
    };
    start();
    ASSERT_TRUE(pumpUntil([&] { return m_mode->getTutorialState() == 12; }));
    EXPECT_TRUE(encyclopedia->isVisible());
    // A first use with no type: no page, but the progress movie still hears of it.
    clearCalls(*encyclopedia);
    clearCalls(*progress);
    report(0, -1, false);
    ASSERT_TRUE(pumpUntil([&] { return !callsOf(*progress).empty(); }));
    EXPECT_EQ(callsOf(*progress), std::vector<std::string>{"AddCompletedAbility -1"});
    const auto pages = callsOf(*encyclopedia);
    EXPECT_EQ(std::count_if(pages.begin(), pages.end(),
                            [](const std::string& call) { return call.rfind("SetTutorialAbilityEncyclopedia", 0) == 0; }),
              0);
    EXPECT_EQ(pages.front(), "Controller 0");
    report(0, 6, true);
    report(2);
    ASSERT_TRUE(pumpUntil([&] { return callsOf(*progress).size() == 2; }));
    EXPECT_EQ(callsOf(*progress).back(), "AddCompletedAbility 3");
    // "Ok" at 13 with the ability completed and the bot killed goes to 14 first, then to 16.
    mode().setTutorialState(13);
    encyclopedia->getMovieView().sendCommand("Ok", "");
    EXPECT_EQ(mode().getStep(), 14);
    encyclopedia->getMovieView().sendCommand("Ok", "");
    EXPECT_EQ(mode().getStep(), 16);
    EXPECT_TRUE(mode().isTalking());
    // The box closed, the robot is silent.
    encyclopedia->getMovieView().sendCommand("Ok", "");
    EXPECT_EQ(mode().getStep(), 13);
    EXPECT_FALSE(encyclopedia->isVisible());
    EXPECT_FALSE(mode().isTalking());
    // An ability type outside the twelve, or a code unknown: dropped with a line each.
    report(0, 12, false);
    report(9);
    NetworkMessage cut(qv::msg::Tutorial_StateUpdate);
    m_server->send(cut, qv::GameServer::SEND_MODE);
    ASSERT_TRUE(pumpUntil([&] { return modeErrors() == 3; }));
}

TEST_F(TutorialGameModeClientTest, ReportsInTheBasicsAreIgnored)
{
    join(TutorialGameModeClient::Part::Basics);
    const auto encyclopedia = mode().getEncyclopediaMovie();
    clearCalls(*encyclopedia);
    NetworkMessage message(qv::msg::Tutorial_StateUpdate);
    message.writeInt32(1);
    m_server->send(message, qv::GameServer::SEND_MODE);
    testsupport::pumpFor({[this] { m_server->update(STEP); }, [this] { m_own->step(); }}, 30);
    EXPECT_EQ(mode().getStep(), 0);
    EXPECT_TRUE(callsOf(*encyclopedia).empty());
}

TEST_F(TutorialGameModeClientTest, TheHostsPauseBlocksTheAbilityMenuUntilItsResume)
{
    join(TutorialGameModeClient::Part::Abilities);
    start();
    // The encyclopedia's first page holds the game; its "Ok" has the host go on.
    ASSERT_TRUE(pumpUntil([&] { return mode().isTutorialPaused(); }));
    EXPECT_TRUE(mode().getAbilitySystem()->isMenuBlocked());
    mode().getEncyclopediaMovie()->getMovieView().sendCommand("Ok", "");
    ASSERT_TRUE(pumpUntil([&] { return !mode().isTutorialPaused(); }));
    EXPECT_FALSE(mode().getAbilitySystem()->isMenuBlocked());
}

} // namespace
} // namespace clientmodetest
