/*
 * Calls the challenge HUD directly and checks what reaches its three movies: the challenge panel,
 * the mission countdown and the respawn countdown. The fixture copies the movies, builds the
 * world's systems and then the HUD on their context. A test calls the HUD, passes time through
 * update(), and compares either the recorded movie calls as text or what a movie shows. The record
 * grows until clearCalls() empties it, so an expected list covers everything sent since then. The
 * table tests run all their rows on one HUD; in the banner and countdown tables each row starts
 * from the state the row before it left.
 */
#include "game/client/systems/DPCHud.h"

#include "engine/gui/GUI.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/MovieView.h"
#include "support/LogCapture.h"
#include "support/MovieCalls.h"
#include "support/OwnTestFolder.h"
#include "support/WorldSystems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using qv::DPCHud;
using testsupport::movieCalls;
using Calls = std::vector<std::string>;

namespace {

// Relative paths, used both to copy the movies in and, in AMissingMovieIsSkipped, to take two of
// them away again.
const char* const MOVIES[] = {"data/gui/DPCChallenges.gfx", "data/gui/DPCChallengesTimer.gfx",
                              "data/gui/DPCDeathMatchRespawnTimer.gfx"};

// Holds a freshly built HUD for each test. The movies must be in place before the HUD is made,
// because its constructor loads them and logs an error for one that is missing.
class DPCHudTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* movie : MOVIES)
            testsupport::copyGameDataFile(movie);
        m_systems = std::make_unique<testsupport::world::WorldSystems>();
        m_hud = std::make_unique<DPCHud>(*m_systems->context);
    }

    void TearDown() override
    {
        // The HUD was built on the context of the systems, so it goes first.
        m_hud.reset();
        m_systems.reset();
    }

    Calls challenges() const { return movieCalls(m_hud->getChallenges()); }

    // Empties the record of all three movies, so that a later comparison does not see the calls a
    // test made only to reach its starting state.
    void clearCalls() const
    {
        for (tamsic::gui::GUI* movie : {m_hud->getChallenges(), m_hud->getMissionTimer(), m_hud->getRespawnTimer()})
            testsupport::clearMovieCalls(movie);
    }

    // Every method call so far succeeded against the shipped movies.
    void expectCallsAccepted() const
    {
        // Looks at the outcome of each call, which the text comparisons leave out: a call can have
        // the expected name and arguments and still be refused by the movie. It dereferences the
        // three movies, so it suits only tests in which all of them loaded.
        for (tamsic::gui::GUI* movie : {m_hud->getChallenges(), m_hud->getMissionTimer(), m_hud->getRespawnTimer()})
            for (const auto& call : movie->getMovieView().methodCalls())
                EXPECT_TRUE(call.succeeded) << call.method;
    }

    // Declared first, so the folder exists before SetUp() copies into it and is destroyed after
    // the members below.
    testsupport::OwnTestFolder m_folder;
    testsupport::LogCapture m_log;
    std::unique_ptr<testsupport::world::WorldSystems> m_systems;
    std::unique_ptr<DPCHud> m_hud;
};

// The arguments of one onPlayerCombo() call, so that a table row can spell them in braces. The
// part called the rest in the cases below is total minus first: 9 and 2 leave 7. A value of 0
// means there is none, and the movie then gets -1 in its place.
struct Combo {
    std::int32_t total, first, second;
    DPCHud::ComboReport report;
    std::int32_t value;
};

void send(DPCHud& hud, const Combo& c)
{
    hud.onPlayerCombo(c.total, c.first, c.second, c.report, c.value);
}

} // namespace

// Positions and sizes are fractions of the screen. The width comes to 400 / 1024 * 0.6 = 0.234, so
// a centred timer starts at 0.5 - 0.117 = 0.383. Changing the place moves the second coordinate
// from 0.105 to 0.72.
TEST_F(DPCHudTest, StartsWithEveryMovieHiddenAndTheRespawnTimerPausedLowAndSmall)
{
    // The lines below dereference these pointers, so a movie that did not load has to end the test
    // here.
    ASSERT_TRUE(m_hud->getChallenges() && m_hud->getMissionTimer() && m_hud->getRespawnTimer());
    for (tamsic::gui::GUI* movie : {m_hud->getChallenges(), m_hud->getMissionTimer(), m_hud->getRespawnTimer()})
        EXPECT_FALSE(movie->isVisible());
    const tamsic::gui::GUI& respawn = *m_hud->getRespawnTimer();
    EXPECT_TRUE(respawn.getMovieView().isPaused());
    // Authored 400 wide for a 1024-wide screen, at 0.6.
    EXPECT_NEAR(respawn.getWidth(), 400.0f / 1024.0f * 0.6f, 2e-3f);
    EXPECT_NEAR(respawn.getPosition().first, 0.5f - respawn.getWidth() / 2.0f, 1e-3f);
    EXPECT_NEAR(respawn.getPosition().second, 0.105f, 1e-3f);
    m_hud->placeRespawnTimer(DPCHud::TimerPlace::High);
    EXPECT_NEAR(respawn.getPosition().second, 0.72f, 1e-3f);
    EXPECT_TRUE(m_log.at(tamsic::util::LogLevel::Error).empty());
}

// In the expected text the arguments are the count, whether the entry skipped the spacing, whether
// it is the first part, whether it is the second part, and the value or -1. With progress and
// lines shown, the rest (7) skips the spacing while the first part (2) still waits its turn. The
// clamping row shows that the rest is taken from the raw counts: 400 - 300 = 100, whereas clamped
// counts would leave 255 - 255 = 0.
TEST_F(DPCHudTest, APlayerComboTakesItsBranchAndSendsOrQueuesItsEntries)
{
    // Each case starts on an empty queue with the spacing free; "later" lists what leaves after one
    // more second.
    const struct {
        const char* name;
        bool busy; // an entry was sent just before, so the spacing holds
        Combo combo;
        Calls now;
        Calls later;
    } cases[] = {
        {"a value: second with the value", false, {9, 2, 4, {}, 30},
         {"AddComboTransformation(4, 0, 0, 1, 30)"}, {}},
        {"a value while busy waits", true, {9, 2, 4, {}, 30}, {},
         {"AddComboTransformation(4, 0, 0, 1, 30)"}},
        {"a value sent at once while busy", true, {9, 2, 4, {.progress = true}, 30},
         {"AddComboTransformation(4, 1, 0, 1, 30)"}, {}},
        {"chained: second without value", false, {9, 2, 4, {.chained = true, .linesShown = true}, 0},
         {"AddComboTransformation(4, 0, 0, 1, -1)"}, {}},
        {"lines shown: first, then the rest queued", false, {9, 2, 4, {.linesShown = true}, 0},
         {"AddComboTransformation(2, 0, 1, 0, -1)"}, {"AddComboTransformation(7, 0, 0, 0, -1)"}},
        {"lines shown with line progress: first at once, rest queued", true,
         {9, 2, 4, {.lineProgress = true, .linesShown = true}, 0},
         {"AddComboTransformation(2, 1, 1, 0, -1)"}, {"AddComboTransformation(7, 0, 0, 0, -1)"}},
        {"lines shown with progress: both at once", true, {9, 2, 4, {.progress = true, .linesShown = true}, 0},
         {"AddComboTransformation(7, 1, 0, 0, -1)"}, {"AddComboTransformation(2, 0, 1, 0, -1)"}},
        {"lines shown with nothing left after first", false, {2, 2, 4, {.linesShown = true}, 0},
         {"AddComboTransformation(2, 0, 1, 0, -1)"}, {}},
        {"lines shown without first falls to the total", false, {5, 0, 4, {.linesShown = true}, 0},
         {"AddComboTransformation(5, 0, 0, 0, -1)"}, {}},
        {"the total", false, {5, 0, 4, {}, 0},
         {"AddComboTransformation(5, 0, 0, 0, -1)"}, {}},
        {"nothing to show", false, {0, 0, 4, {}, 0}, {}, {}},
        {"a reset empties the list last", false, {5, 0, 4, {.reset = true}, 0},
         {"AddComboTransformation(5, 0, 0, 0, -1)", "EmptyDPCComboList()"}, {}},
        {"a reset drops what the combo queued", false, {9, 2, 4, {.reset = true, .linesShown = true}, 0},
         {"AddComboTransformation(2, 0, 1, 0, -1)", "EmptyDPCComboList()"}, {}},
        {"counts beyond a byte are clamped", false, {400, 300, -3, {.linesShown = true}, 0},
         {"AddComboTransformation(255, 0, 1, 0, -1)"}, {"AddComboTransformation(100, 0, 0, 0, -1)"}},
    };
    for (const auto& c : cases) {
        // Drops what the previous case left waiting and also frees the spacing, so the cases do
        // not depend on their order.
        m_hud->emptyComboList();
        // This entry goes out at once because of its progress flag and starts the spacing, which
        // makes an ordinary entry of the case wait.
        if (c.busy)
            send(*m_hud, {1, 0, 0, {.progress = true}, 0});
        // Removes the emptying call and the busy entry from the record; only the calls of the case
        // itself are compared.
        clearCalls();
        send(*m_hud, c.combo);
        EXPECT_EQ(challenges(), c.now) << c.name;
        clearCalls();
        // One second is longer than the half second between entries, so the single entry a case
        // may have queued leaves in this step.
        m_hud->update(1.0f);
        EXPECT_EQ(challenges(), c.later) << c.name;
    }
    expectCallsAccepted();
}

// The steps are sums of powers of two, which floats hold exactly, so the comparisons with half a
// second are not blurred by rounding.
TEST_F(DPCHudTest, QueuedCombosLeaveHalfASecondApartOverLongAndShortSteps)
{
    const Combo plain{3, 0, 0, {}, 0};
    // Two in one step: the first at once, the second half a second later.
    send(*m_hud, plain);
    send(*m_hud, {4, 0, 0, {}, 0});
    EXPECT_EQ(challenges().size(), 1u);
    m_hud->update(0.25f);
    // The steps now add up to exactly 0.5 s and the second combo still waits: the gap has to be
    // exceeded, not just reached. The next 0.125 s lets it go.
    m_hud->update(0.25f);
    EXPECT_EQ(challenges().size(), 1u);
    m_hud->update(0.125f);
    EXPECT_EQ(challenges(), (Calls{"AddComboTransformation(3, 0, 0, 0, -1)", "AddComboTransformation(4, 0, 0, 0, -1)"}));

    // Three waiting; one long step sends two and banks the remainder towards the third.
    clearCalls();
    // The combo sent just above started a new gap, so none of these three leaves on arrival.
    for (std::int32_t count : {5, 6, 7})
        send(*m_hud, {count, 0, 0, {}, 0});
    EXPECT_TRUE(challenges().empty());
    // Two gaps use 1.0 s of this step and at least 0.25 s stays banked. The next 0.125 s does not
    // get past half a second, but the 0.25 s after it does. Without the bank those two steps would
    // give only 0.375 s and the third combo would still be waiting.
    m_hud->update(1.25f);
    EXPECT_EQ(challenges().size(), 2u);
    m_hud->update(0.125f);
    EXPECT_EQ(challenges().size(), 2u);
    m_hud->update(0.25f);
    EXPECT_EQ(challenges(), (Calls{"AddComboTransformation(5, 0, 0, 0, -1)", "AddComboTransformation(6, 0, 0, 0, -1)",
                                   "AddComboTransformation(7, 0, 0, 0, -1)"}));

    // Once the last send is half a second past, a new combo goes at once.
    clearCalls();
    // Nothing is queued here, so this step sends nothing and just lets the gap run out.
    m_hud->update(0.5f);
    send(*m_hud, plain);
    EXPECT_EQ(challenges().size(), 1u);
}

TEST_F(DPCHudTest, EmptyingTheComboListDropsWhatWaits)
{
    for (std::int32_t count : {1, 2, 3})
        send(*m_hud, {count, 0, 0, {}, 0});
    // Three were sent but two are counted, because the first found the spacing free and left at
    // once.
    EXPECT_EQ(m_hud->getQueuedCombos(), 2u);
    m_hud->emptyComboList();
    EXPECT_EQ(m_hud->getQueuedCombos(), 0u);
    // Five seconds would be ample for both dropped combos, so their absence from the record shows
    // they are gone and not merely late.
    for (int step = 0; step < 10; ++step)
        m_hud->update(0.5f);
    EXPECT_EQ(challenges(), (Calls{"AddComboTransformation(1, 0, 0, 0, -1)", "EmptyDPCComboList()"}));
    // The emptied list takes the next combo at once.
    send(*m_hud, {8, 0, 0, {}, 0});
    EXPECT_EQ(challenges().back(), "AddComboTransformation(8, 0, 0, 0, -1)");
}

// Two movies are told about the end of a mission in different ways. The panel is cleared once per
// mission, without an argument when the player completed it and with 0 when it ended undone. The
// timer gets ClearDPCMission(-1) on each of his completions and again at the end.
TEST_F(DPCHudTest, TheMissionIsSetClearedOnceAndEnded)
{
    tamsic::gui::GUI& timer = *m_hud->getMissionTimer();
    m_hud->setMission(2, 40, 1);
    m_hud->updateMissionTimer(25);
    // A completion reported with a number other than 0 is somebody else's here, and it reaches
    // neither movie.
    m_hud->missionCompleted(3);
    EXPECT_EQ(challenges(), (Calls{"SetDPCMission(2, 40, 1)"}));
    EXPECT_EQ(movieCalls(&timer), (Calls{"UpdateDPCTimer(25)"}));

    m_hud->missionCompleted(0);
    // The repeat clears the timer again but not the panel, which already counts as cleared;
    // missionEnded() finds it cleared too. That gives one panel call against three timer calls.
    m_hud->missionCompleted(0);
    m_hud->missionEnded();
    EXPECT_EQ(challenges(), (Calls{"SetDPCMission(2, 40, 1)", "ClearDPCMission()"}));
    EXPECT_EQ(movieCalls(&timer), (Calls{"UpdateDPCTimer(25)", "ClearDPCMission(-1)", "ClearDPCMission(-1)",
                                         "ClearDPCMission(-1)"}));

    // A new mission is not cleared yet, so its end clears it on screen, as not done.
    clearCalls();
    m_hud->setMission(1, 5, 0);
    m_hud->missionEnded();
    EXPECT_EQ(challenges(), (Calls{"SetDPCMission(1, 5, 0)", "ClearDPCMission(0)"}));
    expectCallsAccepted();
}

// The panel as the player reads it: "Mission complete!" beside the mission he finished, from his
// completion to the next mission, whose number then shows alone; a mission that ends without him is
// not called complete.
TEST_F(DPCHudTest, TheDoneBannerShowsWithTheMissionItFinishedAndGoesWithTheNext)
{
    const platform::gui::MovieView& panel = m_hud->getChallenges()->getMovieView();
    const auto& elements = panel.definition().data().elements;
    // The movie view is asked about elements by index, so the element is looked up by its id and
    // its distance from the start serves as that index.
    const auto banner = std::find_if(elements.begin(), elements.end(), [](const auto& e) { return e.id == "cleared"; });
    // Without the element the distance would be one past the last index, so the test has to stop
    // before the lambda below uses it.
    ASSERT_NE(banner, elements.end());
    const auto bannerShown = [&] { return panel.isShown(static_cast<std::size_t>(banner - elements.begin())); };
    // The steps build on each other and must stay in this order. The mission value outlives the
    // end of its mission: it stays 5 until the next setMission() puts 7 there.
    const struct {
        std::string what;
        std::function<void()> event;
        bool done;
        std::u16string missionValue;
    } steps[] = {
        {"a mission", [&] { m_hud->setMission(1, 5, 0); }, false, u"5"},
        {"another player finishes it", [&] { m_hud->missionCompleted(2); }, false, u"5"},
        {"he finishes it", [&] { m_hud->missionCompleted(0); }, true, u"5"},
        {"it ends", [&] { m_hud->missionEnded(); }, true, u"5"},
        {"the next one", [&] { m_hud->setMission(1, 7, 0); }, false, u"7"},
        {"it ends without him", [&] { m_hud->missionEnded(); }, false, u"7"},
        {"the one after", [&] { m_hud->setMission(2, 3, 1); }, false, u"3"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.event();
        EXPECT_EQ(bannerShown(), step.done);
        EXPECT_EQ(panel.getVariable("missionValue"), step.missionValue);
    }
    expectCallsAccepted();
}

// Of the two countdowns the one that tells the player how long he has shows: "Back in" from ten
// seconds down, and above ten while no mission countdown runs; the mission's countdown beside the
// challenge's panel while "Back in" does not show, with nothing in it before its first count.
TEST_F(DPCHudTest, TheCountdownThatTellsThePlayersTimeShows)
{
    const platform::gui::MovieView& mission = m_hud->getMissionTimer()->getMovieView();
    const auto& elements = mission.definition().data().elements;
    const auto count = std::find_if(elements.begin(), elements.end(), [](const auto& e) { return e.id == "seconds"; });
    ASSERT_NE(count, elements.end());
    // Asks for both the movie and its count element to be showing, since a visible movie may still
    // have an empty count.
    const auto missionCountShown = [&] {
        return m_hud->getMissionTimer()->isVisible() && mission.isShown(static_cast<std::size_t>(count - elements.begin()));
    };
    // The same wait of 11 shows or hides depending on the mission's countdown: it is held back
    // while that runs and returns on missionEnded() without a new respawn update. At 10 and below
    // it stays in front even when a mission count of 10 arrives.
    const struct {
        const char* what;
        std::function<void()> event;
        bool backIn;
        bool missionCount;
    } steps[] = {
        {"a mission on the board, no count yet", [&] { m_hud->setMission(3, 4, 6); }, false, false},
        {"a wait longer than ten seconds", [&] { m_hud->updateRespawnTimer(13); }, true, false},
        {"another's completion starts the mission's countdown and holds the wait",
         [&] {
             m_hud->updateMissionTimer(10);
             m_hud->updateRespawnTimer(11);
         },
         false, true},
        {"the countdown runs", [&] { m_hud->updateMissionTimer(9); }, false, true},
        {"the mission ends", [&] { m_hud->missionEnded(); }, true, false},
        {"the next mission", [&] { m_hud->setMission(1, 2, 6); }, true, false},
        {"ten seconds left", [&] { m_hud->updateRespawnTimer(10); }, true, false},
        {"a completion's countdown under ten", [&] { m_hud->updateMissionTimer(10); }, true, false},
        {"the wait hidden", [&] { m_hud->hideRespawnTimer(); }, false, true},
        {"shown again", [&] { m_hud->showRespawnTimerAt(DPCHud::TimerPlace::High); }, true, false},
        {"no wait any more", [&] { m_hud->updateRespawnTimer(-1); }, false, true},
    };
    m_hud->showChallenges();
    m_hud->showRespawnTimer();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.event();
        EXPECT_EQ(m_hud->getRespawnTimer()->isVisible(), step.backIn);
        EXPECT_EQ(missionCountShown(), step.missionCount);
        EXPECT_TRUE(m_hud->getChallenges()->isVisible());
    }
    // The place given by showRespawnTimerAt() in the table still holds after the wait has ended.
    EXPECT_NEAR(m_hud->getRespawnTimer()->getPosition().second, 0.72f, 1e-3f);
    m_hud->hideAll();
    for (tamsic::gui::GUI* movie : {m_hud->getChallenges(), m_hud->getMissionTimer(), m_hud->getRespawnTimer()})
        EXPECT_FALSE(movie->isVisible());
    // A count arriving after hideAll() does not bring the timer back by itself; it has to be shown
    // again first.
    m_hud->updateRespawnTimer(5);
    EXPECT_FALSE(m_hud->getRespawnTimer()->isVisible());
    expectCallsAccepted();
}

// A hide ends the challenge on screen with both its counts: on his next fall neither shows before a
// count of its own, and a mission count from the last fall no longer holds "Back in" above ten.
TEST_F(DPCHudTest, AHideForgetsBothCountsSoTheNextFallShowsNoneOfTheLast)
{
    const platform::gui::MovieView& mission = m_hud->getMissionTimer()->getMovieView();
    const auto& elements = mission.definition().data().elements;
    const auto count = std::find_if(elements.begin(), elements.end(), [](const auto& e) { return e.id == "seconds"; });
    ASSERT_NE(count, elements.end());
    const auto missionCountShown = [&] {
        return m_hud->getMissionTimer()->isVisible() && mission.isShown(static_cast<std::size_t>(count - elements.begin()));
    };
    // The counts of 8 and 4 are set before hideAll() and must leave no trace after it. Showing the
    // respawn timer then gives nothing until a new count comes, and a wait of 20 appears at once,
    // which a remembered mission count of 8 would have held back.
    const struct {
        const char* what;
        std::function<void()> event;
        bool backIn;
        bool missionCount;
    } steps[] = {
        {"on the challenge's board, a mission count running",
         [&] {
             m_hud->showChallenges();
             m_hud->setMission(3, 4, 6);
             m_hud->updateMissionTimer(8);
         },
         false, true},
        {"four seconds to wait", [&] {
             m_hud->updateRespawnTimer(4);
             m_hud->showRespawnTimer();
         },
         true, false},
        {"back in the round", [&] { m_hud->hideAll(); }, false, false},
        {"his next fall, before its first count", [&] { m_hud->showRespawnTimerAt(DPCHud::TimerPlace::High); }, false, false},
        {"a wait longer than ten seconds", [&] { m_hud->updateRespawnTimer(20); }, true, false},
        {"on the challenge's board again, before a mission count", [&] {
             m_hud->hideRespawnTimer();
             m_hud->showChallenges();
         },
         false, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.event();
        EXPECT_EQ(m_hud->getRespawnTimer()->isVisible(), step.backIn);
        EXPECT_EQ(missionCountShown(), step.missionCount);
    }
    expectCallsAccepted();
}

// Each HUD method called here has to cope with a panel or respawn timer that is null, while the
// one movie that did load keeps working.
TEST_F(DPCHudTest, AMissingMovieIsSkipped)
{
    m_hud.reset();
    std::filesystem::remove("data/gui/DPCChallenges.gfx");
    std::filesystem::remove("data/gui/DPCDeathMatchRespawnTimer.gfx");
    // The two errors expected below must come from the second construction alone.
    m_log.clear();
    m_hud = std::make_unique<DPCHud>(*m_systems->context);
    EXPECT_FALSE(m_hud->getChallenges());
    EXPECT_FALSE(m_hud->getRespawnTimer());
    ASSERT_TRUE(m_hud->getMissionTimer());
    EXPECT_EQ(m_log.at(tamsic::util::LogLevel::Error).size(), 2u);
    send(*m_hud, {3, 0, 0, {.reset = true}, 0});
    m_hud->setMission(1, 2, 3);
    m_hud->missionCompleted(0);
    m_hud->updateRespawnTimer(5);
    m_hud->showRespawnTimerAt(DPCHud::TimerPlace::Low);
    m_hud->showChallenges();
    m_hud->render(1.0f);
    // The completion still reaches the remaining movie, although the panel it would also have
    // cleared is absent.
    EXPECT_EQ(movieCalls(m_hud->getMissionTimer()), (Calls{"ClearDPCMission(-1)"}));
}
