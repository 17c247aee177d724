/*
 * Drives the missile manager directly with hand-built updates and messages and checks what it
 * shows, plays and reports. Launches, changes and removals name a missile by its id; the fixture
 * records city hits, kill effects and sounds, and the pools show whether model sets were taken and
 * given back. Rumble is followed from the curve function through the manager to the motors of a
 * fake pad or a virtual controller. Time passes only through update and updateRumble, which the
 * tests call with chosen steps.
 */
#include "game/client/abilityvisuals/MissileVisualizerManager.h"

#include "engine/network/NetworkMessage.h"
#include "game/client/abilityvisuals/MissileDefenseVisualizer.h"
#include "game/client/abilityvisuals/MissileVisualizer.h"
#include "game/client/abilityvisuals/TripleMissileVisualizer.h"
#include "game/shared/GameMessages.h"
#include "platform/input/PadMachine.h"
#include "tests/game/client/abilityvisuals/MissileFixture.h"
#include "support/GameControllers.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(MissileRumble, CurvesGiveTheirMotorValuesAndEnd)
{
    // Swell climbs to 1 at t = 1, falls back to 0.5 at 1.5 and is over at 2; Fade is over at 1 and
    // Bump at 0.5. Swell and Fade give both motors the same value, while Bump's first value is
    // about 0.7 of its second: 0.2475 against 0.3536. The end time itself already counts as over.
    const struct {
        RumbleCurve curve;
        float t;
        bool running;
        float first;
        float second;
    } cases[] = {
        {RumbleCurve::Swell, 0.5f, true, 0.5f, 0.5f},     {RumbleCurve::Swell, 1.0f, true, 1.0f, 1.0f},
        {RumbleCurve::Swell, 1.5f, true, 0.5f, 0.5f},     {RumbleCurve::Swell, 2.0f, false, 0.0f, 0.0f},
        {RumbleCurve::Fade, 0.25f, true, 0.5f, 0.5f},     {RumbleCurve::Fade, 1.0f, false, 0.0f, 0.0f},
        {RumbleCurve::Bump, 0.25f, true, 0.2475f, 0.3536f}, {RumbleCurve::Bump, 0.5f, false, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        float first = 0.0f;
        float second = 0.0f;
        EXPECT_EQ(rumbleAt(c.curve, c.t, first, second), c.running) << static_cast<int>(c.curve) << " at " << c.t;
        // Once a curve has ended only its return value matters, so the zeros in those rows are not
        // compared.
        if (c.running) {
            EXPECT_NEAR(first, c.first, 1e-3f);
            EXPECT_NEAR(second, c.second, 1e-3f);
        }
    }
}

class MissileVisualizerManagerTest : public abilitytest::MissileFixture {
protected:
    void SetUp() override
    {
        platform::input::padMachine::plug(0); // before the input system looks for pads
        MissileFixture::SetUp();
        // The arguments are player id and globe slot. Ids and slots differ on purpose, so a test
        // can tell whether it was given the one or the other.
        addPlayer(1, 0);
        addPlayer(2, 3);
        m_localId = 1;
        m_cityNodes[1] = std::make_shared<tamsic::scene::Entity>();
        m_cityNodes[2] = std::make_shared<tamsic::scene::Entity>();
        // Rumble needs this to be true; with mouse control active a hit starts none.
        m_mouseControllerDisabled = true;
        m_manager = std::make_unique<MissileVisualizerManager>(*this, *m_missilePools);
    }

    void TearDown() override
    {
        m_manager.reset(); // its visuals give their sets back while the engine systems are there
        MissileFixture::TearDown();
    }

    // Builds a removal that counts as a hit for 12 damage. No missile id is set, so the effects on
    // city, rumble and cue can be tested without a launched visual; a test that wants one to
    // explode fills in the id.
    static MissileUpdate removal(std::uint8_t sender, std::uint8_t target, bool killed, bool shieldBroken = false)
    {
        MissileUpdate update;
        update.kind = MissileUpdateKind::Removed;
        update.senderId = sender;
        update.targetId = target;
        update.impact.hit = 1;
        update.impact.killed = killed ? 1 : 0;
        update.impact.shieldBroken = shieldBroken ? 1 : 0;
        update.impact.damage = 12;
        return update;
    }

    // Builds a launch on a plain course, with scale and exponent 1, so progress grows evenly with
    // time. The default instance id is shared, which lets three calls with different missile ids
    // form one triple missile.
    static MissileUpdate launch(ResourceAbilityType type, std::uint8_t sender, std::uint8_t target, std::uint16_t id,
                                float travelTime = 10.0f, std::int32_t instance = 7)
    {
        MissileUpdate update;
        update.type = type;
        update.instanceId = instance;
        update.kind = MissileUpdateKind::Launched;
        update.senderId = sender;
        update.targetId = target;
        update.missileId = id;
        update.state.travelTime = travelTime;
        update.state.curveScale = 1.0f;
        update.state.curveExponent = 1.0f;
        return update;
    }

    std::unique_ptr<MissileVisualizerManager> m_manager;
};

TEST_F(MissileVisualizerManagerTest, ATripleMissileShowsOnceItsThirdPartIsAnnouncedAllOnOneCurve)
{
    m_manager->onMissileLaunched(launch(ResourceAbilityType::TripleMissile, 2, 1, 50));
    m_manager->onMissileLaunched(launch(ResourceAbilityType::TripleMissile, 2, 1, 51));
    // A repeated id must not count as the third part: after 50, 51 and 51 two parts are waiting
    // and nothing is shown.
    m_manager->onMissileLaunched(launch(ResourceAbilityType::TripleMissile, 2, 1, 51));
    EXPECT_TRUE(m_manager->getVisuals().empty());
    EXPECT_EQ(m_manager->getWaitingTripleParts(), 2u);
    m_manager->onMissileLaunched(launch(ResourceAbilityType::TripleMissile, 2, 1, 52));
    ASSERT_EQ(m_manager->getVisuals().size(), 3u);
    EXPECT_EQ(m_manager->getWaitingTripleParts(), 0u);
    // A variant of -1 means that none was chosen, so the first part is checked for a real one
    // before the others are compared with it.
    const std::int32_t variant = m_manager->getVisuals()[0]->getCurveVariant();
    EXPECT_GE(variant, 0);
    for (const auto& part : m_manager->getVisuals())
        EXPECT_EQ(part->getCurveVariant(), variant);
    // Each part number has a pool of its own, so a whole triple takes one set from each of three
    // pools.
    for (std::int32_t part = 0; part < 3; ++part)
        EXPECT_EQ(m_missilePools->available(ResourceAbilityType::TripleMissile, part), m_setsPerPool - 1);
}

// A change to a triple missile breaks its parts up only when the host's update says so.
TEST_F(MissileVisualizerManagerTest, ATriplesPartsBreakUpOnlyOnAChangeThatSaysSo)
{
    for (std::uint16_t id = 50; id < 53; ++id)
        m_manager->onMissileLaunched(launch(ResourceAbilityType::TripleMissile, 2, 1, id));
    ASSERT_EQ(m_manager->getVisuals().size(), 3u);
    // False comes first because the same three visuals are used for both rounds: they must come
    // through a plain change intact before the second round breaks them up.
    for (const bool breakup : {false, true}) {
        for (std::uint16_t id = 50; id < 53; ++id) {
            MissileUpdate changed = launch(ResourceAbilityType::TripleMissile, 2, 1, id);
            changed.kind = MissileUpdateKind::Changed;
            changed.breakup = breakup;
            m_manager->onMissileChanged(changed);
        }
        for (const auto& visual : m_manager->getVisuals())
            EXPECT_EQ(dynamic_cast<const TripleMissileVisualizer&>(*visual).isBrokenUp(), breakup) << breakup;
    }
}

TEST_F(MissileVisualizerManagerTest, PartsThatCannotLaunchGiveTheirSetsBackAndShowNothing)
{
    // A folder without curves makes every launch fail after the three parts have been gathered.
    AttackCurves::shared().loadCurves("nowhere/");
    testsupport::LogCapture log;
    for (std::uint16_t id = 50; id < 53; ++id)
        m_manager->onMissileLaunched(launch(ResourceAbilityType::TripleMissile, 2, 1, id));
    // The curves are shared by the whole process, so they are loaded again before the checks;
    // otherwise later tests would run without any.
    AttackCurves::shared().loadCurves("data/curves/");
    EXPECT_TRUE(m_manager->getVisuals().empty());
    // One warning for each of the three parts, which shows that a failing part does not keep the
    // others from being tried.
    EXPECT_EQ(log.count(tamsic::util::LogLevel::Warning, L"Could not find a valid missile curve!"), 3u);
    EXPECT_TRUE(poolsFull(m_setsPerPool));
}

TEST_F(MissileVisualizerManagerTest, AnInterceptorMeetsTheMissileItChasesAndOneWithoutATargetChasesNothing)
{
    m_manager->onMissileLaunched(launch(ResourceAbilityType::Missile, 2, 1, 40));
    // The missile needs 10 seconds and the interceptor 4. In 4 seconds the missile gets to 0.4 of
    // the curve, so the interceptor, flying the same curve from the other end, has to cover the
    // remaining 0.6 in that time. That is the progress scale expected below.
    MissileUpdate interceptor = launch(ResourceAbilityType::MissileDefense, 1, 2, 41, 4.0f);
    interceptor.state.reversed = 1;
    interceptor.chasedMissileId = 40;
    m_manager->onMissileLaunched(interceptor);
    ASSERT_EQ(m_manager->getVisuals().size(), 2u);
    const auto& missile = *m_manager->getVisuals()[0];
    const auto& chaser = dynamic_cast<const MissileDefenseVisualizer&>(*m_manager->getVisuals()[1]);
    EXPECT_EQ(chaser.getCurveVariant(), missile.getCurveVariant());
    EXPECT_NEAR(chaser.getProgressScale(), 0.6f, 1e-5f);
    // 250 steps of 0.016 make 4 seconds, the interceptor's whole travel time, so this is the
    // moment of meeting.
    for (int step = 0; step < 250; ++step)
        m_manager->update(0.016f);
    EXPECT_NEAR((chaser.getWorldPosition() - missile.getWorldPosition()).length(), 0.0f, 0.05f);

    // 65535 both marks "no missile to chase" and is a missile's id.
    m_manager->onMissileLaunched(launch(ResourceAbilityType::Missile, 2, 1, 0xFFFF));
    // The chased id is left unset while a missile with id 65535 is in flight. If the marker were
    // looked up as an id, the interceptor would take over that missile's curve; variant -1 and
    // scale 1 show that it does not.
    MissileUpdate blind = launch(ResourceAbilityType::MissileDefense, 1, 2, 42, 4.0f);
    blind.state.interceptorWithoutTarget = 1;
    m_manager->onMissileLaunched(blind);
    const auto& unaimed = dynamic_cast<const MissileDefenseVisualizer&>(*m_manager->findVisual(42));
    EXPECT_EQ(unaimed.getCurveVariant(), -1);
    EXPECT_FLOAT_EQ(unaimed.getProgressScale(), 1.0f);
}

TEST_F(MissileVisualizerManagerTest, TheLocalPlayersRadarJamDarkensHisIncomingMissilesUntilHeReflectsThem)
{
    m_manager->onMissileLaunched(launch(ResourceAbilityType::Missile, 2, 1, 40));
    // The fields are written in the order in which the manager reads them. The 9 appears again in
    // the end message below, which ties the two together.
    tamsic::network::NetworkMessage started(msg::Game_PlayerResourceAbilityStarted);
    started.writeInt8(toWire(ResourceAbilityType::RadarJam));
    started.writeInt8(0);
    started.writeInt32(9);
    started.writeInt8(2);
    started.writeInt8(1);
    started.writeFloat(30.0f);
    AbilityMessageReader jam(started);
    m_manager->onAbilityStarted(jam);
    // One missile was in flight before the jam and this one comes after it; both must be darkened.
    // The third flies away from the local player and stays clear.
    m_manager->onMissileLaunched(launch(ResourceAbilityType::Missile, 2, 1, 41));
    m_manager->onMissileLaunched(launch(ResourceAbilityType::Missile, 1, 2, 42));
    EXPECT_TRUE(m_manager->findVisual(40)->isJammedDisplay());
    EXPECT_TRUE(m_manager->findVisual(41)->isJammedDisplay());
    EXPECT_FALSE(m_manager->findVisual(42)->isJammedDisplay());

    MissileUpdate reflected = launch(ResourceAbilityType::Missile, 2, 1, 41);
    reflected.kind = MissileUpdateKind::Changed;
    // Reversed, the missile flies back to its sender and is no longer incoming for the local
    // player, so the jam lets go of it while missile 40 stays dark.
    reflected.state.reversed = 1;
    m_manager->onMissileChanged(reflected);
    m_manager->update(0.016f);
    EXPECT_FALSE(m_manager->findVisual(41)->isJammedDisplay());
    EXPECT_TRUE(m_manager->findVisual(40)->isJammedDisplay());

    tamsic::network::NetworkMessage ended(msg::Game_PlayerResourceAbilityEnded);
    ended.writeInt8(toWire(ResourceAbilityType::RadarJam));
    ended.writeInt8(0);
    ended.writeInt32(9);
    ended.writeInt8(1);
    AbilityMessageReader over(ended);
    m_manager->onAbilityEnded(over);
    // The end of the jam takes effect at once; no update is needed in between.
    EXPECT_FALSE(m_manager->findVisual(40)->isJammedDisplay());
}

TEST_F(MissileVisualizerManagerTest, ARemovedMissileExplodesAndItsSetGoesBackOnceDone)
{
    m_manager->onMissileLaunched(launch(ResourceAbilityType::MonsterMissile, 2, 1, 40));
    // The same launch again must neither add a second visual nor take a second set from the pool.
    m_manager->onMissileLaunched(launch(ResourceAbilityType::MonsterMissile, 2, 1, 40));
    ASSERT_EQ(m_manager->getVisuals().size(), 1u);
    EXPECT_EQ(m_missilePools->available(ResourceAbilityType::MonsterMissile, 0), m_setsPerPool - 1);
    MissileUpdate removed = removal(2, 1, false);
    // The id leads the removal to the visual that has to explode.
    removed.missileId = 40;
    m_manager->onMissileRemoved(removed);
    EXPECT_TRUE(m_manager->getVisuals()[0]->isImpacted());
    EXPECT_EQ(starts("global/sfx/rsa/MissileImpact"), 1);
    // The visual stays after its impact so that the explosion can play out; a step of exactly this
    // length finishes it and frees its set.
    m_manager->update(MissileVisualizer::DONE_AFTER_IMPACT);
    EXPECT_TRUE(m_manager->getVisuals().empty());
    EXPECT_TRUE(poolsFull(m_setsPerPool));
}

TEST_F(MissileVisualizerManagerTest, AHitOnTheLocalPlayerShakesPadZeroUntilTheCurveEnds)
{
    m_manager->onMissileRemoved(removal(2, 1, false));
    EXPECT_EQ(m_cityHits, (std::vector<std::pair<std::uint8_t, std::int32_t>>{{1, 12}}));
    ASSERT_EQ(m_manager->getRumbleCount(), 1u);
    // At 0.25 the second motor of the Bump curve stands at 0.3536, which is about 23,170 on the
    // motor's scale of 0 to 65535.
    m_manager->updateRumble(0.25f);
    EXPECT_NEAR(platform::input::padMachine::motors(0).right / 65535.0f, 0.3536f, 1e-3f);
    // 0.25 and 0.3 add up to 0.55, past Bump's end at 0.5. The motor must be set back to zero as
    // well, since it would otherwise keep its last value.
    m_manager->updateRumble(0.3f);
    EXPECT_EQ(m_manager->getRumbleCount(), 0u);
    EXPECT_EQ(platform::input::padMachine::motors(0).right, 0);
}

// The same hit with an SDL game controller as pad 0: the rumble reaches the controller's motors.
class MissileRumbleOnAControllerTest : public MissileVisualizerManagerTest {
protected:
    // A member is constructed before SetUp runs, so the controller is there when the input system
    // looks for pads.
    testsupport::GameControllers m_controllers;
};

TEST_F(MissileRumbleOnAControllerTest, AHitOnTheLocalPlayerShakesTheController)
{
    ASSERT_TRUE(m_input->isPadConnected(0));
    m_manager->onMissileRemoved(removal(2, 1, false));
    m_manager->updateRumble(0.25f);
    const testsupport::VirtualPad::Rumble shaking = m_controllers.pad().lastRumble();
    // The controller's high value carries the second motor value, the one read as the right motor
    // in the test above.
    EXPECT_NEAR(shaking.high / 65535.0f, 0.3536f, 1e-3f);
    m_manager->updateRumble(0.3f);
    EXPECT_EQ(m_controllers.pad().lastRumble(), (testsupport::VirtualPad::Rumble{0, 0}));
    EXPECT_TRUE(m_controllers.warnings().empty());
}

TEST_F(MissileVisualizerManagerTest, AKillOfTheLocalPlayerSwellsWithABump)
{
    m_manager->onMissileRemoved(removal(2, 1, true));
    // A kill runs two curves at once where a plain hit runs one. The kill effect is recorded under
    // the sender's id, 2, and not under the victim's.
    EXPECT_EQ(m_manager->getRumbleCount(), 2u);
    EXPECT_EQ(m_killEffects, (std::vector<std::uint8_t>{2}));
}

TEST_F(MissileVisualizerManagerTest, RumbleStaysSilentWithMouseControlAndStopsWhenSwitchedOff)
{
    m_mouseControllerDisabled = false;
    // The hit is dropped for rumble when it arrives, not merely muted, so nothing is left over to
    // start when the setting changes.
    m_manager->onMissileRemoved(removal(2, 1, false));
    EXPECT_EQ(m_manager->getRumbleCount(), 0u);

    m_mouseControllerDisabled = true;
    m_manager->onMissileRemoved(removal(2, 1, false, true));
    m_manager->updateRumble(0.1f);
    EXPECT_GT(platform::input::padMachine::motors(0).left, 0);
    // Only 0.2 has passed by the second step, before the end of any curve in the table above, so
    // the empty list comes from the switch and not from a curve running out.
    m_rumbleEnabled = false;
    m_manager->updateRumble(0.1f);
    EXPECT_EQ(platform::input::padMachine::motors(0).left, 0);
    EXPECT_EQ(platform::input::padMachine::motors(0).right, 0);
    EXPECT_EQ(m_manager->getRumbleCount(), 0u);
}

TEST_F(MissileVisualizerManagerTest, TheKillCueBeginsOnceAndTheTutorialNeverBeginsIt)
{
    // The local player is the sender here, so this is his own kill.
    m_manager->onMissileRemoved(removal(1, 2, true));
    EXPECT_TRUE(m_manager->isCueBegun());
    EXPECT_EQ(m_cityHits.size(), 1u);
    // Clearing also takes back the begun cue; if it didn't, the last check would still find it
    // begun.
    m_manager->clear();
    m_manager->disableMusicCue();
    m_manager->onLocalKill();
    EXPECT_FALSE(m_manager->isCueBegun());
}

TEST_F(MissileVisualizerManagerTest, ASwallowedMissileNamesItsLaunchersSlot)
{
    std::vector<std::int32_t> slots;
    tamsic::util::Connection connection = m_manager->missileSwallowed.connect([&slots](std::int32_t slot) { slots.push_back(slot); });
    MissileUpdate update = removal(2, 1, false);
    // A swallowed missile hits nothing, so the city must not be told. The signal carries 3, the
    // globe slot of launcher 2; the target's slot would be 0.
    update.impact.hit = 0;
    update.swallowed = true;
    m_manager->onMissileRemoved(update);
    EXPECT_EQ(slots, (std::vector<std::int32_t>{3}));
    EXPECT_TRUE(m_cityHits.empty());
}

// Whether the local player takes part and whether the host says a black hole swallowed the missile
// decide how the launched visual looks: darkened only when he takes no part, on the black hole's curve
// only when swallowed.
TEST_F(MissileVisualizerManagerTest, ALaunchShowsWhetherTheLocalPlayerTakesPartAndWhetherItIsSwallowed)
{
    // A third player is needed for a flight in which the local player is neither sender nor
    // target.
    addPlayer(3, 5);
    m_cityNodes[3] = std::make_shared<tamsic::scene::Entity>();
    const auto blackHoleCurve = AttackCurves::shared().getBlackHoleCurve();
    // Without this check a missing curve could compare equal to a visual that has no curve either.
    ASSERT_NE(blackHoleCurve, nullptr);
    const struct {
        const char* name;
        std::uint8_t sender;
        std::uint8_t target;
        bool swallowed;
        float darken;
        bool onBlackHoleCurve;
    } cases[] = {
        {"own", 1, 2, false, 0.0f, false},
        {"incoming", 2, 1, false, 0.0f, false},
        {"between others", 2, 3, false, 1.0f, false},
        {"swallowed between others", 3, 2, true, 1.0f, true},
    };
    for (const auto& c : cases) {
        MissileUpdate update = launch(ResourceAbilityType::Missile, c.sender, c.target, 60);
        update.swallowed = c.swallowed;
        m_manager->onMissileLaunched(update);
        ASSERT_EQ(m_manager->getVisuals().size(), 1u) << c.name;
        const MissileVisualizer& visual = *m_manager->getVisuals().front();
        EXPECT_FLOAT_EQ(visual.getDarkenAmount(), c.darken) << c.name;
        EXPECT_EQ(visual.getSpline() == blackHoleCurve, c.onBlackHoleCurve) << c.name;
        // Every case launches id 60, and a launch whose id is already flying is ignored, so the
        // visuals must go before the next case.
        m_manager->clear();
    }
    // The sounds add up over all four cases, and only the last one is swallowed.
    EXPECT_EQ(starts("global/sfx/rsa/BlackHoleSucksMissile"), 1);
}

TEST_F(MissileVisualizerManagerTest, AHostsRemovalReachesTheCityAndACutOneIsDroppedWithItsLine)
{
    MissileImpactRecord impact;
    impact.hit = 1;
    impact.damage = 7;
    // Missile 9 was not launched here; its removal still has to reach the city with the damage it
    // carries.
    const tamsic::network::NetworkMessage removed = abilitytest::missileUpdate(
        ResourceAbilityType::Missile, 4, MissileUpdateKind::Removed, 2, 1, 9, abilitytest::flight(25.0f, 25.0f), false, impact);
    AbilityMessageReader reader(removed);
    m_manager->onAbilityUpdate(reader);
    EXPECT_EQ(m_cityHits, (std::vector<std::pair<std::uint8_t, std::int32_t>>{{1, 7}}));

    // Holds the header and two more bytes and then stops short of a full update. The manager must
    // log it and leave the recorded hits as they were, not act on half-read values.
    tamsic::network::NetworkMessage cut =
        abilitytest::abilityMessage(msg::Game_PlayerResourceAbilityUpdate, ResourceAbilityType::Missile, 4);
    cut.writeInt8(2);
    cut.writeInt8(2);
    testsupport::LogCapture log;
    AbilityMessageReader cutReader(cut);
    m_manager->onAbilityUpdate(cutReader);
    EXPECT_EQ(m_cityHits.size(), 1u);
    EXPECT_TRUE(log.contains(tamsic::util::LogLevel::Error, L"dropped"));
}

} // namespace
} // namespace qv
