#include "ClientModeFixture.h"

#include "game/client/modes/ChallengeMissions.h"
#include "game/client/modes/DefaultGameModeClient.h"
#include "game/client/systems/DPCHud.h"
#include "game/shared/DPChallengeStartedPayload.h"
#include "game/shared/DefaultGameModeStats.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "support/LogCapture.h"
#include "support/LoopbackMatch.h"
#include "support/MovieCalls.h"

namespace clientmodetest {
namespace {

using qv::DefaultGameModeClient;
using tamsic::network::NetworkMessage;

// The shared layer alone, with the results screen on as every mode but the deathmatch has it.
class PlainDefaultMode : public DefaultGameModeClient {
public:
    using DefaultGameModeClient::DefaultGameModeClient;
    using DefaultGameModeClient::modePlayers;
    using DefaultGameModeClient::setStats;
    bool canStart() override { return getLocalPlayer() != nullptr; }
    qv::GameModeType getGameModeType() const override { return qv::GameModeType::Deathmatch; }
    void createStats() override { setStats(std::make_shared<qv::DefaultGameModeStats>()); }
};

// The host's own client joined into the loopback match, its Default-layer mode driven step by step
// with a clock the test advances.
class DefaultGameModeClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_systems = std::make_unique<ClientSystems>();
        m_match = std::make_unique<testsupport::LoopbackMatch<>>([](tamsic::util::ConfigFile&) {});
        m_own = std::make_unique<JoinedClient<PlainDefaultMode>>(*m_systems, m_match->server, L"Own", true,
            [this](const qv::GameSettingsRecord& record) {
                return std::make_unique<PlainDefaultMode>(*m_systems->context, *m_systems->pools,
                    *m_systems->gameView, *m_systems->puzzleModel, nullptr, *m_systems->puzzleView,
                    record, &m_profile);
            });
        ASSERT_TRUE(m_match->pumpUntil([&] { return m_own->mode && m_own->client->getLocalPlayer(); },
            {[this] { m_own->step(); }}));
    }
    void TearDown() override
    {
        m_own.reset();
        EXPECT_TRUE(testsupport::closeAndFinishGoodbyes(
            m_match->server, gameClients(m_systems->context->m_gameClient.get(), m_match->clients), STEP));
        m_systems->context->m_gameClient.reset();
        m_match.reset();
        m_systems.reset();
    }

    PlainDefaultMode& mode() const { return *m_own->mode; }
    qv::Player& local() const { return *m_own->client->getLocalPlayer(); }

    // The host tells the dead local player of his challenge.
    void enterChallenge()
    {
        qv::DefaultGameModeStats stats;
        stats.addPlayer(local());
        mode().onDPChallengeStarted(stats.challengeStartedMessage(local().getId(), {}));
    }

    // Steps of the mode alone until the condition holds; the seconds that took, or -1 past the limit.
    float secondsUntil(const std::function<bool()>& done, float limit = 20.0f)
    {
        for (float elapsed = 0.0f; elapsed < limit; elapsed += STEP) {
            if (done())
                return elapsed;
            mode().updateClient(STEP);
        }
        return -1.0f;
    }

    std::unique_ptr<ClientSystems> m_systems;
    std::unique_ptr<testsupport::LoopbackMatch<>> m_match;
    std::unique_ptr<JoinedClient<PlainDefaultMode>> m_own;
    qv::PlayerProfile m_profile;
};

TEST_F(DefaultGameModeClientTest, TheResultsAfterADeathCloseAtTenSecondsAsOnContinueAndTheHowToFollows)
{
    const auto results = mode().getResultsMovie();
    const auto howTo = mode().getHowToMovie();
    ASSERT_TRUE(results && howTo);
    const struct {
        const char* close;
        bool byContinue;
    } cases[] = {{"by itself", false}, {"by Continue", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.close);
        mode().onRoundStarted();
        ASSERT_GE(secondsUntil([&] { return !mode().isCameraSliding(); }), 0.0f);
        enterChallenge();
        // Two seconds to the slide out, two for the slide: then the results, with their timer.
        const float shown = secondsUntil([&] { return results->isVisible(); });
        EXPECT_NEAR(shown, 4.0f, 0.1f);
        EXPECT_FALSE(howTo->isVisible());
        EXPECT_EQ(mode().getResultsTimer(), 0.0f);
        if (c.byContinue) {
            results->getMovieView().sendCommand("Continue", "");
        } else {
            EXPECT_NEAR(secondsUntil([&] { return !results->isVisible(); }), qv::ResultsScreen::TIME, 0.1f);
        }
        EXPECT_FALSE(results->isVisible());
        EXPECT_TRUE(howTo->isVisible());
        EXPECT_EQ(mode().getResultsTimer(), -1.0f);
        const auto calls = callsOf(*results);
        EXPECT_NE(std::find(calls.begin(), calls.end(), "SetGameMode 0"), calls.end());
    }
}

TEST_F(DefaultGameModeClientTest, AChallengeStartIsTakenWholeOrDroppedWhateverStatisticsTheClientHolds)
{
    testsupport::LogCapture log;
    const auto errors = [&] { return log.count(tamsic::util::LogLevel::Error, L"onDPChallengeStarted"); };
    const std::uint8_t ownId = local().getId();
    // Cut short inside the statistics update: none of it is taken.
    NetworkMessage cut(qv::msg::Game_DPChallengeStarted);
    cut.writeInt32(7);
    cut.writeInt32(9);
    cut.writeInt8(ownId);
    mode().onDPChallengeStarted(cut);
    EXPECT_EQ(mode().getStats()->getRoundCount(), 0);
    EXPECT_EQ(errors(), 1u);
    EXPECT_FALSE(mode().isDesaturationActive());
    // Without statistics the update is passed over and the scores are read after it: a round count
    // of 7 is not taken for more scores than a match has players.
    mode().setStats(nullptr);
    qv::DPChallengeStartedPayload started{.stats = {.roundCount = 7, .rounds = 9, .player = {}}, .scores = {{.id = ownId, .score = 40}}};
    started.stats.player.id = ownId;
    mode().onDPChallengeStarted(qv::makeMessage(started));
    EXPECT_EQ(errors(), 1u);
    EXPECT_TRUE(mode().isDesaturationActive());
}

// The round ends for a local player in the round: the seconds until the camera slides out to the
// round-over view, and whether a win or loss jingle played.
struct RoundOverCase {
    const char* what;
    std::int32_t flags;
    float slideAfter;
    int jingles;
};

TEST_F(DefaultGameModeClientTest, InTheChallengeTheRoundOverViewWaitsForTheAwardAndComesWithoutMusic)
{
    const float rules = 3.0f + 1.0f + 2.5f; // DPCDecreaseLOIScoreTime, DPCResourceBarFadeInTime, DPCEndedWaitTime
    const RoundOverCase cases[] = {
        {"playing", qv::PLAYER_STATE_IN_ROUND, qv::BaseGameModeClient::WIN_LOSE_MUSIC_DELAY, 1},
        {"in the challenge", qv::PLAYER_STATE_IN_ROUND | qv::PLAYER_STATE_IN_DPC,
            rules + qv::BaseGameModeClient::WIN_LOSE_MUSIC_DELAY, 0},
    };
    const auto jingles = [&] {
        return m_systems->starts("global/music/Win") + m_systems->starts("global/music/Lose");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mode().onRoundStarted();
        ASSERT_GE(secondsUntil([&] { return !mode().isCameraSliding(); }), 0.0f);
        const int before = jingles();
        local().setStateFlags(c.flags);
        mode().onRoundEnded();
        EXPECT_EQ(mode().getDPCEndWaitTimer() >= 0.0f, (c.flags & qv::PLAYER_STATE_IN_DPC) != 0);
        EXPECT_NEAR(secondsUntil([&] { return mode().isAtRoundOverView(); }), c.slideAfter, 0.05f);
        EXPECT_EQ(jingles() - before, c.jingles);
    }
}

// The host's report of one explosion reaches the challenge's combo list field by field in the order
// the host writes them: each case sets fields that would show otherwise if read in another place.
TEST_F(DefaultGameModeClientTest, AComboReportFromTheHostReachesTheComboListInItsOrder)
{
    const std::shared_ptr<qv::DPCHud>& hud = mode().getDPCHud();
    ASSERT_TRUE(hud && hud->getChallenges());
    qv::ChallengeMissions missions(
        mode().modePlayers(), hud, {.playSound = [](const std::string&) {}, .roundRunning = [] { return true; }});
    const struct {
        const char* what;
        std::int32_t combos, lines, chainStep;
        bool progress, lineProgress, chained, reset, linesShown;
        std::int32_t count;
        std::vector<std::string> shown;
    } cases[] = {
        {"moved on, with a count", 9, 2, 4, true, false, false, false, false, 30,
         {"AddComboTransformation(4, 1, 0, 1, 30)"}},
        {"a chain's later step", 9, 2, 4, false, false, true, false, false, -1,
         {"AddComboTransformation(4, 0, 0, 1, -1)"}},
        {"lines shown, moved on by them", 9, 2, 4, false, true, false, false, true, -1,
         {"AddComboTransformation(2, 1, 1, 0, -1)"}},
        {"the progress starts over", 5, 0, 4, false, false, false, true, false, -1,
         {"AddComboTransformation(5, 0, 0, 0, -1)", "EmptyDPCComboList()"}},
    };
    for (const auto& c : cases) {
        hud->update(1.0f); // the spacing after the case before is over
        hud->emptyComboList();
        testsupport::clearMovieCalls(hud->getChallenges());
        NetworkMessage message(qv::msg::Game_DPChallengeMissionPlayerCombo);
        message.writeInt32(c.combos);
        message.writeInt32(c.lines);
        message.writeInt32(c.chainStep);
        for (const bool flag : {c.progress, c.lineProgress, c.chained, c.reset, c.linesShown})
            message.writeBool(flag);
        message.writeInt32(c.count);
        missions.onPlayerCombo(message);
        EXPECT_EQ(testsupport::movieCalls(hud->getChallenges()), c.shown) << c.what;
    }
}

} // namespace
} // namespace clientmodetest
