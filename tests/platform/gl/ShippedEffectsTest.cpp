#include "GlDeviceFixture.h"

#include "support/GameDataFiles.h"
#include "support/TestPaths.h"

#include "platform/gl/GlEffect.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace platform::gfx;

namespace {

} // namespace

// Every shipped effect builds under Mesa: each pass of its first technique compiles and links in a
// 3.3 core context, with one program per pass.
TEST_F(GlDeviceFixture, EveryShippedEffectCompilesAndLinks)
{
    const std::filesystem::path folder = std::filesystem::path(QV_SOURCE_DIR) / "data" / "shaders";
    std::size_t checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".fx")
            continue;
        ++checked;
        std::shared_ptr<ShaderEffect> effect;
        std::string errors;
        EXPECT_EQ(makeEffect(testsupport::readDataFile(entry.path()), effect, errors), Result::Ok)
            << entry.path().filename() << ": " << errors;
        if (!effect)
            continue;
        const auto* built = dynamic_cast<const platform::gl::GlEffect*>(effect->backendObject().get());
        ASSERT_NE(built, nullptr) << entry.path().filename();
        EXPECT_EQ(built->passCount(), effect->passCount()) << entry.path().filename();
    }
    EXPECT_EQ(checked, 18u);
}
