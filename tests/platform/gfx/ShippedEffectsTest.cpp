#include "platform/gfx/EffectSource.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace platform::gfx;

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every effect the game ships gives the GL side a program per pass: its sections read, each vertex stage
// ends by turning its position into GL's clip space, and every uniform and sampler of the GLSL is a
// parameter the effect declares, since the GL side finds them by the parameter's name.
TEST(ShippedEffectsTest, EveryShippedEffectCarriesGlslForEachPassUnderItsParametersNames)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(QV_SOURCE_DIR) / "data" / "shaders"))
        if (entry.path().extension() == ".fx")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files.size(), 21u);

    const std::regex uniform(R"(\buniform\s+\w+\s+(\w+))");
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        EffectSource source;
        std::string errors;
        ASSERT_TRUE(EffectSource::parse(readFile(file), source, errors)) << name << ": " << errors;
        ASSERT_FALSE(source.passes.empty()) << name;
        for (const EffectPassSource& pass : source.passes) {
            EXPECT_EQ(pass.vertexGlsl.find("#version"), std::string::npos) << name;
            EXPECT_NE(pass.vertexGlsl.find("gl_Position = qvClipFromD3D(gl_Position);\n}"), std::string::npos)
                << name << " " << pass.name;
            EXPECT_NE(pass.fragmentGlsl.find("void main()"), std::string::npos) << name << " " << pass.name;
            for (const std::string* stage : {&pass.vertexGlsl, &pass.fragmentGlsl})
                for (auto match = std::sregex_iterator(stage->begin(), stage->end(), uniform);
                     match != std::sregex_iterator(); ++match) {
                    const std::string uniformName = (*match)[1].str();
                    EXPECT_NE(std::find(source.parameters.begin(), source.parameters.end(), uniformName),
                              source.parameters.end())
                        << name << ": the GLSL uniform " << uniformName << " is no parameter of the effect";
                }
        }
    }
}

} // namespace
