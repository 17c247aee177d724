/*
 * Drives the client's star rain through a real match: the server sends the start message, the pump
 * runs the match steps, and the rain system arms or plays its effect in answer. The fixture hands
 * the pump one step that updates the rain, so the effect's time moves on while the tests wait.
 * Stopping is done by calling the system directly, and the tests then keep pumping to see that
 * nothing starts late.
 */
#include "ClientMatchTest.h"

#include "engine/particles/Effect.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/particles/ParticleSystemEntity.h"
#include "game/client/systems/StarRainSystemClient.h"
#include "game/client/world/WorldResources.h"

namespace clientsystemstest {
namespace {

class StarRainSystemClientTest : public ClientMatchTest {
protected:
    void SetUp() override
    {
        ClientMatchTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the fixture would go on with a half-built match.
        if (HasFatalFailure())
            return;
        writeParticleSystem("rain.ps");
        writeEffect("rain.pe", 4.0f, "", "", "rain.ps");
        ASSERT_TRUE(qv::loadEffectDefinition(*m_context, "data/effects/rain.pe", m_definition));
        m_rain = std::make_unique<qv::StarRainSystemClient>(*m_context, m_definition);
        // The step looks up m_rain at each call rather than keeping the object, so a test may
        // replace the rain and the pump drives the new one.
        m_systemSteps = {[this] { m_rain->update(testsupport::MATCH_STEP); }};
    }

    void releaseSystems() override { m_rain.reset(); }

    void announceRain() const
    {
        m_match->server.send(tamsic::network::NetworkMessage(qv::msg::Game_StarRainStarted),
                             qv::GameServer::SEND_MODE);
    }

    // True if at least one of the effect's particle systems is registered with the particle
    // engine, which is separate from the effect's own playing flag.
    bool rainListed() const
    {
        for (const auto& entry : m_rain->getEffect()->getParticleSystemEntries())
            if (m_systems->particles->hasParticleSystem(entry.entity->getParticleSystem()))
                return true;
        return false;
    }

    tamsic::particles::EffectDef m_definition;
    std::unique_ptr<qv::StarRainSystemClient> m_rain;
};

TEST_F(StarRainSystemClientTest, ASecondRainRestartsTheSameEffectAndARoundEndCutsIt)
{
    tamsic::particles::Effect* const effect = m_rain->getEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->isPlaying());

    announceRain();
    // Waiting for a full second leaves a clear gap to the 0.5 below, so an effect that just ran on
    // could not pass for a restarted one.
    ASSERT_TRUE(pump([&] { return effect->isPlaying() && effect->getTime() >= 1.0f; }));
    EXPECT_TRUE(rainListed());

    // Only a restart brings a playing rain back to its first half second.
    announceRain();
    ASSERT_TRUE(pump([&] { return effect->isPlaying() && effect->getTime() < 0.5f; }));
    EXPECT_EQ(m_rain->getEffect(), effect);

    m_rain->stop();
    EXPECT_FALSE(effect->isPlaying());
    EXPECT_FALSE(effect->isArmed());
    EXPECT_FALSE(rainListed());
    pumpFor(20);
    EXPECT_FALSE(effect->isPlaying());
    EXPECT_TRUE(m_log.at(tamsic::util::LogLevel::Error).empty());
}

TEST_F(StarRainSystemClientTest, ARainAnnouncedJustBeforeTheRoundEndsDoesNotFallAfterIt)
{
    // The rain waits out a start delay before it plays; the round ends inside it.
    m_rain.reset();
    // The delay goes into the definition before the new system is built from it.
    m_definition.startDelay = 1.0f;
    m_rain = std::make_unique<qv::StarRainSystemClient>(*m_context, m_definition);
    announceRain();
    ASSERT_TRUE(pump([&] { return m_rain->getEffect()->isArmed(); }));
    EXPECT_FALSE(m_rain->getEffect()->isPlaying());
    m_rain->stop();
    testsupport::pumpFor(m_match->steps(m_systemSteps), 100);
    EXPECT_FALSE(m_rain->getEffect()->isPlaying());
}

} // namespace
} // namespace clientsystemstest
