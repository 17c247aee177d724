/*
 * Drives a TargetingSystem the way a client would: tests build network messages, hand them over
 * through an AbilityMessageReader, and let time pass with the radar's own update. Results are read
 * back from the calls recorded by a stub movie, the sounds started, the log, and the radar's map
 * of entries. Recorded calls pile up over a test, so a test that checks a later step clears them
 * first. Player 1 is the local player throughout, and missiles aimed at that player are the ones
 * expected on the radar.
 */
#include "game/client/abilityvisuals/TargetingSystem.h"

#include "game/client/abilityvisuals/MissilePools.h"
#include "game/shared/CityId.h"
#include "game/shared/GameMessages.h"
#include "game/shared/ResourceAbilityType.h"
#include "tests/game/client/abilityvisuals/AbilityTestContext.h"
#include "support/LogCapture.h"
#include "support/MovieFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace qv {
namespace {

using tamsic::network::NetworkMessage;

using abilitytest::abilityMessage;
using abilitytest::flight;
using abilitytest::missileUpdate;

// The fixture passes itself to the radar as its context, so a test changes the radar's
// surroundings through the inherited players, rules and input settings. Player 3 is the ordinary
// opponent; player 2 has a Sly Sub city, so launches by 2 take the delayed path.
class TargetingSystemTest : public abilitytest::AbilityFixture {
protected:
    void SetUp() override
    {
        AbilityFixture::SetUp();
        // The movie file has to exist before the radar is built. The assertion on hasMovie then
        // ends a failed set-up before getMovie is dereferenced, here or in a test body.
        testsupport::writeMovie("data/gui/TargetingSystem.gfx", radarMovie());
        addPlayer(1, 0);
        addPlayer(2, 5, qv::toWire(qv::CityId::SlySub));
        addPlayer(3, 2);
        m_localId = 1;
        // This value comes back as the third argument of SetReflectable in the launch test.
        m_players[0]->setResource(qv::ResourceKind::Defense, 2500);
        m_radar = std::make_unique<TargetingSystem>(*this);
        ASSERT_TRUE(m_radar->hasMovie());
        // Drops calls made while the radar was being built, so a test's expected list starts with
        // its own first message.
        m_radar->getMovie()->getMovieView().clearRecords();
    }

    static testsupport::MovieSource radarMovie()
    {
        testsupport::MovieSource source;
        source.body = "method AddMissile nothing\nmethod UpdateMissile nothing\nmethod RemoveMissile nothing\n"
                      "method SetReflectable nothing\nmethod SetRadarJam nothing\n";
        return source;
    }

    // Takes a message, unlike the radar's own update, which takes a time step and a controller
    // position. Going through the reader means a test covers the parsing as well as the effect.
    void update(const NetworkMessage& message)
    {
        AbilityMessageReader reader(message);
        m_radar->onAbilityUpdate(reader);
    }

    std::vector<std::string> radarCalls() const { return calls(*m_radar->getMovie()); }
    std::ptrdiff_t countCalls(const std::string& method) const
    {
        // Kept in a local because radarCalls returns a new vector on each call, and begin and end
        // must come from the same one.
        const std::vector<std::string> names = radarCalls();
        return std::count(names.begin(), names.end(), method);
    }
    // Clears the movie's call records and nothing else. Missiles the radar holds stay: part 52 of
    // the triple missile still counts among the three entries after the breakup.
    void forget() { m_radar->getMovie()->getMovieView().clearRecords(); }
    // The methods of the calls that named the missile: a call naming one gives it a row of the list.
    std::vector<std::string> callsNaming(std::int32_t missileId) const
    {
        std::vector<std::string> named;
        for (const auto& call : m_radar->getMovie()->getMovieView().methodCalls())
            if (!call.arguments.empty() && call.arguments[0] == platform::gui::Value(missileId))
                named.push_back(call.method);
        return named;
    }

    // As a member of the derived class it is destroyed before the fixture base whose players and
    // signals it was built on.
    std::unique_ptr<TargetingSystem> m_radar;
};

TEST_F(TargetingSystemTest, ALaunchAtTheLocalPlayerIsShownWithItsProgressAndAWarning)
{
    // A travel time of 10 with 2.5 elapsed gives the progress 2.5 / 10 = 0.25 expected in the
    // first recorded call.
    MissileStateBlock state = flight(10.0f, 2.5f);
    state.reflectable = 1;
    // The arguments after the kind are the launching player, the target and the missile id: player
    // 3 fires missile 40 at player 1.
    update(missileUpdate(ResourceAbilityType::Missile, 7, MissileUpdateKind::Launched, 3, 1, 40, state));
    EXPECT_EQ(radarCalls(), (std::vector<std::string>{"UpdateMissile", "AddMissile", "SetReflectable"}));
    const auto& recorded = m_radar->getMovie()->getMovieView().methodCalls();
    EXPECT_EQ(recorded[0].arguments[1], platform::gui::Value(0.25));
    EXPECT_EQ(recorded[1].arguments[1], platform::gui::Value(0)); // island 2: the left side
    EXPECT_EQ(recorded[2].arguments[2], platform::gui::Value(2500));
    EXPECT_EQ(starts("global/sfx/strategy/IncomingWarning"), 1);

    forget();
    // Launcher and target are swapped, so this is the local player's own missile; it gets no row.
    update(missileUpdate(ResourceAbilityType::Missile, 8, MissileUpdateKind::Launched, 1, 3, 41, state));
    EXPECT_TRUE(radarCalls().empty()) << "not aimed at the local player";

    testsupport::LogCapture log(tamsic::util::LogLevel::Error);
    // Missile 40 is still held, so launching it again is logged as an error. The capture starts
    // just before, and the comparison demands exactly this one line.
    update(missileUpdate(ResourceAbilityType::Missile, 7, MissileUpdateKind::Launched, 3, 1, 40, state));
    EXPECT_EQ(log.at(tamsic::util::LogLevel::Error), (std::vector<std::wstring>{L"Targeting system already has added missile!"}));
}

// Until then the movie is not told of it at all, not even as the local player's Defense changes.
TEST_F(TargetingSystemTest, AMissileFromASlySubCityAppearsAfterTheDelayWithItsWarningThen)
{
    update(missileUpdate(ResourceAbilityType::Missile, 7, MissileUpdateKind::Launched, 2, 1, 40, flight(10.0f, 0.0f)));
    EXPECT_EQ(starts("global/sfx/strategy/IncomingWarning"), 0);
    m_radar->update(1.0f, 0.0f);
    m_players[0]->setResource(qv::ResourceKind::Defense, 3000);
    // A change during the delay neither shows the missile nor restarts its wait.
    update(missileUpdate(ResourceAbilityType::Missile, 7, MissileUpdateKind::Changed, 2, 1, 40, flight(8.0f, 1.0f)));
    // The default delay is 2. Time held is now 1.0 + 0.9 = 1.9, just short of it; the next step of
    // 0.2 brings it to 2.1 and the missile appears.
    m_radar->update(0.9f, 0.0f);
    EXPECT_EQ(callsNaming(40), std::vector<std::string>{});
    m_radar->update(0.2f, 0.0f);
    // Announced, then moved on by the rest of the step.
    EXPECT_EQ(callsNaming(40), (std::vector<std::string>{"UpdateMissile", "AddMissile", "SetReflectable", "UpdateMissile"}));
    EXPECT_EQ(starts("global/sfx/strategy/IncomingWarning"), 1);
}

// A Sly Sub missile gone while it waits out its delay, removed or turned on another player, never
// reaches the movie: it has no row there to take away.
TEST_F(TargetingSystemTest, ASlySubMissileGoneDuringItsDelayIsNeverNamedToTheMovie)
{
    const struct {
        const char* how;
        MissileUpdateKind kind;
        std::uint8_t targetId;
    } cases[] = {{"removed", MissileUpdateKind::Removed, 1}, {"turned on another", MissileUpdateKind::Changed, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Both cases reuse id 40 on the same radar, which works because the first leaves no entry
        // behind to clash with the second launch.
        update(missileUpdate(ResourceAbilityType::Missile, 7, MissileUpdateKind::Launched, 2, 1, 40, flight(10.0f, 0.0f)));
        m_radar->update(1.0f, 0.0f);
        update(missileUpdate(ResourceAbilityType::Missile, 7, c.kind, 2, c.targetId, 40, flight(10.0f, 1.0f)));
        EXPECT_TRUE(m_radar->getEntries().empty());
        // Brings the total to 3.0, past the delay of 2. Without this step a missile still waiting
        // would pass the check below as well.
        m_radar->update(2.0f, 0.0f);
        EXPECT_EQ(callsNaming(40), std::vector<std::string>{});
        forget();
    }
}

TEST_F(TargetingSystemTest, TheSlySubDelayIsTheRulesKeyAndNotAboveZeroGivesTheDefaultWithAWarning)
{
    // The rules have no value for the key yet, so this is the default, the 2.0 that the refused
    // values below fall back to.
    EXPECT_FLOAT_EQ(m_radar->getSlySubDelay(), TargetingSystem::DEFAULT_SLY_SUB_DELAY);
    const struct {
        float value;
        float delay;
        std::size_t warnings;
    } cases[] = {
        {3.0f, 3.0f, 0},
        {0.0f, 2.0f, 1},
        {-1.0f, 2.0f, 1},
        {std::numeric_limits<float>::infinity(), 2.0f, 1},
    };
    for (const auto& c : cases) {
        testsupport::LogCapture log;
        m_rules.setValue("CitySkillSlySubTargetingSystemDelayTime", c.value);
        // Built after the rule is set and with the capture already open, so the new value is the
        // one in force and a warning raised during construction is counted.
        const TargetingSystem radar(*this);
        EXPECT_FLOAT_EQ(radar.getSlySubDelay(), c.delay) << c.value;
        EXPECT_EQ(log.count(tamsic::util::LogLevel::Warning, L"CitySkillSlySubTargetingSystemDelayTime"), c.warnings) << c.value;
    }
}

TEST_F(TargetingSystemTest, UnderARadarJamMissilesAreAddedWithoutWarning)
{
    // The payload must be written in the order and widths in which the radar reads it. The message
    // that ends the jam carries a single byte.
    NetworkMessage jam = abilityMessage(msg::Game_PlayerResourceAbilityStarted, ResourceAbilityType::RadarJam, 3);
    jam.writeInt8(3);
    jam.writeInt8(1);
    jam.writeFloat(30.0f);
    AbilityMessageReader jamReader(jam);
    m_radar->onAbilityStarted(jamReader);
    EXPECT_TRUE(m_radar->isJammed());
    EXPECT_EQ(starts("/global/sfx/rsa/RadarJamActive"), 1);
    // The same kind of launch without a jam starts one warning. Here the row is still added and
    // the sound alone is held back.
    update(missileUpdate(ResourceAbilityType::Missile, 7, MissileUpdateKind::Launched, 3, 1, 40, flight(10.0f, 0.0f)));
    EXPECT_EQ(countCalls("AddMissile"), 1);
    EXPECT_EQ(starts("global/sfx/strategy/IncomingWarning"), 0);

    NetworkMessage ended = abilityMessage(msg::Game_PlayerResourceAbilityEnded, ResourceAbilityType::RadarJam, 3);
    ended.writeInt8(1);
    AbilityMessageReader endReader(ended);
    m_radar->onAbilityEnded(endReader);
    EXPECT_FALSE(m_radar->isJammed());
}

// The first two parts wait for the breakup; only the third shows until then, and at the breakup it is
// not sent a second time.
TEST_F(TargetingSystemTest, ATripleMissileShowsOneBlipUntilItBreaksUp)
{
    // The three parts share instance 9 and differ by missile id. It is the third to arrive that is
    // shown, not the one with the highest id as such.
    for (const std::uint16_t id : {std::uint16_t{50}, std::uint16_t{51}, std::uint16_t{52}})
        update(missileUpdate(ResourceAbilityType::TripleMissile, 9, MissileUpdateKind::Launched, 3, 1, id, flight(10.0f, 0.0f)));
    EXPECT_EQ(countCalls("AddMissile"), 1);
    EXPECT_EQ(m_radar->getEntries().size(), 1u);
    EXPECT_EQ(m_radar->getEntries().begin()->first, 52);

    forget();
    // The trailing true marks the breakup. It is sent for part 52 alone, yet releases 50 and 51 of
    // the same instance.
    update(missileUpdate(ResourceAbilityType::TripleMissile, 9, MissileUpdateKind::Changed, 3, 1, 52, flight(10.0f, 3.0f), true));
    std::vector<std::int32_t> added;
    for (const auto& call : m_radar->getMovie()->getMovieView().methodCalls())
        if (call.method == "AddMissile")
            added.push_back(std::get<std::int32_t>(call.arguments[0]));
    EXPECT_EQ(added, (std::vector<std::int32_t>{50, 51}));
    EXPECT_EQ(m_radar->getEntries().size(), 3u);
    // Clearing the movie's records leaves the sounds alone, so this total covers launch and
    // breakup together: two warnings for three rows.
    EXPECT_EQ(starts("global/sfx/strategy/IncomingWarning"), 2);
}

// A triple missile removed before its breakup, or still flying when the round stops the radar, leaves
// no row of its held parts behind: the movie never heard of them.
TEST_F(TargetingSystemTest, TheHeldPartsOfATripleMissileAreNeverNamedToTheMovie)
{
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "removed" : "stopped");
        for (const std::uint16_t id : {std::uint16_t{50}, std::uint16_t{51}, std::uint16_t{52}})
            update(missileUpdate(ResourceAbilityType::TripleMissile, 9, MissileUpdateKind::Launched, 3, 1, id, flight(10.0f, 0.0f)));
        m_radar->update(1.0f, 0.0f);
        // Defense changes in both passes, from 2500 to 3000 in the first and back to 2500 in the
        // second, so each gives the radar a reason to refresh its rows while two parts are held.
        m_players[0]->setResource(qv::ResourceKind::Defense, removed ? 3000 : 2500);
        if (removed) {
            for (const std::uint16_t id : {std::uint16_t{50}, std::uint16_t{51}, std::uint16_t{52}})
                update(missileUpdate(ResourceAbilityType::TripleMissile, 9, MissileUpdateKind::Removed, 3, 1, id, flight(10.0f, 1.0f)));
        } else {
            // Stopping has to take down the row of part 52 and empty the entries without any
            // message from the host. This pass comes last, so nothing relies on the radar working
            // after a stop.
            m_radar->stop();
        }
        EXPECT_EQ(callsNaming(50), std::vector<std::string>{});
        EXPECT_EQ(callsNaming(51), std::vector<std::string>{});
        EXPECT_EQ(callsNaming(52).back(), "RemoveMissile");
        EXPECT_TRUE(m_radar->getEntries().empty());
        forget();
    }
}

TEST_F(TargetingSystemTest, TriplesWaitingForTheirBreakupAreBoundedByThePool)
{
    testsupport::LogCapture log;
    // Uses the instance number as the missile id too, so no two first parts clash.
    const auto firstPart = [&](std::int32_t instance) {
        update(missileUpdate(ResourceAbilityType::TripleMissile, instance, MissileUpdateKind::Launched, 3, 1,
                             static_cast<std::uint16_t>(instance), flight(10.0f, 0.0f)));
    };
    const auto pool = static_cast<std::int32_t>(MissilePools::SETS_PER_POOL);
    // The bound is inclusive on purpose: instances 0 to pool - 1 fill the waiting places, and
    // instance pool is the one too many that the warning names.
    for (std::int32_t instance = 0; instance <= pool; ++instance)
        firstPart(instance);
    EXPECT_EQ(log.count(tamsic::util::LogLevel::Warning, L"Triple missile " + std::to_wstring(pool)), 1u);
    // A triple already waiting still takes its parts.
    update(missileUpdate(ResourceAbilityType::TripleMissile, 0, MissileUpdateKind::Launched, 3, 1, 1000, flight(10.0f, 0.0f)));
    // Instance 0 has now received 0, 1000 and 1001. The third to arrive is the one shown, so an
    // entry for 1001 proves that both earlier parts were counted.
    update(missileUpdate(ResourceAbilityType::TripleMissile, 0, MissileUpdateKind::Launched, 3, 1, 1001, flight(10.0f, 0.0f)));
    EXPECT_EQ(m_radar->getEntries().count(1001), 1u);
    EXPECT_EQ(log.count(tamsic::util::LogLevel::Warning, L"Triple missile "), 1u);
}

TEST_F(TargetingSystemTest, ReflectionsBringMissilesOnAndOffTheRadar)
{
    MissileStateBlock back = flight(8.0f, 1.0f);
    back.reflected = 1;
    // Missile 60 was not launched at the local player before; a change marked as reflected is
    // enough to add it, with its warning.
    update(missileUpdate(ResourceAbilityType::Missile, 7, MissileUpdateKind::Changed, 3, 1, 60, back));
    EXPECT_EQ(m_radar->getEntries().count(60), 1u);
    EXPECT_EQ(starts("global/sfx/strategy/IncomingWarning"), 1);

    forget();
    // The target is now player 3, so the row goes. The exact list also shows that no progress is
    // sent for a missile on its way out.
    update(missileUpdate(ResourceAbilityType::Missile, 7, MissileUpdateKind::Changed, 1, 3, 60, back));
    EXPECT_EQ(radarCalls(), (std::vector<std::string>{"RemoveMissile"}));
    EXPECT_TRUE(m_radar->getEntries().empty());
}

TEST_F(TargetingSystemTest, PausedMissilesHoldTheirProgressAndABoostJumps)
{
    MissileStateBlock state = flight(10.0f, 2.0f);
    update(missileUpdate(ResourceAbilityType::Missile, 7, MissileUpdateKind::Launched, 3, 1, 40, state));
    state.paused = 1;
    update(missileUpdate(ResourceAbilityType::Missile, 7, MissileUpdateKind::Changed, 3, 1, 40, state));
    // Unpaused, this step would take the progress from 2 / 10 = 0.2 to 0.3.
    m_radar->update(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(m_radar->getEntries().at(40).progress.getProgress(), 0.2f);
    state.paused = 0;
    state.travelTime = 4.0f;
    // With 2 elapsed of a travel time now 4, progress is 2 / 4 = 0.5 as soon as the message is
    // handled, with no time step between.
    update(missileUpdate(ResourceAbilityType::Missile, 7, MissileUpdateKind::Changed, 3, 1, 40, state));
    EXPECT_FLOAT_EQ(m_radar->getEntries().at(40).progress.getProgress(), 0.5f);
}

TEST_F(TargetingSystemTest, TheLocalPlayersDeathClearsTheRadarOnTheNextUpdate)
{
    update(missileUpdate(ResourceAbilityType::Missile, 7, MissileUpdateKind::Launched, 3, 1, 40, flight(10.0f, 0.0f)));
    m_players[0]->setHealth(0);
    forget();
    // The records were cleared after the death, so the removal seen below comes from handling this
    // message. The missile is dropped even though the message itself reports it as still flying at
    // the local player.
    update(missileUpdate(ResourceAbilityType::Missile, 7, MissileUpdateKind::Changed, 3, 1, 40, flight(10.0f, 1.0f)));
    EXPECT_EQ(radarCalls(), (std::vector<std::string>{"RemoveMissile"}));
    EXPECT_TRUE(m_radar->getEntries().empty());
}

TEST_F(TargetingSystemTest, TheRadarSlidesByTheControllersPosition)
{
    // A time step of zero shows that the position follows the controller value directly and not
    // the time passed.
    m_radar->update(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(m_radar->getMovie()->getPosition().second, 0.06f);
    m_mouseControllerDisabled = true;
    // The flag is set before the signal goes out, so a listener that reads the setting in response
    // finds the new value.
    m_inputSettingsChanged.emit();
    m_radar->update(0.0f, 0.5f);
    EXPECT_FLOAT_EQ(m_radar->getMovie()->getPosition().second, -0.01f);
}

TEST_F(TargetingSystemTest, BadUpdatesFromTheHostAreDroppedWithALine)
{
    // Progress is elapsed time over travel time, so a travel time of zero has no usable result.
    // Each of the three blocks spoils a single field of a flight, which ties the refusal to that
    // field.
    MissileStateBlock zeroTime = flight(0.0f, 0.0f);
    MissileStateBlock badScale = flight(5.0f, 0.0f);
    badScale.curveScale = 1.5f;
    MissileStateBlock badExponent = flight(5.0f, 0.0f);
    badExponent.curveExponent = -1.0f;
    // Ends after two bytes of payload, long before a whole missile state, to cover a read that
    // runs out of data.
    NetworkMessage cut = abilityMessage(msg::Game_PlayerResourceAbilityUpdate, ResourceAbilityType::Missile, 7);
    cut.writeInt8(0);
    cut.writeInt8(3);
    const NetworkMessage bad[] = {
        missileUpdate(ResourceAbilityType::Missile, 7, MissileUpdateKind::Launched, 3, 1, 40, zeroTime),
        missileUpdate(ResourceAbilityType::Missile, 7, MissileUpdateKind::Launched, 3, 1, 41, badScale),
        missileUpdate(ResourceAbilityType::Missile, 7, MissileUpdateKind::Launched, 3, 1, 42, badExponent),
        cut,
    };
    for (const NetworkMessage& message : bad) {
        // A new capture for each message, so that each must log exactly one error; a shared one
        // could hide a silent drop behind a message that logs twice. The launches use ids 40, 41
        // and 42, so none can be refused as a duplicate.
        testsupport::LogCapture log(tamsic::util::LogLevel::Error);
        update(message);
        EXPECT_EQ(log.at(tamsic::util::LogLevel::Error).size(), 1u);
    }
    EXPECT_TRUE(m_radar->getEntries().empty());
    EXPECT_TRUE(radarCalls().empty());
}

} // namespace
} // namespace qv
