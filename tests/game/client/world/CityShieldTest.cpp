/*
 * Tests the shield dome and the dead city halo by themselves, without a city around them. Both are
 * switched by direct calls, moved on by the fixture's step and judged by their state, the draws
 * they make, the sounds they start and the particle systems the engine lists. The shield's models
 * come from a shared load in SetUp, which has to run before a shield is built. The halo is built
 * by the tests that need it, so that they can remove its files first.
 */
#include "CityTestSupport.h"

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemEntity.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/ModelEntity.h"
#include "game/client/world/CityShield.h"
#include "game/client/world/DPCDeadCityHalo.h"

#include <filesystem>

namespace worldtest {
namespace {

using qv::CityShield;

class CityShieldTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        writeCityModels();
        CityShield::loadResources(*m_context);
    }

    void releaseWorld() override
    {
        m_shield.reset();
        m_halo.reset();
    }

    // Builds the shield on first use and returns the same one afterwards, so halo tests run
    // without a dome.
    CityShield& shield()
    {
        if (!m_shield)
            m_shield = std::make_unique<CityShield>(*m_context);
        return *m_shield;
    }

    void step(float seconds, float dt = 0.25f)
    {
        // Advances whichever of the two objects exists.
        for (float t = 0.0f; t < seconds; t += dt) {
            if (m_shield)
                m_shield->update(dt);
            if (m_halo)
                m_halo->update(dt);
        }
    }

    // Draws made with the dome shader in one render of the shield.
    std::size_t domeDraws()
    {
        return drawsOf([this] { shield().render(0.0f, 1.0f); }).size();
    }

    std::unique_ptr<CityShield> m_shield;
    std::unique_ptr<qv::DPCDeadCityHalo> m_halo;
};

TEST_F(CityShieldTest, StatesAndTheirSounds)
{
    CityShield& dome = shield();
    EXPECT_EQ(dome.getState(), CityShield::STATE_OFF);
    EXPECT_EQ(domeDraws(), 0u);

    dome.raise();
    EXPECT_EQ(dome.getState(), CityShield::STATE_SPAWN);
    EXPECT_EQ(soundStarts(SHIELD_UP), 1);
    EXPECT_EQ(domeDraws(), 2u) << "two models in every state";
    // The spawn is over after one second, and the idle that follows lasts until the dome is
    // lowered.
    step(1.0f);
    EXPECT_EQ(dome.getState(), CityShield::STATE_IDLE);
    step(3.0f);
    EXPECT_EQ(dome.getState(), CityShield::STATE_IDLE) << "the idle repeats";

    dome.lower(CityShield::Sound::Play);
    EXPECT_EQ(dome.getState(), CityShield::STATE_DIE);
    EXPECT_EQ(soundStarts(SHIELD_DOWN), 1);
    step(0.5f);
    // Dying takes one second and the alpha falls evenly with it, so half a second leaves 1 - 0.5 =
    // 0.5.
    EXPECT_FLOAT_EQ(dome.getAlphaAmount(), 0.5f);
    step(0.5f);
    EXPECT_EQ(dome.getState(), CityShield::STATE_OFF);

    // Lowering an off shield changes nothing and plays nothing; a silent lower plays nothing.
    dome.lower(CityShield::Sound::Play);
    EXPECT_EQ(dome.getState(), CityShield::STATE_OFF);
    dome.raise();
    step(1.0f);
    dome.lower(CityShield::Sound::Silent);
    EXPECT_EQ(dome.getState(), CityShield::STATE_DIE);
    // Still the one sound of the first lowering: neither the call on the off dome nor the silent
    // one added to it.
    EXPECT_EQ(soundStarts(SHIELD_DOWN), 1);
}

TEST_F(CityShieldTest, HitsFlashOnlyARisenDomeAndRaisingDuringDieStartsAtFullAlpha)
{
    CityShield& dome = shield();
    dome.onHit();
    EXPECT_EQ(dome.getHitFactor(), 0.0f);
    dome.raise();
    step(1.0f);
    dome.onHit();
    // A hit adds 0.75 and the flash fades by 1 per second, so 0.1 s later it is 0.65. The next hit
    // would make 1.4 and is capped at 1.
    EXPECT_FLOAT_EQ(dome.getHitFactor(), 0.75f);
    dome.update(0.1f);
    EXPECT_FLOAT_EQ(dome.getHitFactor(), 0.65f);
    dome.onHit();
    EXPECT_FLOAT_EQ(dome.getHitFactor(), 1.0f);

    dome.lower(CityShield::Sound::Play);
    step(1.0f, 0.1f);
    EXPECT_EQ(dome.getHitFactor(), 0.0f);
    dome.onHit();
    EXPECT_EQ(dome.getHitFactor(), 0.0f) << "a dying dome does not flash";

    dome.raise();
    dome.lower(CityShield::Sound::Play);
    step(0.5f);
    // Half a second into dying the alpha has dropped, and raising has to put it back to 1 rather
    // than let the dome spawn half faded.
    dome.raise();
    EXPECT_EQ(dome.getState(), CityShield::STATE_SPAWN);
    EXPECT_EQ(dome.getAlphaAmount(), 1.0f);
}

TEST_F(CityShieldTest, EveryShieldSharesTheModelsLoadedOnce)
{
    const std::size_t cached = m_resources->getModelFolder()->getCachedCount();
    // With the files gone, a second load can succeed only from the cache, and the cached count
    // shows that it added nothing.
    for (const std::string& name : shieldModelNames())
        std::filesystem::remove("data/models/" + name + ".bpm");
    CityShield::loadResources(*m_context);
    EXPECT_EQ(m_resources->getModelFolder()->getCachedCount(), cached);
    shield().raise();
    EXPECT_EQ(domeDraws(), 2u);
    EXPECT_FALSE(m_log.contains(tamsic::util::LogLevel::Error, L""));
}

TEST_F(CityShieldTest, TheHaloShowsItsParticlesOnceTheSpawnEnded)
{
    m_halo = std::make_unique<qv::DPCDeadCityHalo>(*m_context);
    ASSERT_NE(m_halo->getParticles(), nullptr);
    // Kept so that the engine can be asked about this same system after the halo was hidden.
    const auto system = m_halo->getParticles()->getParticleSystem();
    EXPECT_EQ(m_halo->getParticles()->getParent(), m_halo->getModel()) << "carried on bone4";

    // Hidden before its spawn clip ended: the particles never reached the engine.
    m_halo->spawn();
    step(0.5f);
    EXPECT_FALSE(m_particles->hasParticleSystem(system));
    m_halo->hide();
    EXPECT_FALSE(m_halo->isActive());
    EXPECT_FALSE(m_particles->hasParticleSystem(system));

    m_halo->spawn();
    EXPECT_EQ(m_halo->getClip()->getName(), "spawn");
    // Five updates carry the halo past the end of its spawn clip, the moment its particles are
    // handed to the engine.
    step(1.25f);
    EXPECT_EQ(m_halo->getClip()->getName(), "idle");
    EXPECT_TRUE(m_halo->getClip()->isLooping());
    EXPECT_TRUE(m_particles->hasParticleSystem(system));
    m_halo->hide();
    EXPECT_FALSE(m_particles->hasParticleSystem(system));
}

TEST_F(CityShieldTest, AHaloWithoutItsModelOrParticlesStillSwitches)
{
    // The files have to go before the halo is built, since that is when it looks for its model.
    std::filesystem::remove("data/models/dpc_dead_city_halo.bpm");
    std::filesystem::remove("data/particles/dpc_dead_city_halo.ps");
    m_halo = std::make_unique<qv::DPCDeadCityHalo>(*m_context);
    EXPECT_EQ(m_halo->getModel(), nullptr);
    m_halo->spawn();
    EXPECT_TRUE(m_halo->isActive());
    step(2.0f);
    m_halo->render(0.0f, 1.0f);
    m_halo->hide();
    EXPECT_FALSE(m_halo->isActive());
    // Destroyed within the test, so that tearing down a halo without its parts is covered here and
    // not left to the fixture.
    m_halo.reset();
}

} // namespace
} // namespace worldtest
