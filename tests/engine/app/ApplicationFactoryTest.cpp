/*
 * Checks how an application builds its systems, calling the start-up factories one at a time on a
 * headless machine. Failures are forced through the machine or its device, then looked for in the
 * return value, the log, standard error and the message box. The successful cases check what the
 * resource manager is filled with and that the application lets go of its systems when it ends.
 * The order of factory calls matters, since particles and resources need a render system.
 */
#include "support/ScopedHeadlessMachine.h"
#include "support/GameDataFiles.h"
#include "support/LogCapture.h"
#include "support/ScopedNativeDisplay.h"

#include "engine/app/Application.h"
#include "engine/app/MessageBox.h"
#include "engine/core/Log.h"
#include "engine/graphics/RenderMode.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/gui/GUISystem.h"
#include "engine/particles/ParticleEmitter.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/resources/ResourceManager.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/HeadlessMachine.h"
#include "platform/gfx/NativeDisplay.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace tamsic;
using namespace tamsic::app;
using namespace tamsic::media;
using namespace tamsic::resources;

namespace {

// A game whose start-up the test calls factory by factory.
class FactoryGame : public Application {
public:
    using Application::createGraphicsSystem;
    using Application::createGUISystem;
    using Application::createInputSystem;
    using Application::createParticleSystemEngine;
    using Application::createResourceManager;
    using Application::createSoundSystem;

    // Empty bodies, as the tests call the factories directly and have no frame to update or draw.
    bool onInitialize() override { return true; }
    void update(float) override {}
    void preUpdate() override {}
    void render(float, float) override {}

    // Passes the factory's result on, so a test can expect the failure or require success before
    // it goes further.
    bool startGraphics()
    {
        graphics::RenderMode mode;
        mode.width = 800;
        mode.height = 600;
        return createGraphicsSystem(mode);
    }
};

class ApplicationFactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::copyErrorResources();
        // The sink collects each box's text and caption, so a test can compare them and nothing
        // has to be clicked away.
        setMessageBoxSink([this](const std::string& text, const std::string& caption) {
            m_boxes.emplace_back(text, caption);
        });
    }

    void TearDown() override
    {
        // The sink captures this fixture, so it has to be removed before the fixture is destroyed.
        setMessageBoxSink(nullptr);
    }

    // As a member it is in place before SetUp and the test body run, so every game in these tests
    // starts on the headless machine.
    testsupport::ScopedHeadlessMachine m_headless;
    std::vector<std::pair<std::string, std::string>> m_boxes;
};

TEST_F(ApplicationFactoryTest, AThrowingRenderSystemGivesTheBoxTheFatalLineAndFalse)
{
    // Set before the game starts its graphics, which is when the failure takes effect.
    platform::gfx::HeadlessMachine::current().failInit = true;
    FactoryGame game;
    testsupport::LogCapture log;
    EXPECT_FALSE(game.startGraphics());
    EXPECT_EQ(game.getRenderSystem(), nullptr);
    // The expected text has two parts: the factory's own prefix and, after the colon, the cause
    // reported from below.
    const std::string text = "Could not initialize graphics system: Could not initialize Direct3D rendering system!";
    EXPECT_EQ(m_boxes, (std::vector<std::pair<std::string, std::string>>{{text, "Initialization error"}}));
    // Widening character by character is enough because the text is plain ASCII. The count of one
    // also catches a line logged twice.
    EXPECT_EQ(log.count(util::LogLevel::Fatal, std::wstring(text.begin(), text.end())), 1u);
    // What needs the render system is not made without it.
    EXPECT_FALSE(game.createParticleSystemEngine());
    EXPECT_FALSE(game.createResourceManager());
}

// A screen that only records the boxes it is asked to show: a test never pops a real one.
class BoxRecordingDisplay : public platform::gfx::NativeDisplay {
public:
    // Window, backend and debug output are all refused, so showErrorBox is the one call with an
    // effect and the test can run without a screen.
    platform::gfx::Result openWindow(platform::gfx::Window&, std::string& problem) override
    {
        problem = "no window here";
        return platform::gfx::Result::Fail;
    }
    std::vector<platform::gfx::DisplayMode> displayModes() const override { return {}; }
    std::vector<std::int32_t> multisampleTypes() const override { return {0}; }
    std::unique_ptr<platform::gfx::RenderBackend> createBackend(const platform::gfx::DeviceSettings&,
                                                                std::string& problem) override
    {
        problem = "no device here";
        return nullptr;
    }
    platform::gfx::Result setDebugOutput(platform::gfx::DebugOutput, platform::gfx::DebugListener) override
    {
        return platform::gfx::Result::NotAvailable;
    }
    void showErrorBox(const std::string& text, const std::string& caption) override
    {
        boxes.emplace_back(text, caption);
    }

    std::vector<std::pair<std::string, std::string>> boxes;
};

// Runs the same failed start with and without a display installed. The log line and standard error
// must be there both times, the box only when there is a display to show it. No sink is set here,
// unlike in the fixture, so the box takes its normal way to the display.
TEST(ApplicationErrorBoxTest, AFailedStartReachesTheLogStandardErrorAndOnAScreenItsBox)
{
    const std::string text = "Could not initialize graphics system: Could not initialize Direct3D rendering system!";
    for (const bool screen : {true, false}) {
        SCOPED_TRACE(screen ? "screen" : "headless");
        // Made anew in each pass, so the failure flag and the machine's state do not carry over.
        const testsupport::ScopedHeadlessMachine machine;
        testsupport::copyErrorResources();
        machine->failInit = true;
        // Created in both passes, though installed in one, so the headless pass can check that its
        // list stayed empty.
        const auto display = std::make_shared<BoxRecordingDisplay>();
        // The optional lets the installation depend on the pass and be undone at a chosen moment.
        std::optional<testsupport::ScopedNativeDisplay> installed;
        if (screen)
            installed.emplace(display);
        FactoryGame game;
        testsupport::LogCapture log;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(game.startGraphics());
        // Capturing ends before the checks, so their own failure messages are not swallowed.
        const std::string errors = ::testing::internal::GetCapturedStderr();
        installed.reset();

        EXPECT_EQ(log.count(util::LogLevel::Fatal, std::wstring(text.begin(), text.end())), 1u);
        // Searched for as a part of the output, since other lines may be written to standard error
        // as well.
        EXPECT_NE(errors.find("Initialization error: " + text), std::string::npos) << errors;
        using Boxes = std::vector<std::pair<std::string, std::string>>;
        EXPECT_EQ(display->boxes, (screen ? Boxes{{text, "Initialization error"}} : Boxes{}));
    }
}

TEST_F(ApplicationFactoryTest, AThrowingParticleEngineGivesOnlyTheFatalLine)
{
    FactoryGame game;
    ASSERT_TRUE(game.startGraphics());
    // Capturing begins after the graphics have started, so only lines from the particle engine's
    // creation onwards are examined.
    testsupport::LogCapture log;
    // Makes one creation on the device fail, which hits the particle engine's vertex declaration.
    game.getRenderSystem()->getDevice()->failNextCreation(platform::gfx::Result::OutOfVideoMemory);
    EXPECT_FALSE(game.createParticleSystemEngine());
    EXPECT_EQ(game.getParticleSystemEngine(), nullptr);
    EXPECT_TRUE(log.contains(util::LogLevel::Info, L"Initializing particle system engine..."));
    EXPECT_TRUE(log.contains(util::LogLevel::Fatal,
                             L"Could not initialize particle system engine: Could not create the particle vertex "
                             L"declaration"));
    // Unlike a graphics failure, this one shows no box.
    EXPECT_TRUE(m_boxes.empty());
    // The forced failure is used up, so a second call on the same game succeeds: the failed
    // attempt left nothing behind that blocks a retry.
    EXPECT_TRUE(game.createParticleSystemEngine());
    EXPECT_NE(game.getParticleSystemEngine(), nullptr);
}

TEST_F(ApplicationFactoryTest, ResourceManagerComesWithTheParticleCreatorsAndFolder)
{
    FactoryGame game;
    ASSERT_TRUE(game.startGraphics());
    ASSERT_TRUE(game.createResourceManager());
    // The whole list is compared, so adding or removing an emitter or affector type means updating
    // these names.
    EXPECT_EQ(game.getEmitterCreators()->getNames(), (std::vector<std::string>{"Box", "Disc", "Point", "Sphere"}));
    EXPECT_EQ(game.getAffectorCreators()->getNames(),
              (std::vector<std::string>{"Color", "ColorInterpolator", "Direction", "Force", "Rotation", "Scale"}));
    ResourceFolder<particles::ParticleSystem>* const folder = game.getResourceManager()->getParticleSystemFolder();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->getPrefix(), "data/particles/");
    // Written under the folder's prefix, which is why createInstance below is given just "app.ps".
    // The definition names a Disc emitter and a ColorInterpolator affector, both from the lists
    // checked above.
    ASSERT_TRUE(testsupport::writeDataFile(
        "data/particles/app.ps",
        "particleSystem = { emitters = { { emitterType = 'Disc', materialName = 'm', maxNumParticles = 5, "
        "emissionRate = 1, minDuration = 1, maxDuration = 1, minRepeatDelay = 0, maxRepeatDelay = 0, "
        "particleMinTimeToLive = 1, particleMaxTimeToLive = 1, particleMinVelocity = 0, particleMaxVelocity = 0, "
        "particleMinRotation = 0, particleMaxRotation = 0, particleMinSize = 1, particleMaxSize = 1, "
        "particleMinMass = 1, particleMaxMass = 1, angle = 0, position = {0, 0, 0}, direction = {0, 1, 0}, "
        "particleMinStartColor = {1, 1, 1, 1}, particleMaxStartColor = {1, 1, 1, 1}, isParticlesOriented = false, "
        "customInitParameters = {}, affectors = { { affectorType = 'ColorInterpolator' } } } } }\n"));
    const std::shared_ptr<particles::ParticleSystem> system = folder->createInstance("app.ps");
    ASSERT_NE(system, nullptr);
    // One affector shows that the folder builds systems with the application's creators, not
    // merely that the file was parsed.
    EXPECT_EQ(system->getEmitter(0)->getAffectors().size(), 1u);
}

TEST_F(ApplicationFactoryTest, EverySystemIsReleasedWhileWhatItNeedsStillLives)
{
    // Declared outside the block so that it outlives the game and can be examined after the game's
    // destructor has run.
    std::shared_ptr<particles::ParticleSystem> kept;
    {
        FactoryGame game;
        ASSERT_TRUE(game.startGraphics());
        testsupport::LogCapture log;
        // All the systems are created, so the destructor at the end of the block has the full set
        // to release.
        ASSERT_TRUE(game.createInputSystem());
        ASSERT_TRUE(game.createSoundSystem(SoundMode::Disabled));
        ASSERT_TRUE(game.createGUISystem());
        ASSERT_TRUE(game.createParticleSystemEngine());
        ASSERT_TRUE(game.createResourceManager());
        EXPECT_TRUE(log.contains(util::LogLevel::Info, L"Initializing GUI system..."));
        ASSERT_NE(game.getGUISystem(), nullptr);
        kept = std::make_shared<particles::ParticleSystem>();
        // From here the engine can hold a reference beside the test's own.
        game.getParticleSystemEngine()->addParticleSystem(kept);
    }
    // The GUI system and the particle engine went before the resource manager and the render system
    // they are connected to; a system a user still holds outlives the application.
    EXPECT_EQ(kept.use_count(), 1);
}

} // namespace
