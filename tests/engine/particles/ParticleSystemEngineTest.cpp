/*
 * Follows particle systems from a Lua file through the resource folder into the engine, and
 * material files into the engine's materials. Each test writes the files it needs, then loads them
 * by name; a failed system load gives a null pointer and a logged error. The engine keeps a list
 * of active systems, hands their emitters to the renderer of the matching material and passes its
 * emission scale on to them. Instances made from one file share affector objects but have their
 * own particles.
 */
#include "ParticleTestSupport.h"

#include "engine/core/Random.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture2D.h"
#include "engine/particles/LoadParticleMaterials.h"
#include "engine/particles/ParticleMaterial.h"
#include "engine/particles/ParticleRenderer.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/particles/SphereEmitter.h"

namespace tamsic::particles::test {
namespace {

class ParticleSystemEngineTest : public ParticleResourceTest {
protected:
    void SetUp() override
    {
        ParticleResourceTest::SetUp();
        util::seedRandom(7);
    }

    // Takes a name relative to data/particles and returns null when the system cannot be built.
    std::shared_ptr<ParticleSystem> instance(const std::string& name)
    {
        return m_resources->getParticleSystemFolder()->createInstance(name);
    }
};

// The first emitter ends up with Scale, Rotation and the system's Force, the second with Force
// alone, hence 3 and 1.
TEST_F(ParticleSystemEngineTest, LoadsEmittersWithTheirOwnAndSharedAffectors)
{
    writeTextFile("data/particles/two.ps",
                  systemLua({EmitterLua()
                                 .set("emitterType", "'Sphere'")
                                 .set("customInitParameters", "{ outerRadius = 2 }")
                                 .set("affectors", "{ { affectorType = 'Scale' }, { affectorType = 'Rotation' } }")
                                 .text(),
                             EmitterLua().set("emitterType", "'Disc'").text()},
                            "{ { affectorType = 'Force', forceY = -1 } }"));
    const std::shared_ptr<ParticleSystem> system = instance("two.ps");
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->getEmitterCount(), 2u);
    EXPECT_NE(dynamic_cast<SphereEmitter*>(system->getEmitter(0).get()), nullptr);
    ASSERT_EQ(system->getEmitter(0)->getAffectors().size(), 3u);
    ASSERT_EQ(system->getEmitter(1)->getAffectors().size(), 1u);
    // One system-level affector object, after each emitter's own.
    EXPECT_EQ(system->getEmitter(0)->getAffectors()[2], system->getEmitter(1)->getAffectors()[0]);
    EXPECT_TRUE(system->getEmitter(0)->isActive());

    // Clones share the affectors but not the particle pools.
    const std::shared_ptr<ParticleSystem> other = instance("two.ps");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, system);
    // Compares pointers, not contents. Since the same object works for all instances, anything an
    // affector stored about one emitter would show up in the others.
    EXPECT_EQ(other->getEmitter(0)->getAffectors()[0], system->getEmitter(0)->getAffectors()[0]);
    // Only the first instance is updated, so particles in the other one would mean that the pools
    // are shared.
    system->update(0.5f);
    EXPECT_GT(system->getEmitter(0)->getLiveCount(), 0);
    EXPECT_EQ(other->getEmitter(0)->getLiveCount(), 0);
    EXPECT_NE(&other->getEmitter(0)->getParticles(), &system->getEmitter(0)->getParticles());
}

// An unknown type anywhere in the file, whether an emitter, its own affector or a system affector,
// rejects the whole system instead of leaving out that part.
TEST_F(ParticleSystemEngineTest, ATypeWithoutCreatorGivesNoSystem)
{
    struct Case {
        const char* name;
        std::string text;
        std::wstring line;
    };
    const std::vector<Case> cases = {
        {"emitter", systemLua({EmitterLua().set("emitterType", "'Cone'").text()}),
         L"Could not find particle system emitter creator: Cone"},
        {"emitter's affector",
         systemLua({EmitterLua().set("affectors", "{ { affectorType = 'Wind' } }").text()}),
         L"Could not find particle affector creator: Wind"},
        {"system's affector", systemLua({EmitterLua().text()}, "{ { affectorType = 'Gust' } }"),
         L"Could not find particle affector creator: Gust"},
    };
    // One file per case: a name that failed is not read again.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string file = "bad" + std::to_string(i) + ".ps";
        writeTextFile("data/particles/" + file, c.text);
        LogCapture log;
        EXPECT_EQ(instance(file), nullptr);
        EXPECT_TRUE(log.contains(util::LogLevel::Error, c.line));
    }
    // Here the type is known but the emitter's other attributes are absent, so the load fails
    // while reading the definition.
    writeTextFile("data/particles/broken.ps", "particleSystem = { emitters = { { emitterType = 'Point' } } }");
    EXPECT_EQ(instance("broken.ps"), nullptr);
}

TEST_F(ParticleSystemEngineTest, ActiveListScaleAndRemoval)
{
    writeTextFile("data/particles/one.ps", systemLua({EmitterLua().text()}));
    ParticleSystemEngine engine(*m_renderSystem);
    ParticleMaterialDef def;
    def.name = "spark";
    def.capacity = 50;
    // The shader and texture pointers are empty, which is enough because this test never renders.
    engine.addMaterial(std::make_shared<ParticleMaterial>(def, std::weak_ptr<graphics::Shader>{}, std::weak_ptr<graphics::Texture2D>{}, 50));
    const std::shared_ptr<ParticleSystem> first = instance("one.ps");
    const std::shared_ptr<ParticleSystem> second = instance("one.ps");
    const std::shared_ptr<ParticleSystem> stranger = instance("one.ps");

    engine.setEmissionRateScale(0.5f); // before adding: reaches the systems when added
    engine.addParticleSystem(first);
    engine.addParticleSystem(second);
    EXPECT_FLOAT_EQ(first->getEmitter(0)->getEmissionInterval(), 0.2f);
    // The scale replaces the earlier one and does not multiply it. The base interval is 0.1 s:
    // scale 0.5 gives 0.2 s and scale 2 gives 0.05 s, whereas a combined scale of 0.5 * 2 would
    // give 0.1 s again.
    engine.setEmissionRateScale(2.0f);
    EXPECT_FLOAT_EQ(second->getEmitter(0)->getEmissionInterval(), 0.05f);
    EXPECT_FLOAT_EQ(stranger->getEmitter(0)->getEmissionInterval(), 0.1f);

    engine.update(0.5f);
    EXPECT_GT(first->getEmitter(0)->getLiveCount(), 0);
    EXPECT_EQ(stranger->getEmitter(0)->getLiveCount(), 0);

    // A copy of the list, so the comparison after the removal is made against the state before it.
    const auto before = engine.getActiveSystems();
    engine.removeParticleSystem(stranger); // never added
    EXPECT_EQ(engine.getActiveSystems(), before);
    EXPECT_EQ(engine.getRenderer("spark")->getEmitters().size(), 2u);

    engine.removeParticleSystem(first);
    EXPECT_EQ(engine.getActiveSystems(), (std::vector<std::shared_ptr<ParticleSystem>>{second}));
    EXPECT_FALSE(engine.hasParticleSystem(first));
    // Removal also resets the system: its particles, present after the update above, are gone and
    // the emitter is inactive. The caller's pointer stays valid.
    EXPECT_EQ(first->getEmitter(0)->getLiveCount(), 0);
    EXPECT_FALSE(first->getEmitter(0)->isActive());
    EXPECT_EQ(engine.getRenderer("spark")->getEmitters(), second->getEmitters());
}

// The entries have no names, so they are stored under their Lua positions "1" and "2". The second
// lacks required attributes and ends the reading, while the first is already complete and is
// added.
TEST_F(ParticleSystemEngineTest, MaterialFileKeepsWhatItReadBeforeABadEntry)
{
    // Puts the bytes of an existing texture under the name the material asks for, so that the
    // texture folder has a file to load.
    writeTextFile("data/textures/spark.dds", testsupport::readDataFile("data/textures/error_texture.dds"));
    writeTextFile("materials.psm",
                  "materials = { { textureFile = 'spark.dds', alphaBlendEnable = true, srcBlend = BLEND_ONE, "
                  "destBlend = BLEND_ONE, zEnable = true, zWriteEnable = false, capacity = 64 }, "
                  "{ textureFile = 'spark.dds' } }\n");
    ParticleSystemEngine engine(*m_renderSystem);
    LogCapture log;
    loadParticleMaterials("materials.psm", *m_resources, engine);
    const std::shared_ptr<ParticleMaterial> material = engine.getMaterial("1");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(engine.getMaterial("2"), nullptr);
    // The entry names no effect file and gets the default one. Both checks compare with the object
    // held by the resource folder, so a second copy would fail.
    EXPECT_EQ(material->getEffect(), m_resources->getShaderFolder().get("default_particle.fx").lock());
    EXPECT_EQ(material->getTexture(), m_resources->getTexture2DFolder().get("spark.dds").lock());
    EXPECT_EQ(engine.getRenderer("1")->getCapacity(), 64u);

    writeTextFile("broken.psm", "materials = {");
    loadParticleMaterials("broken.psm", *m_resources, engine);
    EXPECT_TRUE(log.contains(util::LogLevel::Error, L"Unable to load particle materials from file: broken.psm"));
}

} // namespace
} // namespace tamsic::particles::test
