/*
 * Feeds small Lua city definitions to the parser and checks the result, the log and the filled
 * CityDef. Each test creates a temporary workspace, writes its text to a file there and parses
 * that file by name. A table of short files covers what is required, optional or clamped, and one
 * full definition checks that the values reach the right fields.
 */
#include "game/cities/CityDefParser.h"
#include "support/LogCapture.h"
#include "support/TempWorkspace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// The path is relative, so a workspace has to exist before this is called. The temporary stream
// closes at the end of its statement, which puts the text on disk before the parser opens the
// file.
std::string writeCity(const std::string& name, const std::string& text)
{
    const std::string path = name + ".loc";
    std::ofstream(path) << text;
    return path;
}

// MODEL ends with a comma and CURVES does not, so MODEL goes in front and anything added after
// CURVES brings its own comma.
const std::string MODEL = "models = { base = { modelFile = 'base.bpm', animationClips = { idle0 = 'idle' } } }, ";
const std::string CURVES = "curveLaunchDistance = 10, curveCityHitDistance = 20, curveCityHitDistanceShield = 30";

} // namespace

TEST(CityDefParser, SmallFilesParseOrFailWithTheirLine)
{
    const testsupport::TempWorkspace workspace;
    // An absent animationClips table fails, while an empty one is accepted, and the stray 5 among
    // the models does not stop the parse. An effect needs a file but no bone. The chance is 0.1
    // when not given and is limited to 0 to 1, so 1.5 becomes 1 and -0.2 becomes 0. The broken
    // file has a line break before models, hence the expected line number 2.
    const struct {
        const char* name;
        std::string text;
        bool parses;
        const wchar_t* line; // expected in the log when not empty
        float chance;
    } rows[] = {
        {"complete", "city = { " + MODEL + CURVES + ", tombstoneEmblemModel = 'stone.bpm' }", true, L"", 0.1f},
        {"no models", "city = { " + CURVES + " }", false, L"No models found in file: ", 0.0f},
        {"empty models", "city = { models = {}, " + CURVES + " }", false, L"No models defined for city: ", 0.0f},
        {"model without clips", "city = { models = { base = { modelFile = 'b.bpm' } }, " + CURVES + " }", false, L"",
            0.0f},
        {"model with empty clips",
            "city = { models = { base = { modelFile = 'b.bpm', animationClips = {} }, 5 }, " + CURVES + " }", true, L"",
            0.1f},
        {"empty effect file",
            "city = { " + MODEL + "effects = { fx = { effectFile = '', skeleton = 'base' } }, " + CURVES + " }", false,
            L"No effectFile specified!", 0.0f},
        {"effect without bone",
            "city = { " + MODEL + "effects = { fx = { effectFile = 'a.pe', skeleton = 'base' } }, " + CURVES + " }",
            true, L"", 0.1f},
        {"chance above 1", "city = { " + MODEL + CURVES + ", randomAnimationChance = 1.5 }", true, L"", 1.0f},
        {"chance below 0", "city = { " + MODEL + CURVES + ", randomAnimationChance = -0.2 }", true, L"", 0.0f},
        {"missing curve", "city = { " + MODEL + "curveLaunchDistance = 10 }", false, L"", 0.0f},
        {"no city table", "town = {}", false, L"No table called city found in file!", 0.0f},
        {"broken lua", "city = {\n models = ", false, L"broken lua.loc:2", 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::LogCapture log;
        qv::CityDef def;
        // The row name doubles as the file name, which is why the broken file is expected in the
        // log as broken lua.loc.
        const std::string path = writeCity(row.name, row.text);
        EXPECT_EQ(qv::CityDefParser::parseCityDef(path, def), row.parses);
        // An empty text means that the row makes no claim about the log.
        if (!std::wstring(row.line).empty()) {
            EXPECT_TRUE(log.contains(row.line));
        }
        if (row.parses) {
            // The definition is named after the path as it was passed in, extension included.
            EXPECT_EQ(def.m_name, path);
            EXPECT_FLOAT_EQ(def.m_randomAnimationChance, row.chance);
            EXPECT_EQ(def.m_models.count("base"), 1u);
        }
    }
}

// The crane model has an empty clip table because a model without one would make the whole file
// fail. It is both a model of its own and a child of base, so two models are expected.
TEST(CityDefParser, FillsModelsEffectsAndDistances)
{
    const testsupport::TempWorkspace workspace;
    const std::string path = writeCity("full",
        "city = { models = { base = { modelFile = 'base.bpm', animationClips = { idle0 = 'idle', hit1 = 'hit' }, "
        "childModels = { 'crane' } }, crane = { modelFile = 'crane.bpm', animationClips = {} } }, "
        "effects = { smoke = { effectFile = 'smoke.pe', skeleton = 'base', bone = 'chimney', animationClips = { "
        "'idle0' } } }, " + CURVES + " }");
    qv::CityDef def;
    ASSERT_TRUE(qv::CityDefParser::parseCityDef(path, def));
    EXPECT_FLOAT_EQ(def.m_curveLaunchDistance, 10.0f);
    EXPECT_FLOAT_EQ(def.m_curveCityHitDistance, 20.0f);
    EXPECT_FLOAT_EQ(def.m_curveCityHitDistanceShield, 30.0f);
    ASSERT_EQ(def.m_models.size(), 2u);
    const qv::CityModelDef& base = def.m_models.at("base");
    EXPECT_EQ(base.m_modelFile, "base.bpm");
    EXPECT_EQ(base.m_animationClips.at("hit1"), "hit");
    EXPECT_EQ(base.m_childModels, std::vector<std::string>{"crane"});
    // Stops the test before m_effects[0] is read from an empty list.
    ASSERT_EQ(def.m_effects.size(), 1u);
    EXPECT_EQ(def.m_effects[0].m_bone, "chimney");
    EXPECT_EQ(def.m_effects[0].m_animationClips, std::vector<std::string>{"idle0"});
    // The index counts from zero and the file names from one, so index 9 gives location_10.
    EXPECT_EQ(qv::cityDefFileName(9), "data/locations/location_10.loc");
}
