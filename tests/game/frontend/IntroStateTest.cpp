/*
 * Drives the intro state with movie commands, time steps and key, mouse or pad input, and checks
 * when it gives way to the next state. A test calls create() to write the movie, build the context
 * from the fixture's systems and enter the state; then it sends commands or presses and looks at
 * what update() returns, the state itself or the next one. The sound is observed through the audio
 * event system, which knows a single project made up in SetUp(). The closing test needs none of
 * this: it parses the shipped movie and sound project and checks that they fit together.
 */
#include "game/frontend/IntroState.h"

#include "engine/gui/GUI.h"
#include "game/context/GameContext.h"
#include "platform/audio/Event.h"
#include "platform/audio/EventSystem.h"
#include "platform/audio/ProjectFileParser.h"
#include "platform/gfx/Window.h"
#include "platform/gui/MovieData.h"
#include "platform/gui/MovieParser.h"
#include "platform/gui/MovieView.h"
#include "platform/input/PadMachine.h"
#include "support/GameDataFiles.h"
#include "support/GuiFixture.h"
#include "support/OwnTestFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::audio::Event;

constexpr float INTRO_STEP = 1.0f / 60.0f;
const std::string INTRO_SOUND = "music/intro/theme";

class NextState : public qv::GameState {
public:
    bool enter() override { return true; }
    void exit() override {}
    GameState* update(float) override { return this; }
    void preUpdate() override {}
    void render(float, float) override {}
};

// An intro of the test's own, so the commands come exactly when the test sends them.
testsupport::MovieSource scriptedIntro()
{
    testsupport::MovieSource source;
    source.width = 512;
    source.height = 256;
    return source;
}

class IntroStateTest : public guitest::GuiFixture {
protected:
    void SetUp() override
    {
        // The folder comes first because the movie is later written to a relative path.
        m_folder = std::make_unique<testsupport::OwnTestFolder>(); // one test's intro movie is never another's
        GuiFixture::SetUp();
        platform::audio::ProjectDefinition project;
        project.groups = {"music/intro"};
        // The four parameter names are the ones the sound test sets and reads back.
        project.events = {platform::audio::EventDefinition{INTRO_SOUND, "master", 1, 1.0f, {"a", "b", "c", "d"}}};
        platform::audio::AudioMachine machine;
        machine.projectFiles["data/sounds/master/Test.fev"] = project;
        m_audioMachine.use(machine);
        start(1024, 768);
    }

    // Takes things down against the order of their use: the state was given the context, the
    // context holds plain pointers to the fixture's systems, and the folder goes last. Tests also
    // call this themselves between cases, followed by SetUp().
    void TearDown() override
    {
        m_intro.reset();
        m_context.reset();
        GuiFixture::TearDown();
        m_folder.reset();
    }

    // The movie has to be on disk before the state is entered. Without it enter() must still
    // succeed, as the assertion at the end applies to both choices.
    void create(bool withMovie = true)
    {
        if (withMovie)
            testsupport::writeMovie("data/gui/Intro.gfx", scriptedIntro());
        qv::GameContext::Systems systems;
        systems.guiSystem = m_guiSystem.get();
        systems.inputSystem = m_input.get();
        systems.soundSystem = m_sound.get();
        systems.renderSystem = m_render.get();
        m_context = std::make_unique<qv::GameContext>(systems);
        m_intro = std::make_unique<qv::IntroState>(m_next, *m_context);
        ASSERT_TRUE(m_intro->enter());
    }

    // Looks the movie up anew on each call, so it turns null once exit() has removed the movie. A
    // pointer kept from before would not show that.
    tamsic::gui::GUI* movie() const
    {
        for (tamsic::gui::GUI* gui : m_guiSystem->getGUIs())
            if (gui->getName().find("Intro.gfx") != std::string::npos)
                return gui;
        return nullptr;
    }

    // Needs a movie that is present, so create() must have run with one and exit() must not have
    // followed.
    void send(const std::string& command, const std::string& argument)
    {
        movie()->getMovieView().sendCommand(command, argument);
    }

    // The intro sound's instance; null before anything asked for it.
    std::shared_ptr<Event> soundInstance() const
    {
        const std::vector<std::shared_ptr<Event>> instances = m_sound->getEventSystem()->getInstances(INTRO_SOUND);
        return instances.empty() ? nullptr : instances.front();
    }

    float parameter(const std::string& name) const
    {
        // Starts at -1 because 0 is what an untouched parameter reads; a failed read then cannot
        // look like one.
        float value = -1.0f;
        EXPECT_EQ(soundInstance()->getParameterValue(name, value), platform::audio::Result::Ok);
        return value;
    }

    // Not a mere question: each call moves the intro on by one step.
    bool handsOver() { return m_intro->update(INTRO_STEP) == &m_next; }

    std::unique_ptr<testsupport::OwnTestFolder> m_folder;
    NextState m_next;
    std::unique_ptr<qv::GameContext> m_context;
    std::unique_ptr<qv::IntroState> m_intro;
};

TEST_F(IntroStateTest, TheMovieIsCentredAndTheIntroRunsUntilItEnds)
{
    create();
    ASSERT_NE(movie(), nullptr);
    const auto [x, y] = movie()->getPosition();
    // Positions and sizes are fractions of the window, so a movie 0.5 wide would start at 0.25.
    EXPECT_FLOAT_EQ(x, 0.5f - movie()->getWidth() / 2.0f);
    EXPECT_FLOAT_EQ(y, 0.5f - movie()->getHeight() / 2.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_intro->update(INTRO_STEP), m_intro.get());

    // A command the intro does not know must not end it.
    send("SomethingElse", "");
    EXPECT_EQ(m_intro->update(INTRO_STEP), m_intro.get());
    m_intro->exit();
    EXPECT_EQ(movie(), nullptr);
}

TEST_F(IntroStateTest, WithoutTheMovieTheFirstUpdateHandsOver)
{
    create(false);
    EXPECT_TRUE(handsOver());
    m_intro->render(INTRO_STEP, 0.5f); // nothing to draw, nothing breaks
}

TEST_F(IntroStateTest, PlayIntroSoundStartsTheEventWithTheParametersThatAreNumbers)
{
    struct Case {
        std::string argument;
        bool started;
        float a, b, c, d; // 0 is the value an untouched parameter reads
    };
    // Each piece after the first comma is judged by itself, so a bad one does not spoil the rest.
    // In the second row b becomes 0.5 while the empty piece, the bare c and d:x are skipped.
    // Infinity, nan and 1e99, too large for a float, are refused, yet d still becomes 2. Trailing
    // letters, a leading blank and an empty value do not count as numbers either.
    const std::vector<Case> cases{
        {INTRO_SOUND, true, 0, 0, 0, 0},
        {INTRO_SOUND + ",b:0.5,,c,d:x", true, 0, 0.5f, 0, 0},
        {INTRO_SOUND + ",a:-2,b:1e1,", true, -2, 10, 0, 0},
        {INTRO_SOUND + ",a:inf,b:nan,c:1e99,d:2", true, 0, 0, 0, 2},
        {INTRO_SOUND + ",a:1.5x,b: 1,c:", true, 0, 0, 0, 0},
        {"music/intro/nothing", false, 0, 0, 0, 0},
        {"music/intro/nothing,b:0.5", false, 0, 0, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.argument);
        create();
        send("PlayIntroSound", test.argument);
        // This looks for the known sound whatever the argument was, so the last two rows show that
        // an unknown path does not start it instead.
        const std::shared_ptr<Event> sound = soundInstance();
        EXPECT_EQ(sound != nullptr && sound->isPlaying(), test.started);
        if (sound) {
            EXPECT_FLOAT_EQ(parameter("a"), test.a);
            EXPECT_FLOAT_EQ(parameter("b"), test.b);
            EXPECT_FLOAT_EQ(parameter("c"), test.c);
            EXPECT_FLOAT_EQ(parameter("d"), test.d);
        }
        EXPECT_EQ(m_intro->update(INTRO_STEP), m_intro.get()); // a sound ends nothing
        // Gives the next case a new audio system and movie, so no parameter or playing sound
        // carries over. SetUp() follows even after the last case, because the test framework calls
        // TearDown() once more.
        TearDown();
        SetUp();
    }
}

TEST_F(IntroStateTest, EndIntroHidesAndRewindsTheMovieStopsTheSoundAndHandsOver)
{
    create();
    send("PlayIntroSound", INTRO_SOUND);
    // Moves the movie past its first frame; otherwise the rewind checked below could not be told
    // from a movie that never ran.
    movie()->update(1.0f, 5);
    ASSERT_GT(movie()->getMovieView().currentFrame(), 1);

    send("EndIntro", "");
    EXPECT_FALSE(movie()->isVisible());
    EXPECT_FALSE(movie()->getMovieView().getVisible());
    EXPECT_EQ(movie()->getMovieView().currentFrame(), 1);
    // Hiding, rewinding and stopping happen as the command arrives, before any update; the
    // handover follows with the next one.
    EXPECT_EQ(soundInstance()->getState(), Event::State::Stopping);
    EXPECT_TRUE(handsOver());
}

TEST_F(IntroStateTest, KeysMouseButtonsAndTheFirstPadEndTheIntroAndStopItsSound)
{
    struct Case {
        std::string name;
        std::function<void()> press;
        bool ends;
    };
    using platform::input::PadKey;
    namespace strokeFlag = platform::input::strokeFlag;
    // The key is pressed and released, the mouse button just pressed, and the pads report a
    // release. The two pad rows differ in the pad's number alone.
    const std::vector<Case> cases{
        {"key", [this] {
             m_render->getWindowHandle()->injectKeyDown(32);
             m_render->getWindowHandle()->injectKeyUp(32);
         }, true},
        {"mouse button",
         [this] { m_render->getWindowHandle()->injectMouseButton(1, platform::gfx::Window::Press::Down, 3, 4); },
         true},
        {"pad 0", [] { platform::input::padMachine::queueStroke(0, {PadKey::A, strokeFlag::UP}); },
         true},
        {"pad 1", [] { platform::input::padMachine::queueStroke(1, {PadKey::A, strokeFlag::UP}); },
         false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Both pads are plugged in, so the second one is ignored for its number and not because it
        // is absent.
        platform::input::padMachine::plug(0);
        platform::input::padMachine::plug(1);
        create();
        m_input->update(INTRO_STEP);
        send("PlayIntroSound", INTRO_SOUND);
        test.press();
        // Input is processed after the press and before handsOver() asks, so the intro has had its
        // chance to notice it.
        m_input->update(INTRO_STEP);
        EXPECT_EQ(handsOver(), test.ends);
        EXPECT_EQ(soundInstance()->isPlaying(), !test.ends); // the handover stops the sound
        TearDown();
        SetUp();
    }
}

} // namespace

namespace {

// The shipped intro asks for a sound the shipped project has, and ends itself on its last frame.
TEST(ShippedIntroTest, TheIntroPlaysAnEventOfTheSoundProjectAndEndsOnItsLastFrame)
{
    std::vector<std::uint8_t> bytes;
    {
        const std::string text =
            testsupport::readDataFile(std::string(QV_SOURCE_DIR) + "/" + qv::IntroState::MOVIE_PATH);
        bytes.assign(text.begin(), text.end());
    }
    platform::gui::MovieData movie;
    std::string error;
    ASSERT_TRUE(platform::gui::MovieParser::parse(bytes, movie, error)) << error;

    const auto sound = std::find_if(movie.frameCommands.begin(), movie.frameCommands.end(),
                                    [](const auto& entry) { return entry.second.command == "PlayIntroSound"; });
    // Stops the test here, since the lines below read through the iterator.
    ASSERT_NE(sound, movie.frameCommands.end());
    // The first frame plays while the movie loads, before the intro hears its commands.
    EXPECT_GT(sound->first, 1);
    // Cuts off the parameters: "music/intro/theme,b:0.5" gives "music/intro/theme". Without a
    // comma, find() returns npos and the whole argument is kept.
    const std::string path = sound->second.argument.substr(0, sound->second.argument.find(','));
    platform::audio::ProjectDefinition project;
    ASSERT_EQ(platform::audio::ProjectFileParser::parseFile(std::string(QV_SOURCE_DIR) + "/data/sounds/master/QuarvelSoundProject.fev", project,
                                                            error),
              platform::audio::ProjectFileParser::FileResult::Ok)
        << error;
    EXPECT_TRUE(std::any_of(project.events.begin(), project.events.end(),
                            [&path](const platform::audio::EventDefinition& event) { return event.path == path; }))
        << path;

    // Frames count from 1, so the frame count is also the number of the last frame.
    const auto end = movie.frameCommands.find(movie.frameCount);
    ASSERT_NE(end, movie.frameCommands.end());
    EXPECT_EQ(end->second.command, "EndIntro");
}

} // namespace
