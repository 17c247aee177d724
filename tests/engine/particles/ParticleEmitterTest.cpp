/*
 * Drives particle emitters through updates of known length and checks what comes out: birth times,
 * phase lengths, start positions, directions, colours and the effect of affectors. A test
 * typically changes a few fields of the shared steady settings, builds an emitter, calls update
 * and reads the live count or the live particles. Births, ageing and removal happen inside update,
 * so the length and number of those calls decide the expected values. The random generator is
 * seeded before each test, which makes the drawn values repeatable.
 */
#include "ParticleTestSupport.h"

#include "engine/core/MathUtil.h"
#include "engine/core/Random.h"
#include "engine/particles/BoxEmitter.h"
#include "engine/particles/ColorAffector.h"
#include "engine/particles/ColorInterpolatorAffector.h"
#include "engine/particles/DirectionAffector.h"
#include "engine/particles/ForceAffector.h"
#include "engine/particles/PointEmitter.h"
#include "engine/particles/RotationAffector.h"
#include "engine/particles/ScaleAffector.h"

#include <cmath>
#include <functional>

namespace tamsic::particles::test {

using util::Color;
using util::Vector3;

namespace {

constexpr float STEP = 0.016f;

class ParticleEmitterTest : public ::testing::Test {
protected:
    // GoogleTest calls this before each test, so no result depends on how many random numbers an
    // earlier test drew.
    void SetUp() override { util::seedRandom(1234); }
};

// A birth shows as a rise in the live count, which needs particles that outlive the 0.4 s covered
// here. Births are due at 0.1, 0.2, 0.3 and 0.4 s and fall in steps 7 (0.112 s), 13 (0.208 s), 19
// (0.304 s) and 25. Starting from zero after each birth would give 7, 14 and 21.
TEST_F(ParticleEmitterTest, RateTenAtAFixedStepCarriesTheRemainder)
{
    PointEmitter emitter(steadySettings(), {});
    std::vector<int> births;
    for (int step = 1; step <= 25; ++step) {
        const std::int32_t before = emitter.getLiveCount();
        emitter.update(STEP);
        if (emitter.getLiveCount() > before)
            births.push_back(step);
    }
    // 0.1 s per particle is 6.25 steps: the fractions add up instead of being lost.
    EXPECT_EQ(births, (std::vector<int>{7, 13, 19, 25}));
}

// Eight phases of at most 5 s, each with a 1 s delay, take at most 48 s or 3000 steps. The limit
// of 4000 therefore ends the loop only when the phases stop changing.
TEST_F(ParticleEmitterTest, PhasesLastBetweenTheirBounds)
{
    EmitterSettings settings = steadySettings();
    settings.minDuration = 2.0f;
    settings.maxDuration = 5.0f;
    settings.minRepeatDelay = settings.maxRepeatDelay = 1.0f;
    PointEmitter emitter(settings, {});
    int phases = 0;
    float emitting = 0.0f;
    for (int step = 0; step < 4000 && phases < 8; ++step) {
        // Read before the update, so the step in which a phase ends is counted in full. That is
        // why the bounds below allow one step of error.
        const bool wasInDelay = emitter.isInDelay();
        if (!wasInDelay)
            emitting += STEP;
        emitter.update(STEP);
        if (!wasInDelay && emitter.isInDelay()) {
            SCOPED_TRACE(phases);
            EXPECT_GE(emitting, 2.0f - STEP);
            EXPECT_LE(emitting, 5.0f + STEP);
            ++phases;
            emitting = 0.0f;
        }
    }
    EXPECT_EQ(phases, 8);
}

// 100 steps are 1.6 s, longer than one 0.5 s phase plus its 0.5 s delay, so a delay must be seen
// although nothing is born. The rate is part of the settings while the scale is set on the
// finished emitter, so both ways to zero are tried.
TEST_F(ParticleEmitterTest, ZeroRateOrScaleNeverEmitsWhileThePhasesRun)
{
    for (const bool zeroScale : {false, true}) {
        SCOPED_TRACE(zeroScale ? "scale 0" : "rate 0");
        EmitterSettings settings = steadySettings();
        settings.minDuration = settings.maxDuration = 0.5f;
        settings.minRepeatDelay = settings.maxRepeatDelay = 0.5f;
        if (!zeroScale)
            settings.emissionRate = 0.0f;
        PointEmitter emitter(settings, {});
        if (zeroScale)
            emitter.setEmissionRateScale(0.0f);
        bool sawDelay = false;
        for (int step = 0; step < 100; ++step) {
            emitter.update(STEP);
            sawDelay = sawDelay || emitter.isInDelay();
        }
        EXPECT_EQ(emitter.getLiveCount(), 0);
        EXPECT_TRUE(sawDelay);
    }
}

TEST_F(ParticleEmitterTest, AFullPoolEmitsInABurstOnceSlotsFree)
{
    EmitterSettings settings = steadySettings();
    settings.maxNumParticles = 3;
    settings.emissionRate = 100.0f;
    settings.particleMinTimeToLive = settings.particleMaxTimeToLive = 0.2f;
    PointEmitter emitter(settings, {});
    emitter.update(0.05f); // 5 owed, 3 slots
    EXPECT_EQ(emitter.getLiveCount(), 3);
    EXPECT_EQ(emitter.getParticles().size(), 3u);
    // 0.16 s is shorter than the 0.2 s life, so the particles die here only because the first
    // update already aged them by 0.05 s. Births are still owed, yet the count is 0: slots freed
    // in one update are filled in the next.
    emitter.update(0.16f); // all three die at 0.21 s
    EXPECT_EQ(emitter.getLiveCount(), 0);
    // 0.001 s is a tenth of the 0.01 s interval and could not produce three births without the
    // time kept from before.
    emitter.update(0.001f); // the owed time fills the pool at once
    EXPECT_EQ(emitter.getLiveCount(), 3);
}

// A rate of 1 / STEP makes about one particle due per update. It has to be gone by the end of the
// update that created it, so the count stays 0 between updates.
TEST_F(ParticleEmitterTest, TimeToLiveZeroIsIntegratedOnceAndRemoved)
{
    EmitterSettings settings = steadySettings();
    settings.particleMinTimeToLive = settings.particleMaxTimeToLive = 0.0f;
    settings.emissionRate = 1.0f / STEP;
    PointEmitter emitter(settings, {});
    for (int step = 0; step < 10; ++step) {
        emitter.update(STEP);
        EXPECT_EQ(emitter.getLiveCount(), 0);
    }
}

// The box is centred on the position, so a width of 4 around x = 10 covers 8 to 12. About 100
// particles are due in 0.1 s, and 99 leaves room for rounding. Zero speed keeps them where they
// were born.
TEST_F(ParticleEmitterTest, BoxOfWidthFourStaysWithinTwoAlongLocalX)
{
    EmitterSettings settings = steadySettings();
    settings.emissionRate = 1000.0f;
    settings.position = {10.0f, 0.0f, 0.0f};
    settings.particleMinVelocity = settings.particleMaxVelocity = 0.0f;
    BoxEmitter emitter(settings, {{"width", "4"}, {"height", "0"}, {"depth", "0"}});
    emitter.update(0.1f);
    ASSERT_GE(emitter.getLiveCount(), 99);
    float low = 100.0f;
    float high = -100.0f;
    for (const Particle& particle : emitter.getLiveParticles()) {
        low = std::min(low, particle.position.x);
        high = std::max(high, particle.position.x);
        EXPECT_EQ(particle.position.y, 0.0f);
    }
    EXPECT_GE(low, 8.0f);
    EXPECT_LE(high, 12.0f);
    EXPECT_LT(low, 8.5f); // the whole width is used
    EXPECT_GT(high, 11.5f);
}

// The spread is a flat fan, not a cone: each velocity is turned about the same axis, so its dot
// product with that axis is zero. The direction has length 2 but the speed comes out as 1, so the
// direction's length must not affect the speed.
TEST_F(ParticleEmitterTest, DirectionsOfOneEmitterLieInOnePlane)
{
    EmitterSettings settings = steadySettings();
    settings.emissionRate = 1000.0f;
    settings.angle = 60.0f;
    settings.direction = {0.0f, 2.0f, 0.0f};
    PointEmitter emitter(settings, {});
    emitter.update(0.05f);
    ASSERT_GE(emitter.getLiveCount(), 40);
    const Vector3 normal = util::perpendicular(Vector3{0.0f, 1.0f, 0.0f}); // the tilt axis
    float widest = 0.0f;
    for (const Particle& particle : emitter.getLiveParticles()) {
        EXPECT_NEAR(particle.velocity.dot(normal), 0.0f, 1e-5f);
        EXPECT_NEAR(particle.velocity.length(), 1.0f, 1e-5f);
        // With length 1 and the direction along +y, velocity.y is the cosine of the tilt. The cap
        // keeps acos from returning NaN when rounding lifts y just above 1.
        widest = std::max(widest, std::acos(std::min(particle.velocity.y, 1.0f)));
    }
    // 60 degrees are about 1.047 radians. The lower bound of 0.5, about 29 degrees, fails if the
    // angle is ignored.
    EXPECT_LE(widest, 60.0f * 0.017453292f + 1e-4f);
    EXPECT_GT(widest, 0.5f);
}

// Bounds are ordered channel by channel: red 0.9 to 0.1 becomes 0.1 to 0.9, while blue, 0.0 to
// 0.2, stays. Swapping the colours as a whole would reverse blue.
TEST_F(ParticleEmitterTest, StartColourBoundsInTheWrongOrderAreSwapped)
{
    EmitterSettings settings = steadySettings();
    settings.particleMinStartColor = {0.9f, 0.5f, 0.0f, 1.0f};
    settings.particleMaxStartColor = {0.1f, 0.5f, 0.2f, 1.0f};
    PointEmitter emitter(settings, {});
    emitter.update(0.1f);
    ASSERT_EQ(emitter.getLiveCount(), 1);
    const Color color = emitter.getLiveParticles()[0].color;
    EXPECT_GE(color.r, 0.1f);
    EXPECT_LE(color.r, 0.9f);
    EXPECT_EQ(emitter.getSettings().particleMinStartColor.r, 0.1f);
    EXPECT_EQ(emitter.getSettings().particleMaxStartColor.r, 0.9f);
    EXPECT_EQ(emitter.getSettings().particleMinStartColor.b, 0.0f); // in order: kept
}

ParticleAffectorDef affectorDef(const std::string& type, ParticleParameters parameters)
{
    ParticleAffectorDef def;
    def.affectorType = type;
    def.parameters = std::move(parameters);
    return def;
}

// One particle is born in a first update of 0.1 s, copied, and updated for another 0.1 s with the
// affector attached. Rates are per second: a change rate of 2 adds 0.2, and the 0.01 added without
// a parameter means a default of 0.1.
TEST_F(ParticleEmitterTest, EachAffectorKind)
{
    struct Case {
        const char* name;
        std::shared_ptr<ParticleAffector> affector;
        std::function<void(const Particle& before, const Particle& after)> check;
    };
    const std::vector<Case> cases = {
        {"Scale", std::make_shared<ScaleAffector>(affectorDef("Scale", {{"changeRate", "2"}})),
         [](const Particle& before, const Particle& after) { EXPECT_FLOAT_EQ(after.size, before.size + 0.2f); }},
        {"Scale default", std::make_shared<ScaleAffector>(affectorDef("Scale", {})),
         [](const Particle& before, const Particle& after) { EXPECT_FLOAT_EQ(after.size, before.size + 0.01f); }},
        {"Rotation", std::make_shared<RotationAffector>(affectorDef("Rotation", {{"speed", "3"}})),
         [](const Particle& before, const Particle& after) {
             EXPECT_FLOAT_EQ(after.rotation, before.rotation + 0.3f);
         }},
        {"Force through the mass", std::make_shared<ForceAffector>(affectorDef("Force", {{"forceX", "20"}})),
         [](const Particle& before, const Particle& after) {
             // force 2 over mass 2 for 0.1 s
             EXPECT_FLOAT_EQ(after.velocity.x, before.velocity.x + 0.1f);
             // Time enters twice: 20 * 0.1 s is the force of 2, divided by mass 2 gives 1, and
             // another 0.1 s gives 0.1. A force not cleared would pile up over the updates.
             EXPECT_EQ(after.force, Vector3{});
         }},
        {"Color, unclamped",
         std::make_shared<ColorAffector>(affectorDef("Color", {{"colorR", "5"}, {"colorA", "-1"}})),
         [](const Particle& before, const Particle& after) {
             EXPECT_FLOAT_EQ(after.color.r, before.color.r + 0.5f);
             EXPECT_FLOAT_EQ(after.color.a, before.color.a - 0.1f);
         }},
        {"Direction keeping the speed",
         std::make_shared<DirectionAffector>(
             affectorDef("Direction", {{"randomness", "50"}, {"keepVelocity", "1"}})),
         [](const Particle& before, const Particle& after) {
             EXPECT_NE(after.velocity, before.velocity);
             EXPECT_NEAR(after.velocity.length(), before.velocity.length(), 1e-5f);
         }},
        {"Direction with scope 0 steers nothing",
         std::make_shared<DirectionAffector>(affectorDef("Direction", {{"randomness", "50"}, {"scope", "-1"}})),
         [](const Particle& before, const Particle& after) { EXPECT_EQ(after.velocity, before.velocity); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmitterSettings settings = steadySettings();
        settings.particleMinMass = settings.particleMaxMass = 2.0f;
        settings.particleMinTimeToLive = settings.particleMaxTimeToLive = 10.0f;
        PointEmitter emitter(settings, {});
        emitter.update(0.1f);
        ASSERT_EQ(emitter.getLiveCount(), 1);
        const Particle before = emitter.getLiveParticles()[0];
        emitter.addAffector(c.affector);
        // Another 0.1 s would make a second particle due. Scale 0 keeps the count at one, so the
        // two states belong to the same particle.
        emitter.setEmissionRateScale(0.0f);
        emitter.update(0.1f);
        ASSERT_EQ(emitter.getLiveCount(), 1);
        c.check(before, emitter.getLiveParticles()[0]);
    }
}

TEST_F(ParticleEmitterTest, ColourInterpolatorOverLife)
{
    ParticleAffectorDef def;
    def.affectorType = "ColorInterpolator";
    // Key times are fractions of a particle's life. A channel left out counts as 0, which is why
    // the last key, without colorA, ends transparent.
    def.intervals = {{0.0f, {{"colorR", "1"}, {"colorG", "0"}, {"colorA", "1"}}},
                     {0.5f, {{"colorR", "0"}, {"colorG", "1"}, {"colorA", "1"}}},
                     {0.5f, {{"colorR", "0"}, {"colorG", "0"}, {"colorB", "1"}, {"colorA", "1"}}},
                     {0.75f, {{"colorR", "1"}, {"colorG", "1"}, {"colorB", "1"}}}};
    ColorInterpolatorAffector affector(def);
    const PointEmitter emitter(steadySettings(), {});
    // Applies the affector directly to one local particle, so its age can be chosen freely. With a
    // life of 2 s, ages 0.5, 1.0, 1.9 and 7.0 are the fractions 0.25, 0.5, 0.95 and 3.5.
    const auto colorAt = [&](float age) {
        Particle particle;
        particle.age = age;
        particle.timeToLive = 2.0f;
        affector.apply(emitter, std::span(&particle, 1), STEP);
        return particle.color;
    };
    EXPECT_EQ(colorAt(0.5f), (Color{0.5f, 0.5f, 0.0f, 1.0f})); // halfway between the first two keys
    // Two keys at one time: the later one holds there, with no division by zero.
    EXPECT_EQ(colorAt(1.0f), (Color{0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(colorAt(1.9f), (Color{1.0f, 1.0f, 1.0f, 0.0f})); // past the last key
    EXPECT_EQ(colorAt(7.0f), (Color{1.0f, 1.0f, 1.0f, 0.0f})); // past the end of life
}

} // namespace
} // namespace tamsic::particles::test
