/*
 * Checks a single missile visual through its life: it leases a model set, launches on a curve, is
 * moved by updates and state changes, explodes by what its impact record says, and gives the set
 * back. Expected places are worked out again from the curve and the flight's own fraction, so
 * model and flight are checked against each other. Curves are shared by the whole process while
 * pools belong to the fixture, so tests that change the curves restore them and tests that change
 * rules build new pools.
 */
#include "game/client/abilityvisuals/MissileVisualizer.h"

#include "engine/graphics/Shader.h"
#include "engine/particles/Effect.h"
#include "engine/scene/Material.h"
#include "engine/scene/Model.h"
#include "engine/scene/ModelMesh.h"
#include "game/client/abilityvisuals/Spline.h"
#include "game/client/abilityvisuals/TripleMissileVisualizer.h"
#include "game/shared/CityId.h"
#include "platform/gfx/ShaderEffect.h"
#include "tests/game/client/abilityvisuals/MissileFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

constexpr std::uint8_t LOCAL = 1;
constexpr std::uint8_t FOE = 2;
constexpr std::uint8_t SLY_SUB = 3;
constexpr std::uint8_t OTHER = 4;

// The exponent shapes progress over time: with 1 it grows evenly, with 2 half the travel time
// gives 0.5 squared, or 0.25, of the way.
MissileStateBlock curvedFlight(float travelTime, float exponent = 1.0f)
{
    MissileStateBlock state;
    state.travelTime = travelTime;
    state.curveScale = 1.0f;
    state.curveExponent = exponent;
    return state;
}

class MissileVisualizerTest : public abilitytest::MissileFixture {
protected:
    void SetUp() override
    {
        MissileFixture::SetUp();
        addPlayer(LOCAL, 0);
        // The arguments are id, globe slot and city. City 2 is the one whose launch distance the
        // curve distance test looks up for FOE; LOCAL, added without a city, is looked up as city
        // 0.
        addPlayer(FOE, 3, 2);
        addPlayer(SLY_SUB, 1, qv::toWire(qv::CityId::SlySub));
        addPlayer(OTHER, 5, 3);
        m_localId = LOCAL;
        m_cityNodes[LOCAL] = std::make_shared<tamsic::scene::Entity>();
        // Away from the origin, so the distance given to the impact sound differs from the
        // missile's plain distance to the origin.
        m_cityNodes[LOCAL]->setPosition({0.0f, -40.0f, -360.0f});
    }

    // Builds a visual and launches it the way a host's launch would, with missile id 40 and no
    // given curve variant (-1). Both players must have been added. If the launch throws, the
    // visual is destroyed on the way out, which has to return its set.
    std::unique_ptr<MissileVisualizer> launched(std::uint8_t sender, std::uint8_t target, const MissileStateBlock& state,
                                                ResourceAbilityType type = ResourceAbilityType::Missile,
                                                MissileVisualizer::Course course = MissileVisualizer::Course::ToTarget)
    {
        const Player* const from = getPlayerById(sender);
        const Player* const to = getPlayerById(target);
        // Taking part means being sender or target; it is settled at construction and decides
        // whether the meshes are darkened.
        const auto localPlayer = sender == m_localId || target == m_localId
                                     ? MissileVisualizer::LocalPlayer::Involved
                                     : MissileVisualizer::LocalPlayer::Uninvolved;
        auto visual =
            std::make_unique<MissileVisualizer>(*this, *m_missilePools, type, sender, target, 40, localPlayer);
        visual->launch(state, getIslandIndex(from->getGlobeSlot()), getIslandIndex(to->getGlobeSlot()), course, from,
                       to, -1);
        return visual;
    }

    // Turns the flight's fraction of the curve into a distance, so 0.25 on a curve of length 400
    // is the point at 100, and asks the curve for the place there.
    static tamsic::util::Vector3 expectedPlace(const MissileVisualizer& visual)
    {
        const Spline& spline = *visual.getSpline();
        const tamsic::util::Vector3d p =
            spline.getPositionAtDistance(static_cast<double>(visual.getFlight().getCurveFraction()) * spline.getLength())
                .position;
        return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
    }

    // Reads the darkening back from the shader after a real render, so it covers the way from
    // visual to mesh and not just a stored number. A shader without the parameter gives -1, which
    // matches no expected value.
    static float renderedDarkening(MissileVisualizer& visual)
    {
        visual.render(0.0f, 1.0f, {}, {});
        const auto shader =
            visual.getModelSet()->mainModel->getModel()->getMesh(0)->getMaterial().getEffect().lock();
        const platform::gfx::ShaderEffect::Value* const value = shader->getEffect()->parameter("darkenAmount");
        return value != nullptr ? std::get<float>(*value) : -1.0f;
    }

    static void expectNear(const tamsic::util::Vector3& a, const tamsic::util::Vector3& b, const char* what)
    {
        EXPECT_NEAR(a.x, b.x, 1e-2f) << what;
        EXPECT_NEAR(a.y, b.y, 1e-2f) << what;
        EXPECT_NEAR(a.z, b.z, 1e-2f) << what;
    }
};

TEST_F(MissileVisualizerTest, TheModelStandsWhereTheFlightIsAlongItsCurve)
{
    // After 5 of 10 seconds the linear flight is at 0.5 and the squared one at 0.25. The reversed
    // flight has come 0.25 from the far end, so it stands at 0.75, and the paused one has not
    // moved.
    const struct {
        const char* name;
        float exponent;
        bool reversed;
        bool paused;
        float progress; // after 5 of 10 seconds
    } cases[] = {
        {"linear", 1.0f, false, false, 0.5f},
        {"squared", 2.0f, false, false, 0.25f},
        {"reversed", 2.0f, true, false, 0.75f},
        {"paused", 1.0f, false, true, 0.0f},
    };
    for (const auto& c : cases) {
        MissileStateBlock state = curvedFlight(10.0f, c.exponent);
        state.reversed = c.reversed ? 1 : 0;
        state.paused = c.paused ? 1 : 0;
        auto visual = launched(FOE, LOCAL, state);
        visual->update(5.0f);
        EXPECT_NEAR(visual->getFlight().progressAt(0.0f), c.progress, 1e-5f) << c.name;
        expectNear(visual->getModelSet()->mainModel->getPosition(), expectedPlace(*visual), c.name);
    }
}

TEST_F(MissileVisualizerTest, TheFlightRunsFromTheLaunchingCityToTheTargetCityBetweenTheirCurveDistances)
{
    auto visual = launched(FOE, LOCAL, curvedFlight(10.0f));
    const CityCurveDistances* const launcher = AttackCurves::shared().getCityCurveDistances(2);
    const CityCurveDistances* const target = AttackCurves::shared().getCityCurveDistances(0);
    const float length = static_cast<float>(visual->getSpline()->getLength());
    // A flight covers the curve from the launcher's launch distance to the target's hit distance
    // before the end. On a curve of 1000 with distances 50 and 80 it would run from 0.05 to 0.92.
    // A city without distances gives the full range from 0 to 1.
    EXPECT_NEAR(visual->getFlight().getCurveFraction(), launcher ? launcher->launchDistance / length : 0.0f, 1e-4f);
    visual->update(10.0f);
    EXPECT_NEAR(visual->getFlight().getCurveFraction(), target ? (length - target->hitDistance) / length : 1.0f,
                1e-4f);
}

TEST_F(MissileVisualizerTest, BoostZapAndReflectionKeepTheMissileWhereItIs)
{
    // At 4 of 10 seconds the missile is at 0.4. A travel time of 14 applied to the same 4 seconds
    // would put it near 0.29, a visible jump back, so a change must carry the progress over.
    const struct {
        const char* name;
        void (*change)(MissileStateBlock&);
        bool shieldShown;
        std::uint8_t newTarget;
    } cases[] = {
        {"boost", [](MissileStateBlock& s) { s.boosted = 1; s.travelTime = 14.0f; }, true, LOCAL},
        {"zap", [](MissileStateBlock& s) { s.zapCount = 1; s.travelTime = 16.0f; }, false, LOCAL},
        {"reflection", [](MissileStateBlock& s) { s.reversed = 1; }, false, FOE},
    };
    for (const auto& c : cases) {
        auto visual = launched(FOE, LOCAL, curvedFlight(10.0f));
        visual->update(4.0f);
        const tamsic::util::Vector3 before = visual->getModelSet()->mainModel->getPosition();
        MissileStateBlock changed = curvedFlight(10.0f);
        c.change(changed);
        visual->applyState(changed);
        // A step of zero places the model by the changed state without letting any flight time
        // pass.
        visual->update(0.0f);
        expectNear(visual->getModelSet()->mainModel->getPosition(), before, c.name);
        // A reflected missile is now heading for the one who launched it.
        EXPECT_EQ(visual->getTargetId(), c.newTarget) << c.name;
        EXPECT_EQ(visual->getModelSet()->shieldModel->getAnimationState("spawn")->isEnabled(), c.shieldShown) << c.name;
        visual->update(1.0f);
        const tamsic::util::Vector3 after = visual->getModelSet()->mainModel->getPosition();
        EXPECT_GT((after - before).length(), 0.1f) << c.name << " flies on";
    }
    // Of the three changes only the boost brings up the shield, so its sound starts once.
    EXPECT_EQ(starts("global/sfx/rsa/MissileShieldSpawn"), 1);
}

TEST_F(MissileVisualizerTest, MeshesAreDarkenedByWhoseFlightItIs)
{
    // A flight between others is fully dark and one the local player takes part in is clear,
    // unless a radar jam hides an incoming one. A Sly Sub missile is half dark until 2.5 seconds
    // have passed, so 2.4 and 2.6 lie on either side of the change.
    const struct {
        const char* name;
        std::uint8_t sender;
        std::uint8_t target;
        bool jammed;
        float elapsed;
        float darken;
    } cases[] = {
        {"between others", FOE, OTHER, false, 0.0f, 1.0f},
        {"own", LOCAL, FOE, false, 0.0f, 0.0f},
        {"incoming", FOE, LOCAL, false, 0.0f, 0.0f},
        {"incoming under a radar jam", FOE, LOCAL, true, 0.0f, 1.0f},
        {"Sly Sub in its first seconds", SLY_SUB, LOCAL, false, 2.4f, 0.5f},
        {"Sly Sub after its delay", SLY_SUB, LOCAL, false, 2.6f, 0.0f},
    };
    for (const auto& c : cases) {
        auto visual = launched(c.sender, c.target, curvedFlight(10.0f));
        visual->setJammedDisplay(c.jammed);
        visual->update(c.elapsed);
        EXPECT_FLOAT_EQ(renderedDarkening(*visual), c.darken) << c.name;
    }
}

TEST_F(MissileVisualizerTest, TheSlySubDelayIsTheRulesKeyAndNotAboveZeroGivesTheDefaultWithAWarning)
{
    m_rules.setValue("CitySkillSlySubTargetingSystemDelayTime", 2.0f);
    // The pools read the delay from the rules when they are built, so a changed rule needs new
    // pools.
    m_missilePools = std::make_unique<MissilePools>(*this, 1);
    auto visual = launched(SLY_SUB, LOCAL, curvedFlight(10.0f));
    // 2.2 seconds is past the rule's 2.0 but not past the default of 2.5, which would still give
    // 0.5.
    visual->update(2.2f);
    EXPECT_FLOAT_EQ(renderedDarkening(*visual), 0.0f);
    // The set must go back before the pools it came from are replaced.
    visual->returnToPool();

    testsupport::LogCapture log;
    m_rules.setValue("CitySkillSlySubTargetingSystemDelayTime", 0.0f);
    m_missilePools = std::make_unique<MissilePools>(*this, 1);
    EXPECT_EQ(log.count(tamsic::util::LogLevel::Warning, L"CitySkillSlySubTargetingSystemDelayTime"), 1u);
    EXPECT_FLOAT_EQ(m_missilePools->getSettings().slySubDelay, 2.5f);
}

TEST_F(MissileVisualizerTest, AnImpactExplodesAndSoundsByWhatTheHitDid)
{
    using Course = MissileVisualizer::Course;
    const struct {
        const char* name;
        bool killed;
        bool destroyed;
        Course course;
        bool perfectHit;
        bool explosion;
        std::int32_t impactSounds;
        std::int32_t perfectHitSounds;
    } cases[] = {
        {"hit", false, false, Course::ToTarget, false, true, 1, 0},
        {"kill", true, false, Course::ToTarget, false, false, 0, 0},
        {"shot down", false, true, Course::ToTarget, false, false, 1, 0},
        {"swallowed", false, false, Course::IntoBlackHole, false, false, 0, 0},
        {"perfect hit", false, false, Course::ToTarget, true, true, 1, 1},
    };
    // The sound counts run on over all cases, so the expected totals do too.
    std::int32_t impactSounds = 0;
    std::int32_t perfectHitSounds = 0;
    for (const auto& c : cases) {
        MissileStateBlock state = curvedFlight(10.0f);
        state.perfectHit = c.perfectHit ? 1 : 0;
        auto visual = launched(FOE, LOCAL, state, ResourceAbilityType::Missile, c.course);
        // Flies the whole travel time first, so the impact happens at the end of the curve.
        visual->update(10.0f);
        MissileImpactRecord record;
        // A missile swallowed by a black hole has hit nothing.
        record.hit = c.course == Course::IntoBlackHole ? 0 : 1;
        record.killed = c.killed ? 1 : 0;
        record.destroyed = c.destroyed ? 1 : 0;
        visual->impact(record);
        const auto& explosion = *visual->getModelSet()->explosion;
        // The explosion may be waiting to start or already be running right after the impact;
        // either counts.
        EXPECT_EQ(explosion.isArmed() || explosion.isPlaying(), c.explosion) << c.name;
        impactSounds += c.impactSounds;
        perfectHitSounds += c.perfectHitSounds;
        EXPECT_EQ(starts("global/sfx/rsa/MissileImpact"), impactSounds) << c.name;
        EXPECT_EQ(starts("global/sfx/strategy/PerfectHit"), perfectHitSounds) << c.name;
        if (c.impactSounds > 0) {
            // The impact sound is told how far the missile is from the local player's city.
            const float distance = (m_cityNodes[LOCAL]->getWorldPosition() - visual->getWorldPosition()).length();
            EXPECT_NEAR(parameter("global/sfx/rsa/MissileImpact", "Distance"), distance, 1e-3f) << c.name;
        }
        // Stops 0.1 short of the time a visual stays after its impact, so the next step of 0.1
        // tests the limit itself.
        visual->update(MissileVisualizer::DONE_AFTER_IMPACT - 0.1f);
        EXPECT_FALSE(visual->isDone()) << c.name;
        visual->update(0.1f);
        EXPECT_TRUE(visual->isDone()) << c.name;
    }
    EXPECT_EQ(starts("global/sfx/rsa/BlackHoleSucksMissile"), 1);
}

TEST_F(MissileVisualizerTest, ALaunchThatFailsGivesItsSetBackAndAnEmptyPoolRefuses)
{
    const std::size_t sets = m_missilePools->available(ResourceAbilityType::Missile, 0);
    AttackCurves::shared().loadCurves("nowhere/");
    using Course = MissileVisualizer::Course;
    const struct {
        const char* name;
        ResourceAbilityType type;
        Course course;
        bool withoutTarget;
        const char* error;
    } cases[] = {
        {"ordinary", ResourceAbilityType::Missile, Course::ToTarget, false, "Could not find a valid missile curve!"},
        {"swallowed", ResourceAbilityType::Missile, Course::IntoBlackHole, false, "Could not find a valid missile curve!"},
        {"interceptor without a target", ResourceAbilityType::MissileDefense, Course::ToTarget, true,
         "Could not find a anti missile crazy curve!"},
    };
    for (const auto& c : cases) {
        // One attempt more than there are sets. If a failed launch kept its set, the last attempt
        // would find the pool empty and report that instead of the missing curve.
        for (std::size_t i = 0; i <= sets; ++i) {
            MissileStateBlock state = curvedFlight(10.0f);
            state.interceptorWithoutTarget = c.withoutTarget ? 1 : 0;
            try {
                launched(FOE, LOCAL, state, c.type, c.course);
                ADD_FAILURE() << c.name << " launched";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), c.error) << c.name;
            }
        }
        EXPECT_EQ(m_missilePools->available(c.type, 0), sets) << c.name;
    }

    // Puts the shared curves back, both for the launches below and for the tests that follow.
    AttackCurves::shared().loadCurves("data/curves/");
    std::vector<std::unique_ptr<MissileVisualizer>> flying;
    for (std::size_t i = 0; i < sets; ++i)
        flying.push_back(launched(FOE, LOCAL, curvedFlight(10.0f)));
    // The inner handler checks the message and throws again, because EXPECT_THROW has to see the
    // exception too.
    EXPECT_THROW(
        try { launched(FOE, LOCAL, curvedFlight(10.0f)); } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Could get a valid missile from missile pool!");
            throw;
        },
        std::runtime_error);
    // Destroying the visuals is enough to give their sets back; returnToPool was not called on
    // them.
    flying.clear();
    EXPECT_TRUE(poolsFull(sets));
}

TEST_F(MissileVisualizerTest, ClipsFollowDefenceHitsAndTheTriplesBreakUp)
{
    MissileStateBlock state = curvedFlight(10.0f);
    auto monster = launched(FOE, LOCAL, state, ResourceAbilityType::MonsterMissile);
    EXPECT_EQ(clipOf(monster->getMainAnimation()), "create");
    // The rise from 0 to 1 defence hits is what starts the hit clip; 0.6 seconds later it has run
    // out and the idle clip follows.
    state.defenseHits = 1;
    monster->applyState(state);
    EXPECT_EQ(clipOf(monster->getMainAnimation()), "hit");
    monster->update(0.6f);
    EXPECT_EQ(clipOf(monster->getMainAnimation()), "idle2");

    // The last argument is the part number, which also picks the pool: part 2 takes its set from
    // pool 2 of the triple missile.
    TripleMissileVisualizer part(*this, *m_missilePools, FOE, LOCAL, 41, MissileVisualizer::LocalPlayer::Involved, 2);
    part.launch(curvedFlight(10.0f), 3, 0, MissileVisualizer::Course::ToTarget, getPlayerById(FOE),
                getPlayerById(LOCAL), -1);
    // The monster missile's launch was the first start of this sound and the part's is the second.
    EXPECT_EQ(starts("global/sfx/rsa/Missile"), 2);
    EXPECT_FLOAT_EQ(parameter("global/sfx/rsa/Missile", "TripleMissile"), 1.0f);
    EXPECT_EQ(m_missilePools->available(ResourceAbilityType::TripleMissile, 2), m_setsPerPool - 1);
    EXPECT_EQ(clipOf(part.getMainAnimation()), "idle");
    part.applyState(curvedFlight(10.0f), TripleMissileVisualizer::Parts::BreakUp);
    EXPECT_TRUE(part.isBrokenUp());
    EXPECT_EQ(clipOf(part.getMainAnimation()), "breakup");
    part.update(0.6f);
    EXPECT_EQ(clipOf(part.getMainAnimation()), "idle2");
    part.returnToPool();
    EXPECT_EQ(m_missilePools->available(ResourceAbilityType::TripleMissile, 2), m_setsPerPool);
}

class ShippedMissileDataTest : public abilitytest::MissileFixture {
protected:
    // Gives the base fixture 0; the test builds its own pools below with the default number of
    // sets.
    ShippedMissileDataTest() : MissileFixture(0) {}
};

TEST_F(ShippedMissileDataTest, EveryPoolFillsWithoutAnErrorLine)
{
    // Opened before the pools are built, because the error lines looked for would be written while
    // they load their models.
    testsupport::LogCapture log;
    m_missilePools = std::make_unique<MissilePools>(*this);
    EXPECT_TRUE(log.at(tamsic::util::LogLevel::Error).empty());
    EXPECT_TRUE(poolsFull(MissilePools::SETS_PER_POOL));
    // The lease keeps the set out of the pool while its members are looked at.
    const MissilePools::Lease set = m_missilePools->acquire(ResourceAbilityType::MonsterMissile, 0);
    ASSERT_TRUE(set);
    // These members can be empty, so each is turned into a bool and checked on its own.
    for (const bool present : {bool(set->shieldModel), bool(set->zapperModel), bool(set->perfectHitParticles),
                               bool(set->shieldFlashes), bool(set->damageParticles), bool(set->zapperHit),
                               bool(set->upgraded)})
        EXPECT_TRUE(present);
}

} // namespace
} // namespace qv
