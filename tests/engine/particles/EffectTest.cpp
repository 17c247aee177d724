/*
 * Checks effect definitions read from Lua text, and then the effects played from such definitions.
 * The parser test writes a file per case and compares the result, the logged error and the parsed
 * fields. The effect tests build an Effect over a real particle engine and advance it in fixed
 * quarter-second steps, so that delays, particle windows and sound windows open and close on steps
 * that can be counted. An effect switches its emitters on and off while the engine moves the
 * particles, so both must be advanced together.
 */
#include "ParticleTestSupport.h"

#include "engine/media/SoundSystem.h"
#include "engine/core/Random.h"
#include "engine/particles/Effect.h"
#include "engine/particles/EffectDefParser.h"
#include "engine/particles/ParticleEmitter.h"
#include "engine/particles/ParticleMaterial.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/particles/ParticleSystemEntity.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/ModelEntity.h"
#include "engine/scene/SceneTestSupport.h"
#include "support/ModelLibWriter.h"

#include <functional>

namespace tamsic::particles::test {
namespace {

TEST(EffectDefParserTest, Files)
{
    // An empty error means that nothing at all may be logged at error level; otherwise the text
    // need only be contained in the log.
    struct Case {
        const char* name;
        std::string text;
        bool parsed;
        std::wstring error;
        std::function<void(const EffectDef&)> check;
    };
    const auto nothing = [](const EffectDef&) {};
    // End times are cut to the duration before the window is checked: with duration 2, a window
    // from 3 to 4 becomes 3 to 2 and is refused. A window of no length, 0.5 to 0.5, is refused as
    // well. The list limit is tested just past its edge, with 65 entries against 64.
    const std::vector<Case> cases = {
        {"every key",
         "effect = { duration = 2, startDelay = 0.5, skeleton = 'rig.bpm', animation = 'spin', "
         "particleSystems = { { particleSystem = 'spark.ps', startTime = 0.5, endTime = 9, bone = 'hand' }, 7 }, "
         "sounds = { { event = 'fx/boom' }, { event = 'fx/hum', startTime = 1, endTime = 1.5 } } }",
         true, L"",
         [](const EffectDef& def) {
             EXPECT_EQ(def.duration, 2.0f);
             EXPECT_EQ(def.startDelay, 0.5f);
             EXPECT_EQ(def.skeleton, "rig.bpm");
             EXPECT_EQ(def.animation, "spin");
             // The file lists two entries, but the bare 7 is not a table and is dropped without an
             // error.
             ASSERT_EQ(def.particleSystems.size(), 1u);
             // The entry has no name of its own, so it gets its position in the list, counted from
             // 1.
             EXPECT_EQ(def.particleSystems[0].name, "1");
             EXPECT_EQ(def.particleSystems[0].endTime, 2.0f); // clamped to the duration
             EXPECT_EQ(def.particleSystems[0].bone, "hand");
             ASSERT_EQ(def.sounds.size(), 2u);
             EXPECT_EQ(def.sounds[0].startTime, 0.0f);
             EXPECT_EQ(def.sounds[0].endTime, -1.0f); // until the effect ends
             EXPECT_EQ(def.sounds[1].endTime, 1.5f);
         }},
        {"duration 0", "effect = { duration = 0 }", false,
         L"EffectDefParser::parseEffectDef() - Duration can not be negative, file: \"e.pe\"", nothing},
        {"start = end = 0.5",
         "effect = { duration = 2, particleSystems = { { particleSystem = 'a.ps', startTime = 0.5, endTime = 0.5 } } }",
         false, L"EffectDefParser::readParticleSystems() - Start time value greater than end time value!", nothing},
        {"a start at the duration",
         "effect = { duration = 2, particleSystems = { { particleSystem = 'a.ps', startTime = 3, endTime = 4 } } }",
         false, L"EffectDefParser::readParticleSystems() - Start time value greater than end time value!", nothing},
        {"a sound ending before it starts", "effect = { duration = 2, sounds = { { event = 'x', startTime = 1, endTime = 0.5 } } }",
         false, L"EffectDefParser::readSounds() - Start time value greater than end time value!", nothing},
        {"a NaN duration would play for ever", "effect = { duration = 0/0 }", false,
         L"Invalid number in attribute: \"duration\", value is not finite", nothing},
        {"no effect table", "other = {}", false,
         L"EffectDefParser::parseEffectDef() - No table called effect found in file: \"e.pe\"", nothing},
        {"not Lua", "effect = {", false, L"LuaParser::loadFile() - Error loading file: ", nothing},
        {"wrong type", "effect = { duration = {} }", false, L"Invalid attribute value: \"duration\"", nothing},
        {"too many entries",
         "effect = { duration = 1, sounds = {} }\nfor i = 1, 65 do effect.sounds[i] = { event = 'x' } end", false,
         L"EffectDefParser::readSounds() - Too many entries, at most 64", nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeTextFile("e.pe", c.text);
        // Made anew for each case, so an error logged by an earlier one cannot satisfy or spoil
        // this one.
        LogCapture log;
        EffectDef def;
        EXPECT_EQ(EffectDefParser::parseEffectDef("e.pe", def), c.parsed);
        if (c.error.empty())
            EXPECT_TRUE(log.at(util::LogLevel::Error).empty());
        else
            EXPECT_TRUE(log.contains(util::LogLevel::Error, c.error));
        // Runs for refused files too, which is why those cases carry the empty function.
        c.check(def);
    }
}

// Effects over a particle engine with the "spark" material, the "spark.ps" system (long-lived
// particles, 10 a second) and sound switched off.
class EffectTest : public ParticleResourceTest {
protected:
    static constexpr float STEP = 0.25f; // exact in binary, so windows open on known steps

    // The base class goes first because the render system used below comes from it.
    void SetUp() override
    {
        ParticleResourceTest::SetUp();
        // A fixed seed makes the random part of the emission the same on each run.
        util::seedRandom(5);
        // Minimum and maximum are both 10 s, longer than any test here plays, so no particle dies
        // of age and live counts fall just when a system is cleared.
        writeTextFile("data/particles/spark.ps",
                      systemLua({EmitterLua().set("particleMinTimeToLive", "10").set("particleMaxTimeToLive", "10").text()}));
        m_engine = std::make_unique<ParticleSystemEngine>(*m_renderSystem);
        ParticleMaterialDef material;
        material.name = "spark";
        m_engine->addMaterial(std::make_shared<ParticleMaterial>(
            material, std::weak_ptr<graphics::Shader>{}, std::weak_ptr<graphics::Texture2D>{}, 100));
        // With sound disabled nothing is heard, but the effect still keeps the started flags that
        // the tests read.
        m_sound = std::make_unique<media::SoundSystem>("", media::SoundMode::Disabled);
    }

    // The engine was built on the base class's render system, so it is released before the base
    // tears down.
    void TearDown() override
    {
        m_engine.reset();
        ParticleResourceTest::TearDown();
    }

    // With STEP at 0.25 the 1 s delay takes four steps, and the fourth already counts as playing
    // time. After step n the effect's time is therefore (n - 3) * 0.25: the particle window opens
    // at step 5, closes at step 9, and the effect ends at step 11.
    static EffectDef timeline()
    {
        EffectDef def;
        def.duration = 2.0f;
        def.startDelay = 1.0f;
        def.particleSystems = {{"sparks", "spark.ps", 0.5f, 1.5f, ""}};
        def.sounds = {{"fx/hum", 0.0f, -1.0f}, {"fx/click", 0.0f, 1.0f}};
        return def;
    }

    // The effect is given references to the fixture's engine and sound system. Tests keep it in a
    // local, so it is gone before TearDown resets the engine.
    std::unique_ptr<Effect> make(const EffectDef& def)
    {
        return std::make_unique<Effect>(*m_renderSystem, *m_engine, *m_resources, *m_sound, def);
    }

    // The engine comes last, so an emitter that the effect has just switched on is already active
    // when the engine runs in the same step.
    void step(Effect& effect)
    {
        effect.preUpdate();
        effect.update(STEP);
        m_engine->update(STEP);
    }

    // Returns a reference into the entity; callers that need the system after the effect has gone
    // must copy the pointer. An index out of range throws.
    static const std::shared_ptr<ParticleSystem>& systemOf(const Effect& effect, std::size_t i = 0)
    {
        return effect.getParticleSystemEntries().at(i).entity->getParticleSystem();
    }

    std::unique_ptr<ParticleSystemEngine> m_engine;
    std::unique_ptr<media::SoundSystem> m_sound;
};

TEST_F(EffectTest, TimelineWithStartDelayWindowsAndSounds)
{
    const std::unique_ptr<Effect> effect = make(timeline());
    ASSERT_EQ(effect->getParticleSystemEntries().size(), 1u);
    const std::shared_ptr<ParticleSystem> system = systemOf(*effect);
    const std::shared_ptr<ParticleEmitter> emitter = system->getEmitter(0);
    EXPECT_TRUE(m_engine->hasParticleSystem(system)); // listed but silent from the start
    EXPECT_FALSE(emitter->isActive());
    EXPECT_FALSE(effect->isPlaying());
    EXPECT_FALSE(effect->isStopped());

    // The emitter follows the root even before the effect is started.
    effect->getRootEntity()->setPosition({5.0f, 0.0f, 0.0f});
    EXPECT_EQ(emitter->getWorldPosition(), (util::Vector3{5.0f, 0.0f, 0.0f}));

    effect->start();
    for (int i = 0; i < 3; ++i)
        step(*effect);
    EXPECT_FALSE(effect->isPlaying()); // 0.75 s of the 1 s delay
    step(*effect);
    EXPECT_TRUE(effect->isPlaying());
    EXPECT_EQ(effect->getTime(), STEP); // the step that ends the delay counts already
    EXPECT_TRUE(effect->getSoundEntries()[0].started);
    EXPECT_TRUE(effect->getSoundEntries()[1].started);
    EXPECT_FALSE(emitter->isActive());

    step(*effect); // 0.5: the particle window opens
    EXPECT_TRUE(emitter->isActive());
    // Steps 6 and 7 bring the time to 1.0, where the click ends: a window is already closed at its
    // end time.
    for (int i = 0; i < 2; ++i)
        step(*effect);
    EXPECT_FALSE(effect->getSoundEntries()[1].started); // 1.0: the click's window is over
    EXPECT_TRUE(effect->getSoundEntries()[0].started);
    for (int i = 0; i < 2; ++i)
        step(*effect);
    EXPECT_FALSE(emitter->isActive()); // 1.5: the window is over, the particles fly on
    EXPECT_GT(emitter->getLiveCount(), 0);
    EXPECT_TRUE(effect->isPlaying());

    // Step 10, time 1.75: the particle window is over, but the effect plays on until its full
    // duration.
    step(*effect);
    EXPECT_TRUE(effect->isPlaying());
    step(*effect); // 2.0: the duration is over
    EXPECT_FALSE(effect->isPlaying());
    EXPECT_TRUE(effect->isStopped());
    EXPECT_FALSE(effect->getSoundEntries()[0].started); // the endless sound stops with the effect
    // Running out leaves the system listed in the engine, so its remaining particles can fly on;
    // stopping with Remove takes it out.
    EXPECT_TRUE(m_engine->hasParticleSystem(system));
}

TEST_F(EffectTest, StartWhilePlayingStartsTheDelayAgain)
{
    const std::unique_ptr<Effect> effect = make(timeline());
    const std::shared_ptr<ParticleEmitter> emitter = systemOf(*effect)->getEmitter(0);
    effect->start();
    // Six steps give a time of 0.75, inside the particle window of 0.5 to 1.5.
    for (int i = 0; i < 6; ++i)
        step(*effect);
    ASSERT_TRUE(emitter->isActive());
    // Restarting closes the open windows at once and does not count as a stop, so both isPlaying()
    // and isStopped() are false during the new delay.
    effect->start();
    EXPECT_FALSE(effect->isPlaying());
    EXPECT_FALSE(effect->isStopped());
    EXPECT_FALSE(emitter->isActive());
    EXPECT_FALSE(effect->getSoundEntries()[0].started);
    // 0.75 s again falls short of the 1 s delay, which shows that none of the earlier time was
    // carried over.
    for (int i = 0; i < 3; ++i)
        step(*effect);
    EXPECT_FALSE(effect->isPlaying());
    step(*effect);
    EXPECT_TRUE(effect->isPlaying());
}

TEST_F(EffectTest, StopWithRemoveTakesTheSystemsOutUntilTheirNextWindow)
{
    std::unique_ptr<Effect> effect = make(timeline());
    const std::shared_ptr<ParticleSystem> system = systemOf(*effect);
    effect->start();
    for (int i = 0; i < 6; ++i)
        step(*effect);
    ASSERT_GT(system->getEmitter(0)->getLiveCount(), 0);
    // Remove also clears the live particles, where a window that merely closes lets them live on.
    effect->stop(EffectStop::Remove);
    EXPECT_FALSE(m_engine->hasParticleSystem(system));
    EXPECT_EQ(system->getEmitter(0)->getLiveCount(), 0);
    // The same effect can be started again after a removal; by step 6 its window has opened and
    // the system is back in the engine.
    effect->start();
    for (int i = 0; i < 6; ++i)
        step(*effect);
    EXPECT_TRUE(m_engine->hasParticleSystem(system));
    // The local pointer still keeps the system alive, so the empty list shows that the effect
    // itself takes it out when destroyed.
    effect.reset();
    EXPECT_TRUE(m_engine->getActiveSystems().empty());
}

TEST_F(EffectTest, BonesOfTheModelOrTheRoot)
{
    const std::vector<std::uint8_t> model = testsupport::writeModelLib(scene::test::sampleModel());
    writeTextFile("data/models/rig.bpm", std::string(model.begin(), model.end()));
    EffectDef def = timeline();
    // Three cases in one definition: a bone the model has, one it lacks, and a system file that
    // does not exist.
    def.particleSystems = {{"a", "spark.ps", 0.0f, 1.0f, "hand"},
                           {"b", "spark.ps", 0.0f, 1.0f, "tail"},
                           {"c", "missing.ps", 0.0f, 1.0f, ""}};
    {
        SCOPED_TRACE("no skeleton");
        const std::unique_ptr<Effect> effect = make(def);
        EXPECT_EQ(effect->getModelEntity(), nullptr);
        ASSERT_EQ(effect->getParticleSystemEntries().size(), 2u); // the missing file is left out
        // Without a model the bone name has nothing to refer to, and the system hangs on the root.
        EXPECT_EQ(effect->getParticleSystemEntries()[0].entity->getParent(), effect->getRootEntity());
    }
    def.skeleton = "rig.bpm";
    def.animation = "wave";
    // Starts after the effect without a skeleton is done, so the bone error found below belongs to
    // the one with the model.
    LogCapture log;
    const std::unique_ptr<Effect> effect = make(def);
    ASSERT_NE(effect->getModelEntity(), nullptr);
    EXPECT_EQ(effect->getModelEntity()->getParent(), effect->getRootEntity());
    // The animation is found when the effect is built but stays off until playing begins.
    EXPECT_FALSE(effect->getModelEntity()->getAnimationState("wave")->isEnabled());
    EXPECT_EQ(effect->getParticleSystemEntries()[0].entity->getParent(), effect->getModelEntity());
    // A bone the model lacks: logged, and the system hangs on the root instead.
    EXPECT_TRUE(log.contains(util::LogLevel::Error, L"Could not attach entity to bone, bone 'tail' doesn't exist!"));
    EXPECT_EQ(effect->getParticleSystemEntries()[1].entity->getParent(), effect->getRootEntity());

    effect->start();
    // Four steps for the delay and one more give a time of 0.5.
    for (int i = 0; i < 5; ++i)
        step(*effect);
    EXPECT_TRUE(effect->getModelEntity()->getAnimationState("wave")->isEnabled());
    EXPECT_FALSE(effect->getModelEntity()->getAnimationState("wave")->isLooping());
    // The animation runs on the effect's playing time, so the delay is not part of it: both stand
    // at 0.5, not at the 1.25 s stepped since start().
    EXPECT_EQ(effect->getModelEntity()->getAnimationState("wave")->getTime(), effect->getTime());
}

} // namespace
} // namespace tamsic::particles::test
