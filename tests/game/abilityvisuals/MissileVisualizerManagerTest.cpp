/*
 * Checks what a missile's removal sets off: pad rumble, city hits, kill effects, the music cue and
 * the swallowed signal. Most tests build an update with removal, pass it to onMissileRemoved and
 * read the fixture's records or the pad's motors; the last one sends network messages through
 * onAbilityUpdate instead. Player 1 in slot 0 is the local player, and player 2 in slot 3 is the
 * opponent.
 */
#include "game/abilityvisuals/MissileVisualizerManager.h"

#include "platform/input/PadMachine.h"
#include "tests/game/abilityvisuals/AbilityTestContext.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(MissileRumble, CurvesGiveTheirMotorValuesAndEnd)
{
    // Each curve has already ended at its exact end time: 2 for Swell, 1 for Fade and 0.5 for
    // Bump. Swell peaks at 1 and is symmetric there, giving 0.5 at both 0.5 and 1.5. Bump is the
    // one curve here that drives the two motors differently.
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
        // The zeros in the ended rows are placeholders; motor values are compared just for running
        // curves.
        if (c.running) {
            EXPECT_NEAR(first, c.first, 1e-3f);
            EXPECT_NEAR(second, c.second, 1e-3f);
        }
    }
}

class MissileVisualizerManagerTest : public abilitytest::AbilityFixture {
protected:
    void SetUp() override
    {
        platform::input::padMachine::plug(0); // before the input system looks for pads
        AbilityFixture::SetUp();
        addPlayer(1, 0);
        addPlayer(2, 3);
        m_localId = 1;
        m_cityNodes[1] = std::make_shared<tamsic::scene::Entity>();
        m_cityNodes[2] = std::make_shared<tamsic::scene::Entity>();
        // Rumble is queued only with the mouse controller disabled, so the tests start from that
        // state.
        m_mouseControllerDisabled = true;
        m_manager = std::make_unique<MissileVisualizerManager>(*this);
    }

    // Describes a hit with 12 damage by default; a test that needs another outcome changes the
    // returned update before passing it on.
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

    std::unique_ptr<MissileVisualizerManager> m_manager;
};

TEST_F(MissileVisualizerManagerTest, AHitOnTheLocalPlayerShakesPadZeroUntilTheCurveEnds)
{
    m_manager->onMissileRemoved(removal(2, 1, false));
    EXPECT_EQ(m_cityHits, (std::vector<std::pair<std::uint8_t, std::int32_t>>{{1, 12}}));
    ASSERT_EQ(m_manager->getRumbleCount(), 1u);
    // At 0.25 the right motor matches Bump's second value, scaled to the pad's 16-bit range:
    // 0.3536 * 65535 is about 23173.
    m_manager->updateRumble(0.25f);
    EXPECT_NEAR(platform::input::padMachine::motors(0).right / 65535.0f, 0.3536f, 1e-3f);
    // The elapsed time is now 0.55, past Bump's end at 0.5, so the curve is removed and the motor
    // has to return to zero.
    m_manager->updateRumble(0.3f);
    EXPECT_EQ(m_manager->getRumbleCount(), 0u);
    EXPECT_EQ(platform::input::padMachine::motors(0).right, 0);
}

TEST_F(MissileVisualizerManagerTest, AKillOfTheLocalPlayerSwellsWithABump)
{
    // One fatal hit queues two curves, and the kill effect is played for the sender, player 2, not
    // for the player who was killed.
    m_manager->onMissileRemoved(removal(2, 1, true));
    EXPECT_EQ(m_manager->getRumbleCount(), 2u);
    EXPECT_EQ(m_killEffects, (std::vector<std::uint8_t>{2}));
}

TEST_F(MissileVisualizerManagerTest, RumbleStaysSilentWithMouseControlAndStopsWhenSwitchedOff)
{
    // The same hit that shakes the pad in the test above queues nothing here, so no rumble is left
    // waiting for a later switch of controls.
    m_mouseControllerDisabled = false;
    m_manager->onMissileRemoved(removal(2, 1, false));
    EXPECT_EQ(m_manager->getRumbleCount(), 0u);

    m_mouseControllerDisabled = true;
    m_manager->onMissileRemoved(removal(2, 1, false, true));
    m_manager->updateRumble(0.1f);
    EXPECT_GT(platform::input::padMachine::motors(0).left, 0);
    // Switching rumble off while a curve runs must silence both motors on the next update and drop
    // the curve; otherwise the pad would keep its last motor values.
    m_rumbleEnabled = false;
    m_manager->updateRumble(0.1f);
    EXPECT_EQ(platform::input::padMachine::motors(0).left, 0);
    EXPECT_EQ(platform::input::padMachine::motors(0).right, 0);
    EXPECT_EQ(m_manager->getRumbleCount(), 0u);
}

TEST_F(MissileVisualizerManagerTest, TheKillCueBeginsOnceAndTheTutorialNeverBeginsIt)
{
    // Here the local player is the sender, so the kill begins the cue, and the target's city hit
    // is still reported.
    m_manager->onMissileRemoved(removal(1, 2, true));
    EXPECT_TRUE(m_manager->isCueBegun());
    EXPECT_EQ(m_cityHits.size(), 1u);
    m_manager->clear();
    m_manager->disableMusicCue();
    // Reports a kill directly, without a missile. The check after it also requires that clear
    // ended the cue begun above.
    m_manager->onLocalKill();
    EXPECT_FALSE(m_manager->isCueBegun());
}

TEST_F(MissileVisualizerManagerTest, ASwallowedMissileNamesItsLaunchersSlot)
{
    std::vector<std::int32_t> slots;
    // The handler writes to slots by reference; slots is declared first and so outlives the
    // connection.
    tamsic::Connection connection = m_manager->missileSwallowed.connect([&slots](std::int32_t slot) { slots.push_back(slot); });
    MissileUpdate update = removal(2, 1, false);
    // A swallowed missile hits no city: the signal carries slot 3, where sender 2 sits, and no
    // damage is recorded.
    update.impact.hit = 0;
    update.swallowed = true;
    m_manager->onMissileRemoved(update);
    EXPECT_EQ(slots, (std::vector<std::int32_t>{3}));
    EXPECT_TRUE(m_cityHits.empty());
}

TEST_F(MissileVisualizerManagerTest, AHostsRemovalReachesTheCityAndACutOneIsDroppedWithItsLine)
{
    MissileImpactRecord impact;
    impact.hit = 1;
    impact.damage = 7;
    // The impact's 7 damage has to come through the message and arrive at player 1.
    const tamsic::network::NetworkMessage removed = abilitytest::missileUpdate(
        ABILITY_MISSILE, 4, MissileUpdateKind::Removed, 2, 1, 9, abilitytest::flight(25.0f, 25.0f), false, impact);
    AbilityMessageReader reader(removed);
    m_manager->onAbilityUpdate(reader);
    EXPECT_EQ(m_cityHits, (std::vector<std::pair<std::uint8_t, std::int32_t>>{{1, 7}}));

    // This message stops two bytes after its header, too early for a full missile update. It must
    // leave the single earlier city hit as it was and log an error.
    tamsic::network::NetworkMessage cut =
        abilitytest::abilityMessage(msg::Game_PlayerResourceAbilityUpdate, ABILITY_MISSILE, 4);
    cut.writeInt8(2);
    cut.writeInt8(2);
    testsupport::LogCapture log;
    AbilityMessageReader cutReader(cut);
    m_manager->onAbilityUpdate(cutReader);
    EXPECT_EQ(m_cityHits.size(), 1u);
    EXPECT_TRUE(log.contains(tamsic::util::LOG_ERROR, L"dropped"));
}

} // namespace
} // namespace qv
