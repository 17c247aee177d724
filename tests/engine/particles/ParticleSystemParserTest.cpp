/*
 * Runs the particle file parser over small Lua texts and checks three things per case: the return
 * value, the logged line and the definitions read. Both tests are tables of cases worked through
 * by one loop, which writes the text to a file, captures the log, parses and compares. The two
 * kinds of file treat errors differently. A bad material ends the list but the call still succeeds
 * with the earlier ones, whereas a bad emitter makes the whole system fail. Numbers out of range
 * are clamped with a warning where a nearest usable value exists.
 */
#include "ParticleTestSupport.h"

#include "engine/graphics/BlendMode.h"
#include "engine/particles/ParticleSystemParser.h"

#include <functional>
#include <optional>

namespace tamsic::particles::test {
namespace {

// The keys of one valid material, without effectFile so that the default can be checked. There is
// no comma at the end: cases append ", key = value" to it, and those that append a second capacity
// expect it to replace the 500.
const char* const MATERIAL = "textureFile = 'spark.dds', alphaBlendEnable = true, srcBlend = BLEND_SRCALPHA, "
                             "destBlend = BLEND_ONE, zEnable = true, zWriteEnable = false, capacity = 500";

// The name is written as a bare Lua key, so it has to be a valid Lua identifier.
std::string materialLua(const std::string& name, const std::string& keys)
{
    return "materials = { " + name + " = { " + keys + " } }\n";
}

// The call returns false only in the two cases where the Lua text itself cannot be loaded or run.
// A missing materials table, an entry of the wrong type or a bad attribute is logged and still
// returns true, so a caller has to look at the list as well.
TEST(ParticleSystemParserTest, MaterialFiles)
{
    struct Case {
        const char* name;
        std::string text;
        bool parsed;
        std::optional<util::LogLevel> level; // none: no warning or error
        std::wstring line;
        // Also run for the cases that return false, where it requires an empty list.
        std::function<void(const std::vector<ParticleMaterialDef>&)> check;
    };
    const std::vector<Case> cases = {
        {"every key, blend names as globals", materialLua("spark", MATERIAL), true, std::nullopt, L"",
         [](const auto& materials) {
             ASSERT_EQ(materials.size(), 1u);
             EXPECT_EQ(materials[0].name, "spark");
             EXPECT_EQ(materials[0].textureFile, "spark.dds");
             EXPECT_EQ(materials[0].effectFile, "default_particle.fx"); // no effectFile
             EXPECT_TRUE(materials[0].alphaBlendEnable);
             EXPECT_EQ(materials[0].srcBlend, graphics::BLEND_SRCALPHA);
             EXPECT_EQ(materials[0].destBlend, graphics::BLEND_ONE);
             EXPECT_TRUE(materials[0].zEnable);
             EXPECT_FALSE(materials[0].zWriteEnable);
             EXPECT_EQ(materials[0].capacity, 500);
         }},
        {"capacity 2.5 stops the reading, the earlier material stays",
         "materials = { { " + std::string(MATERIAL) + ", effectFile = 'glow.fx' }, { " + MATERIAL +
             ", capacity = 2.5 }, { " + MATERIAL + " } }\n",
         true, util::LogLevel::Error, L"LuaParser::readAttribute() - Invalid attribute value: \"capacity\"",
         [](const auto& materials) {
             // The third material is valid but follows the bad one, so it is not read: an error
             // ends the loop and does not skip a single entry.
             ASSERT_EQ(materials.size(), 1u);
             EXPECT_EQ(materials[0].effectFile, "glow.fx");
         }},
        {"no materials table", "other = 1\n", true, util::LogLevel::Warning,
         L"ParticleSystemParser - No particle materials found in file: \"m.psm\"",
         [](const auto& materials) { EXPECT_TRUE(materials.empty()); }},
        {"a material that is no table", "materials = { spark = 5 }\n", true, util::LogLevel::Error,
         L"ParticleSystemParser::readMaterials() - Invalid material, material: spark",
         [](const auto& materials) { EXPECT_TRUE(materials.empty()); }},
        {"a capacity above the 16-bit indices is clamped",
         materialLua("spark", std::string(MATERIAL) + ", capacity = 100000"), true, util::LogLevel::Warning,
         L"capacity 100000 out of range, clamped to 16384",
         [](const auto& materials) {
             ASSERT_EQ(materials.size(), 1u);
             // Four vertices per particle give 16384 * 4 = 65536 vertices, numbered 0 to 65535,
             // which is all that 16 bits can address.
             EXPECT_EQ(materials[0].capacity, 16384);
         }},
        {"a capacity below 1 is clamped", materialLua("spark", std::string(MATERIAL) + ", capacity = -5"), true,
         util::LogLevel::Warning, L"capacity -5 out of range, clamped to 1",
         [](const auto& materials) {
             ASSERT_EQ(materials.size(), 1u);
             EXPECT_EQ(materials[0].capacity, 1);
         }},
        {"not Lua", "materials = {{{", false, util::LogLevel::Error, L"LuaParser::loadFile() - Error loading file: ",
         [](const auto& materials) { EXPECT_TRUE(materials.empty()); }},
        {"raises an error", "error('no')", false, util::LogLevel::Error, L"LuaParser::loadFile() - Error loading file: ",
         [](const auto& materials) { EXPECT_TRUE(materials.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file is overwritten for each case, which works because the parser reads it anew
        // on each call.
        writeTextFile("m.psm", c.text);
        // Created inside the loop, so a message from one case cannot satisfy or spoil the next.
        LogCapture log;
        std::vector<ParticleMaterialDef> materials;
        EXPECT_EQ(ParticleSystemParser::parseParticleMaterial("m.psm", materials), c.parsed);
        // Without an expected level, both warnings and errors must be absent; a parse that
        // succeeds but complains fails the case.
        if (c.level)
            EXPECT_TRUE(log.contains(*c.level, c.line));
        else
            EXPECT_TRUE(log.at(util::LogLevel::Warning).empty() && log.at(util::LogLevel::Error).empty());
        c.check(materials);
    }
}

// What fails the call and what only shortens a list are told apart here. A bad emitter attribute,
// a mass of 0, a value that is not finite (0/0 or 1/0 in Lua) or a 65th emitter returns false. A
// bad affector is logged and ends its list, but the call returns true. A pool size outside 1 to
// 16384 is moved to the nearer limit with a warning.
TEST(ParticleSystemParserTest, SystemFiles)
{
    // The builder's default emitter, complete enough to parse without a warning. Cases that are
    // not about emitters use it unchanged.
    const std::string point = EmitterLua().text();
    struct Case {
        const char* name;
        std::string text;
        bool parsed;
        std::optional<util::LogLevel> level; // none: no warning or error
        std::wstring line;
        std::function<void(const ParticleSystemDef&)> check;
    };
    // For the cases that return false: what is left in the definition after a failure is not
    // checked.
    const auto nothing = [](const ParticleSystemDef&) {};
    const std::vector<Case> cases = {
        {"every emitter key, custom parameters and affectors",
         systemLua({EmitterLua()
                        .set("emitterType", "'Box'")
                        .set("position", "{1, 2, 3}")
                        .set("particleMinStartColor", "{0.5, 0, 0, 1}")
                        .set("isParticlesOriented", "true")
                        .set("customInitParameters", "{ width = 4, height = '2' }")
                        .set("affectors", "{ { affectorType = 'Scale', changeRate = 0.5 } }")
                        .text()},
                   "{ { affectorType = 'ColorInterpolator', intervals = { { time = 0, colorR = 1 }, "
                   "{ time = 1, colorR = 0 } } } }"),
         true, std::nullopt, L"",
         [](const ParticleSystemDef& def) {
             ASSERT_EQ(def.emitters.size(), 1u);
             const ParticleEmitterDef& emitter = def.emitters[0];
             EXPECT_EQ(emitter.emitterType, "Box");
             EXPECT_EQ(emitter.settings.materialName, "spark");
             // This value and the material name are not set by the case; they come from the
             // builder's defaults.
             EXPECT_EQ(emitter.settings.maxNumParticles, 100);
             EXPECT_EQ(emitter.settings.position, (util::Vector3{1.0f, 2.0f, 3.0f}));
             EXPECT_EQ(emitter.settings.particleMinStartColor, (util::Color{0.5f, 0.0f, 0.0f, 1.0f}));
             EXPECT_TRUE(emitter.settings.particlesOriented);
             // Custom parameters are kept as text whatever their Lua type: the number 4 and the
             // string '2' both arrive as strings. Turning them into numbers is left to whoever
             // uses the parameters.
             EXPECT_EQ(emitter.customInitParameters, (ParticleParameters{{"height", "2"}, {"width", "4"}}));
             ASSERT_EQ(emitter.affectors.size(), 1u);
             EXPECT_EQ(emitter.affectors[0].parameters.at("changeRate"), "0.5");
             ASSERT_EQ(def.affectors.size(), 1u);
             EXPECT_EQ(def.affectors[0].affectorType, "ColorInterpolator");
             ASSERT_EQ(def.affectors[0].intervals.size(), 2u);
             // The time of an interval is read as a number of its own, while the channels stay
             // text like other affector parameters.
             EXPECT_EQ(def.affectors[0].intervals[1].time, 1.0f);
             EXPECT_EQ(def.affectors[0].intervals[1].parameters.at("colorR"), "0");
         }},
        {"customInitParameters missing", systemLua({EmitterLua().remove("customInitParameters").text()}), false,
         util::LogLevel::Error, L"LuaParser::readTableParameters() - Invalid parameters table, object is not a table!",
         nothing},
        {"customInitParameters empty", systemLua({point}), true, std::nullopt, L"",
         [](const ParticleSystemDef& def) {
             ASSERT_EQ(def.emitters.size(), 1u);
             EXPECT_TRUE(def.emitters[0].customInitParameters.empty());
         }},
        {"a second affector without type keeps the first",
         systemLua({point}, "{ { affectorType = 'Scale' }, { changeRate = 1 }, { affectorType = 'Force' } }"), true,
         util::LogLevel::Error, L"LuaParser::readAttribute() - Could not find attribute: \"affectorType\"",
         [](const ParticleSystemDef& def) {
             // The Force entry after the faulty one is valid but no longer read, so the order of
             // affectors decides what survives an error.
             ASSERT_EQ(def.affectors.size(), 1u);
             EXPECT_EQ(def.affectors[0].affectorType, "Scale");
         }},
        {"empty emitters", systemLua({}), true, std::nullopt, L"",
         [](const ParticleSystemDef& def) { EXPECT_TRUE(def.emitters.empty()); }},
        {"a number as interval ends that affector list",
         systemLua({point}, "{ { affectorType = 'ColorInterpolator', intervals = { 5 } } }"), true, util::LogLevel::Error,
         L"ParticleSystemParser::readAffectorIntervals() - Affector contians invalid interval, interval is not a table",
         [](const ParticleSystemDef& def) { EXPECT_TRUE(def.affectors.empty()); }},
        {"no particleSystem table", "emitters = {}\n", false, util::LogLevel::Error,
         L"ParticleSystemParser::parseParticleSystem() - No table called particleSystem found in file: \"s.ps\"",
         nothing},
        {"no emitters table", "particleSystem = { emitters = 3 }\n", false, util::LogLevel::Error,
         L"ParticleSystemParser::parseParticleSystem() - No emitters found in file: \"s.ps\"", nothing},
        {"not Lua", "particleSystem = ", false, util::LogLevel::Error, L"LuaParser::loadFile() - Error loading file: ",
         nothing},
        {"wrong type", systemLua({EmitterLua().set("position", "'up'").text()}), false, util::LogLevel::Error,
         L"is not a valid vector attribute", nothing},
        {"a NaN duration", systemLua({EmitterLua().set("maxDuration", "0/0").text()}), false, util::LogLevel::Error,
         L"ParticleSystemParser::readEmitter() - Invalid number in attribute: \"maxDuration\", value is not finite",
         nothing},
        {"an infinite colour", systemLua({EmitterLua().set("particleMaxStartColor", "{1, 1, 1/0, 1}").text()}),
         false, util::LogLevel::Error, L"Invalid number in attribute: \"particleMaxStartColor\"", nothing},
        {"a mass of 0 is refused", systemLua({EmitterLua().set("particleMinMass", "0").text()}), false,
         util::LogLevel::Warning, L"ParticleSystemParser::readEmitter() - Particle mass must be above 0, emitter refused",
         nothing},
        {"a negative pool is clamped", systemLua({EmitterLua().set("maxNumParticles", "-7").text()}), true,
         util::LogLevel::Warning, L"maxNumParticles -7 out of range, clamped to 1",
         [](const ParticleSystemDef& def) { EXPECT_EQ(def.emitters.at(0).settings.maxNumParticles, 1); }},
        {"a huge pool is clamped", systemLua({EmitterLua().set("maxNumParticles", "2000000000").text()}), true,
         util::LogLevel::Warning, L"maxNumParticles 2000000000 out of range, clamped to 16384",
         [](const ParticleSystemDef& def) { EXPECT_EQ(def.emitters.at(0).settings.maxNumParticles, 16384); }},
        {"too many emitters", "particleSystem = { emitters = {} }\nfor i = 1, 65 do particleSystem.emitters[i] = " +
                                  point + " end\n",
         false, util::LogLevel::Error, L"ParticleSystemParser::readEmitters() - Too many emitters, at most 64", nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeTextFile("s.ps", c.text);
        LogCapture log;
        // A new definition for each case, so emitters or affectors from an earlier file cannot be
        // counted again.
        ParticleSystemDef def;
        // Comes after the log capture is set up, since the messages checked below are written
        // during this call.
        EXPECT_EQ(ParticleSystemParser::parseParticleSystem("s.ps", def), c.parsed);
        if (c.level)
            EXPECT_TRUE(log.contains(*c.level, c.line));
        else
            EXPECT_TRUE(log.at(util::LogLevel::Warning).empty() && log.at(util::LogLevel::Error).empty());
        c.check(def);
    }
}

} // namespace
} // namespace tamsic::particles::test
