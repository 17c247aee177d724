/*
 * Drives GUI objects through the systems around them and checks what arrives at the far end:
 * viewports, movie input events, frame advances, method calls, commands and draws. Apart from the
 * static key table, the tests call start, load a movie from a small text description, then emit a
 * system signal or call the GUI and read what the movie view, renderer or device recorded. Those
 * records pile up, so a test that counts from a certain point clears them first. Expected pixels
 * assume the 1280 x 1024 screen that a plain start gives, unless a test names its own size.
 */
#include "support/GuiFixture.h"

#include "engine/graphics/Texture2D.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/GpuTexture.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/Renderer.h"
#include "support/LogCapture.h"
#include "support/StandingButtons.h"

#include <cmath>
#include <vector>

using namespace tamsic;
using namespace tamsic::media;
using namespace tamsic::gui;
using platform::gui::EventType;
using platform::gui::InputEvent;
using platform::gui::Viewport;
using testsupport::MovieSource;

namespace {

// Sixteen milliseconds. The frame timing test depends on this value: with frames of 50 ms, the
// second advance falls on the fourth update and not earlier.
constexpr float STEP = 0.016f;

// Script for the method call test. SetName stores its arguments and returns nothing, GetName
// returns what was stored, and Nothing has no result at all, so a call that succeeds without a
// result can be told from one that must deliver a string.
const std::string BODY = "var name nobody\n"
                          "method SetName nothing\n"
                          "set SetName name\n"
                          "method GetName variable name\n"
                          "method Nothing nothing\n";

// Returns a copy taken at the time of the call. It does not follow later changes, so a test has to
// call it again after moving, sizing or resizing.
Viewport viewportOf(const GUI& gui)
{
    Viewport viewport;
    gui.getMovieView().getViewport(viewport);
    return viewport;
}

// Builds the complete event that a key should produce. Fields not set here keep their defaults, so
// comparing with == also demands that the GUI leaves them alone. The code goes into asciiCode as
// well, cut to eight bits, which the codes used here (at most 118) fit.
InputEvent keyEvent(EventType type, std::int32_t code)
{
    InputEvent event;
    event.type = type;
    event.keyCode = code;
    event.asciiCode = static_cast<std::uint8_t>(code);
    return event;
}

class GUITest : public guitest::GuiFixture {};

} // namespace

TEST_F(GUITest, LayoutFollowsTheScreenAndTheAspectChoice)
{
    // One screen with the pixels expected on it. The movie is authored against a reference 1024
    // wide, so at 1280 with Stretch a scale of 1 gives 512 x 1280 / 1024 = 640 pixels.
    struct Case {
        std::uint32_t screenWidth, screenHeight;
        AspectMode aspect;
        std::int32_t scaledWidth, scaledHeight; // setScale(1) of a 512 x 256 movie
        std::int32_t left, top;                 // setPosition(0.25, 0.5)
        std::int32_t width, height;             // setSize(0.5, 0.25)
    };
    // Keep narrows the horizontal measure to the screen's height, centred: at 1280 x 1024 a width
    // of 0.5 is 0.5 x 1024 = 512, and a left of 0.25 is 640 - 0.25 x 1024 = 384. Stretch uses the
    // full width, giving 640 and 320. Vertical fractions are of the screen height in both modes,
    // for example 0.25 x 600 = 150 in the last row.
    const Case cases[] = {
        {1280, 1024, AspectMode::Keep, 512, 256, 384, 512, 512, 256},
        {1280, 1024, AspectMode::Stretch, 640, 320, 320, 512, 640, 256},
        {1024, 1024, AspectMode::Keep, 512, 256, 256, 512, 512, 256}, // factor 1: the width scales both axes
        {800, 600, AspectMode::Stretch, 400, 200, 200, 300, 400, 150},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.screenWidth) + "x" + std::to_string(test.screenHeight) +
                     (test.aspect == AspectMode::Keep ? " keep" : ""));
        // The screen size is fixed when the systems start, so each case needs its own start and
        // stop.
        start(test.screenWidth, test.screenHeight);
        auto gui = load("Layout.gfx", MovieSource{}, test.aspect);
        ASSERT_NE(gui, nullptr);
        Viewport viewport = viewportOf(*gui);
        EXPECT_EQ(viewport.bufferWidth, static_cast<std::int32_t>(test.screenWidth));
        EXPECT_EQ(viewport.bufferHeight, static_cast<std::int32_t>(test.screenHeight));
        EXPECT_EQ(viewport.flags, 3u);
        EXPECT_EQ(viewport.width, test.scaledWidth);
        EXPECT_EQ(viewport.height, test.scaledHeight);

        // Position and size replace what the scale of 1 gave. The getters further down must return
        // the fractions exactly as passed in, not values worked back from rounded pixels.
        gui->setPosition(0.25f, 0.5f);
        gui->setSize(0.5f, 0.25f);
        viewport = viewportOf(*gui);
        EXPECT_EQ(viewport.left, test.left);
        EXPECT_EQ(viewport.top, test.top);
        EXPECT_EQ(viewport.width, test.width);
        EXPECT_EQ(viewport.height, test.height);
        EXPECT_FLOAT_EQ(gui->getWidth(), 0.5f);
        EXPECT_FLOAT_EQ(gui->getHeight(), 0.25f);
        EXPECT_EQ(gui->getPosition(), std::make_pair(0.25f, 0.5f));
        // The movie is released before stop, so that it does not outlive the systems it was loaded
        // into and the next case begins without it.
        gui.reset();
        stop();
    }
}

TEST_F(GUITest, AResizeKeepsTheFractionsOfTheScreen)
{
    // Placed at 1280 x 1024 first, so the pixels there (512 wide, left at 384) differ from those
    // expected after the change. A viewport that was not recomputed would fail.
    start(1280, 1024);
    const auto gui = load("Resize.gfx", MovieSource{}, AspectMode::Keep);
    gui->setSize(0.5f, 0.25f);
    gui->setPosition(0.25f, 0.5f);
    // Emitting the signal stands for the mode change itself. The GUI has to recompute its pixels
    // from the stored fractions, with 1200 / 1600 = 0.75 as the new horizontal factor.
    m_render->renderModeChanged.emit(graphics::RenderMode{1600, 1200});
    const Viewport viewport = viewportOf(*gui);
    EXPECT_EQ(viewport.bufferWidth, 1600);
    EXPECT_EQ(viewport.bufferHeight, 1200);
    EXPECT_EQ(viewport.width, 600); // 1600 x 0.75 x 0.5
    EXPECT_EQ(viewport.height, 300);
    EXPECT_EQ(viewport.left, 500); // (0.25 - 0.5) x 1600 x 0.75 + 800
    EXPECT_EQ(viewport.top, 600);
    EXPECT_FLOAT_EQ(gui->getWidth(), 0.5f);
    EXPECT_FLOAT_EQ(gui->getHeight(), 0.25f);
}

TEST_F(GUITest, AMoviePlacedAgainOnScreenResizedKeepsThatPlace)
{
    // One movie loaded before the placing code connects and one after: both are placed at the
    // new size, and their own handlers do not move them afterwards.
    start(640, 480);
    const auto before = load("Before.gfx", MovieSource{}, AspectMode::Stretch);
    // Holds plain pointers without owning the movies. They stay valid because both movies live to
    // the end of the test.
    std::vector<GUI*> placed{before.get()};
    // Puts a movie in the top right corner. The width has to be read after setScale, since the
    // position is derived from it: at 640 x 480 half scale is 160 pixels, a fraction of 0.25, so
    // the left edge goes to 0.75.
    const auto place = [&placed] {
        for (GUI* const gui : placed) {
            gui->setScale(0.5f);
            gui->setPosition(1.0f - gui->getWidth(), 0.0f);
        }
    };
    place();
    // Placing happens in answer to screenResized of the GUI system, while the emit below is
    // renderModeChanged of the render system. The test therefore also covers that the first leads
    // to the second, and at a moment when placing already sees the new screen.
    const util::Connection connection =
        m_guiSystem->screenResized.connect([&](const graphics::RenderMode&) { place(); });
    const auto after = load("After.gfx", MovieSource{}, AspectMode::Stretch);
    placed.push_back(after.get());
    place();

    // At 1280 the width is again a fraction of 0.25, so left becomes (0.75 - 0.5) x 1280 + 640 =
    // 960. A handler that ran after place and applied the old layout again would show up in one of
    // the two movies, depending on the order they connected in.
    m_render->renderModeChanged.emit(graphics::RenderMode{1280, 720});
    for (const GUI* const gui : placed) {
        SCOPED_TRACE(gui->getName());
        const Viewport viewport = viewportOf(*gui);
        EXPECT_EQ(viewport.bufferWidth, 1280);
        EXPECT_EQ(viewport.bufferHeight, 720);
        EXPECT_EQ(viewport.width, 320); // a 512 x 256 movie at half scale, 1280 of 1024 reference pixels
        EXPECT_EQ(viewport.height, 160);
        EXPECT_EQ(viewport.left, 960);
        EXPECT_EQ(viewport.top, 0);
    }
}

TEST_F(GUITest, InputReachesTheMovieOnlyWhenVisibleAndEnabled)
{
    start();
    // No aspect is given here, and the offsets below show the full screen width being used: a left
    // of 0.25 lands at 640 - 0.25 x 1280 = 320.
    const auto gui = load("Input.gfx", MovieSource{});
    gui->setPosition(0.25f, 0.5f);
    platform::gui::MovieView& view = gui->getMovieView();
    // Emits nine signals, one for every kind of input the GUI listens to here, and each must
    // become exactly one movie event. The checks below rely on this order and on the count of
    // nine, so a new signal means adjusting both.
    const auto sendAll = [this] {
        m_input->mouseButtonDown.emit(1, 400, 600, 0.0f, 0.0f);
        m_input->mouseButtonUp.emit(1, 400, 600, 0.0f, 0.0f);
        m_input->mouseMoved.emit(330, 520, 0.0f, 0.0f, 0.0f, 0.0f);
        m_input->mouseWheel.emit(240, 400, 600, 0.0f, 0.0f);
        m_input->keyDown.emit(65);
        m_input->keyUp.emit(65);
        m_input->charTyped.emit('a');
        m_input->padButtonDown.emit(0, static_cast<int>(PadButton::A));
        m_input->padButtonUp.emit(0, static_cast<int>(PadButton::A));
    };

    sendAll();
    // An ASSERT and not an EXPECT, because the lines below index into the list.
    ASSERT_EQ(view.events().size(), 9u);
    EXPECT_EQ(view.events()[0].type, EventType::MouseDown);
    // 400 - 320 = 80 across and 600 - 512 = 88 down.
    EXPECT_EQ(view.events()[0].x, 80); // relative to the viewport at (320, 512)
    EXPECT_EQ(view.events()[0].y, 88);
    EXPECT_EQ(view.events()[0].button, 1);
    EXPECT_EQ(view.events()[1].type, EventType::MouseUp);
    EXPECT_EQ(view.events()[2].type, EventType::MouseMove);
    EXPECT_EQ(view.events()[2].x, 10);
    EXPECT_EQ(view.events()[3].type, EventType::MouseWheel);
    // A notch is 120 units, so 240 arrives as 2.
    EXPECT_EQ(view.events()[3].scrollDelta, 2); // two notches
    EXPECT_EQ(view.events()[3].x, 80);
    EXPECT_EQ(view.events()[3].y, 88);
    EXPECT_EQ(view.events()[4], keyEvent(EventType::KeyDown, 65));
    EXPECT_EQ(view.events()[5], keyEvent(EventType::KeyUp, 65));
    EXPECT_EQ(view.events()[6].type, EventType::Char);
    EXPECT_EQ(view.events()[6].wideCharacter, static_cast<std::uint32_t>('a'));
    // Pad buttons reach the movie as ordinary key events, so it cannot tell them from the
    // keyboard.
    EXPECT_EQ(view.events()[7], keyEvent(EventType::KeyDown, 118)); // A is F7
    EXPECT_EQ(view.events()[8], keyEvent(EventType::KeyUp, 118));

    // A pad other than pad 0 is not accepted.
    m_input->padButtonDown.emit(1, static_cast<int>(PadButton::DPadUp));
    EXPECT_EQ(view.events().size(), 9u);

    // A wheel that turns in finer steps reaches the movie a whole notch at a time, either way.
    view.clearRecords();
    // The turns add up until they make 120: 60 + 30 + 30 gives one notch up and -100 - 20 one
    // notch down. The final -40 is short of a notch and produces no event, not even one with a
    // delta of zero.
    for (const int turn : {60, 30, 30, -100, -20, -40})
        m_input->mouseWheel.emit(turn, 400, 600, 0.0f, 0.0f);
    ASSERT_EQ(view.events().size(), 2u);
    EXPECT_EQ(view.events()[0].scrollDelta, 1);
    EXPECT_EQ(view.events()[1].scrollDelta, -1);

    // A way to shut input off and the matching way to restore it. What is closed must be opened
    // again before the next gate is tried, since all of them work on the same movie.
    struct Gate {
        const char* what;
        std::function<void()> close;
        std::function<void()> open;
    };
    // Either form of hiding blocks input, including the one that leaves the movie running. The
    // last entry closes the GUI system as a whole and must stop a movie whose own switch is still
    // on.
    const Gate gates[] = {
        {"hidden", [&] { gui->hide(HiddenMovie::Runs); }, [&] { gui->show(); }},
        {"hidden with its movie", [&] { gui->hide(HiddenMovie::Stops); }, [&] { gui->show(); }},
        {"input off", [&] { gui->pushInputEnabled(false); }, [&] { gui->popInputEnabled(); }},
        {"input off for every GUI", [&] { m_guiSystem->pushInputEnabled(false); }, [&] { m_guiSystem->popInputEnabled(); }},
    };
    for (const Gate& gate : gates) {
        SCOPED_TRACE(gate.what);
        gate.close();
        // Cleared after closing, so that the empty list speaks only for the input sent while the
        // gate was shut. The list is not cleared again before the second sendAll, so the nine
        // events found later also prove that nothing held back was delivered on opening.
        view.clearRecords();
        sendAll();
        EXPECT_TRUE(view.events().empty());
        gate.open();
        sendAll();
        EXPECT_EQ(view.events().size(), 9u);
    }

    // Popping an empty stack changes nothing.
    gui->pushInputEnabled(false);
    // The first pop matches the push and the second finds the stack empty. Input must still count
    // as enabled afterwards, so an extra pop cannot leave the state unbalanced.
    gui->popInputEnabled();
    gui->popInputEnabled();
    EXPECT_TRUE(gui->isInputEnabled());
}

// A key press a movie answers by showing another one (Escape on a screen that goes back to a menu that
// quits on Escape) is not handed to the one shown, nor are the repeats of that key held down: the next
// press is.
TEST_F(GUITest, AMovieShownInTheMiddleOfAPressTakesOnlyTheNextOne)
{
    start();
    // A menu made before the screen and one made after it: the press reaches the movies in either
    // order.
    const auto before = load("Before.gfx", MovieSource{.visible = false, .body = "key 27 Quit\n"});
    const auto screen = load("Screen.gfx", MovieSource{.body = "key 27 Back\n"});
    const auto after = load("After.gfx", MovieSource{.visible = false, .body = "key 27 Quit\n"});
    // Declared before the connections, whose slots write into it, so it is still alive when they
    // are destroyed.
    std::vector<std::string> commands;
    util::ConnectionList connections;
    for (GUI* gui : {before.get(), screen.get(), after.get()}) {
        connections.push_back(gui->commandSignal.connect([&](GUI*, const std::string& command, const std::string&) {
            commands.push_back(command);
            // Runs while the key press is still being handed round. By then the movie loaded first
            // has been passed over as hidden, while the one loaded last may still be waiting its
            // turn, and being visible now must not be enough for it to get the key.
            if (command == "Back") {
                screen->hide(HiddenMovie::Stops);
                before->show();
                after->show();
            }
        }));
    }
    // The key enters through the render system's signals. A held key looks like further keyDown
    // signals with no keyUp between them, and that is what marks the next two as repeats.
    m_render->keyDown.emit(27);
    EXPECT_EQ(commands, std::vector<std::string>{"Back"});
    // The key held: its repeats are the same press.
    m_render->keyDown.emit(27);
    m_render->keyDown.emit(27);
    EXPECT_EQ(commands, std::vector<std::string>{"Back"});
    // Only the release ends the press. The keyDown after it is a new one and reaches both menus,
    // hence two Quits, while the hidden screen adds no second Back.
    m_render->keyUp.emit(27);
    m_render->keyDown.emit(27);
    EXPECT_EQ(commands, (std::vector<std::string>{"Back", "Quit", "Quit"}));
}

TEST_F(GUITest, ShowTellsTheMovieWhereTheMouseIs)
{
    start();
    const auto gui = load("Show.gfx", MovieSource{});
    gui->setPosition(0.25f, 0.5f);
    // Hiding with Stops also turns off the movie view's own visibility, so the test can see show
    // turn it back on.
    gui->hide(HiddenMovie::Stops);
    EXPECT_FALSE(gui->getMovieView().getVisible());
    gui->show();
    EXPECT_TRUE(gui->isVisible());
    EXPECT_TRUE(gui->getMovieView().getVisible());
    const MouseState& mouse = m_input->getMouseState();
    // The mouse state holds fractions of the screen, and the cast cuts them to whole pixels. The
    // movie expects coordinates relative to its viewport, so its corner at (320, 512) is
    // subtracted below.
    const auto x = static_cast<std::int32_t>(mouse.x * 1280.0f);
    const auto y = static_cast<std::int32_t>(mouse.y * 1024.0f);
    // Exactly one report: neither loading nor hiding the movie may have sent a mouse state of its
    // own.
    ASSERT_EQ(gui->getMovieView().mouseStates().size(), 1u);
    EXPECT_EQ(gui->getMovieView().mouseStates()[0], (platform::gui::MovieView::MouseState{x - 320, y - 512, 0u}));
}

TEST_F(GUITest, BlockedCharactersAreTakenAsLatin1)
{
    start();
    const auto gui = load("Chars.gfx", MovieSource{});
    // One byte stands for one character here; in UTF-8 the second character would take two bytes.
    // Where char is signed, the byte E9 reads as -23 while the typed code is 233, so the two match
    // only if the byte is taken as unsigned.
    gui->blockCharacters("a\xE9"); // 'a' and e acute
    // Each blocked code is paired with a neighbour that must pass: 'b' next to 'a', and E8 one
    // below E9.
    for (const int code : {int{'a'}, 0xE9, int{'b'}, 0xE8})
        m_input->charTyped.emit(code);
    const auto& events = gui->getMovieView().events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].wideCharacter, static_cast<std::uint32_t>('b'));
    EXPECT_EQ(events[1].wideCharacter, 0xE8u);
}

TEST_F(GUITest, PadButtonsBecomeKeyCodes)
{
    // The four directions become the arrow keys. Counting back from A, which is F7 at 118, Start
    // is F1 and Back is F2. The triggers have no key, which is expressed by 0.
    const std::pair<PadButton, std::int32_t> table[] = {
        {PadButton::DPadUp, 38},    {PadButton::DPadDown, 40},      {PadButton::DPadLeft, 37},
        {PadButton::DPadRight, 39}, {PadButton::Start, 112},        {PadButton::Back, 113},
        {PadButton::A, 118},        {PadButton::Y, 121},            {PadButton::LeftTrigger, 0},
        {PadButton::RightTrigger, 0},
    };
    for (const auto& [button, key] : table)
        EXPECT_EQ(GUI::padButtonToKey(static_cast<std::int32_t>(button)), key) << static_cast<int>(button);
    // Numbers below and far above the buttons in the table must give 0 too, the same answer as a
    // button without a key.
    EXPECT_EQ(GUI::padButtonToKey(-1), 0);
    EXPECT_EQ(GUI::padButtonToKey(99), 0);
}

TEST_F(GUITest, TheStickSendsArrowsAndASwingReleasesTheOldArrowFirst)
{
    // The pad is plugged in before start so that it is already connected when the systems come up,
    // without waiting for a later scan to find it.
    platform::input::padMachine::plug(0);
    start();
    const auto gui = load("Stick.gfx", MovieSource{});
    platform::gui::MovieView& view = gui->getMovieView();
    // Sets the stick and runs one step. The input system must update before the GUI, because the
    // GUI works from the pad state read there. Records are cleared between the two, leaving just
    // the events of the GUI's own update. The lambda returns the list by value, so the clear in
    // the next call does not touch an earlier result.
    const auto stick = [&](float x, float y) {
        platform::input::PadReading reading;
        reading.leftX = static_cast<std::int16_t>(x * 32767.0f);
        reading.leftY = static_cast<std::int16_t>(y * 32767.0f);
        platform::input::padMachine::setReading(0, reading);
        m_input->update(STEP);
        view.clearRecords();
        gui->update(STEP, 1);
        return view.events();
    };
    using Events = std::vector<InputEvent>;
    ASSERT_TRUE(m_input->isPadConnected(0));

    // The arrow is sent on a change only: 0.9 presses Right and 0.95 stays in the same direction,
    // so it sends nothing.
    EXPECT_EQ(stick(0.9f, 0.0f), (Events{keyEvent(EventType::KeyDown, 39)}));
    EXPECT_EQ(stick(0.95f, 0.0f), Events{});
    // The release of 39 has to come before the press of 37, or the movie would see both arrows
    // held at once.
    EXPECT_EQ(stick(-0.9f, 0.0f), (Events{keyEvent(EventType::KeyUp, 39), keyEvent(EventType::KeyDown, 37)}));
    // Half deflection is too little for an arrow, so the held one is released although the stick
    // has not returned to the centre.
    EXPECT_EQ(stick(0.5f, 0.0f), (Events{keyEvent(EventType::KeyUp, 37)}));
    // A positive y is up, key 38, and a negative one is down, key 40.
    EXPECT_EQ(stick(0.0f, 0.9f), (Events{keyEvent(EventType::KeyDown, 38)}));
    EXPECT_EQ(stick(0.0f, -0.9f), (Events{keyEvent(EventType::KeyUp, 38), keyEvent(EventType::KeyDown, 40)}));

    // Hidden but not its movie: still advancing, still given the stick.
    gui->hide(HiddenMovie::Runs);
    // Down is still held from the last swing, so centring the stick while hidden must deliver its
    // release.
    EXPECT_EQ(stick(0.0f, 0.0f), (Events{keyEvent(EventType::KeyUp, 40)}));
    for (int i = 0; i < 4; ++i)
        gui->update(STEP, 1);
    EXPECT_FALSE(view.advances().empty());
    // Input off: no stick.
    gui->pushInputEnabled(false);
    // The stick was centred before, so a push to 0.9 would normally press Right. The empty list
    // shows that disabled input stops the stick as it stops the signals.
    EXPECT_EQ(stick(0.9f, 0.0f), Events{});
}

TEST_F(GUITest, UpdateAdvancesWhenTheNextFrameIsDue)
{
    start();
    MovieSource source;
    source.rate = 20.0f; // a frame every 50 ms
    const auto gui = load("Update.gfx", source);
    platform::gui::MovieView& view = gui->getMovieView();
    // The remaining time runs 34, 18, 2 and then -14 ms, so the two updates that follow do not
    // advance and the third one does.
    gui->update(STEP, 1); // the first call advances: 34 ms left to the next frame
    gui->update(STEP, 1);
    gui->update(STEP, 1);
    EXPECT_EQ(view.advances().size(), 1u);
    gui->update(STEP, 1);
    ASSERT_EQ(view.advances().size(), 2u);
    // The movie gets all the time passed since its last advance, 48 ms, and not just the last step
    // of 16.
    EXPECT_NEAR(view.advances()[1].deltaTime, 3 * STEP, 1e-5f);
    EXPECT_EQ(view.advances()[1].catchUpFrames, 1u);

    // Ten steps are 160 ms, more than three frames of 50 ms, so a movie that was not frozen would
    // have advanced.
    gui->setFrozen(true);
    for (int i = 0; i < 10; ++i)
        gui->update(STEP, 1);
    gui->setFrozen(false);
    EXPECT_EQ(view.advances().size(), 2u);

    // Paused: still advanced, but the movie stays on its frame.
    const std::int32_t frame = view.currentFrame();
    // Pausing differs from freezing: advances go on and are counted, but the frame number stands
    // still.
    gui->pause();
    for (int i = 0; i < 10; ++i)
        gui->update(STEP, 1);
    EXPECT_GT(view.advances().size(), 2u);
    EXPECT_EQ(view.currentFrame(), frame);
    view.clearRecords();
    // Hiding with Stops ends the advances altogether, unlike hiding with Runs, where the stick
    // test sees them continue.
    gui->hide(HiddenMovie::Stops);
    for (int i = 0; i < 10; ++i)
        gui->update(STEP, 1);
    EXPECT_TRUE(view.advances().empty());
}

TEST_F(GUITest, MethodCallsCarryTheirValuesAndSucceedWithoutAResult)
{
    start();
    MovieSource source;
    source.body = BODY;
    const auto gui = load("Calls.gfx", source);
    // Created before the first call, so the empty log checked halfway covers all the successful
    // calls.
    testsupport::LogCapture log(util::LogLevel::Error);
    // A reference to the view's growing list, so back() gives the latest call each time.
    const auto& calls = gui->getMovieView().methodCalls();

    // The format decides the type the movie receives: %ls gives UTF-16 text, %f a double and %u an
    // unsigned 32-bit number. SetName returns nothing, yet the call counts as successful.
    EXPECT_TRUE(gui->invokeMethod("SetName", "%ls", std::wstring(L"Łukasz")));
    EXPECT_EQ(calls.back().arguments, (std::vector<platform::gui::Value>{std::u16string(u"Łukasz")}));
    EXPECT_TRUE(gui->invokeMethod("SetName", "%f", 0.25f));
    EXPECT_EQ(calls.back().arguments, (std::vector<platform::gui::Value>{0.25}));
    EXPECT_TRUE(gui->invokeMethod("SetName", "%u", 7u));
    EXPECT_EQ(calls.back().arguments, (std::vector<platform::gui::Value>{std::uint32_t{7}}));
    // Two placeholders make two separate arguments, and a wide literal works as well as a
    // std::wstring. The last character lies beyond 16 bits and needs a surrogate pair in UTF-16,
    // so a conversion that copies units one by one would break it where wchar_t has 32 bits.
    EXPECT_TRUE(gui->invokeMethod("SetName", "%ls, %ls", L"Ann", std::wstring(L"héllo 𝄞")));
    EXPECT_EQ(calls.back().arguments,
              (std::vector<platform::gui::Value>{std::u16string(u"Ann"), std::u16string(u"héllo 𝄞")}));
    EXPECT_TRUE(gui->invokeMethod("Nothing", ""));
    EXPECT_TRUE(log.lines().empty());

    std::wstring name;
    EXPECT_TRUE(gui->invokeMethodString("GetName", name, ""));
    // Reads back what SetName stored, both arguments joined by a comma and a space, which also
    // checks the way from UTF-16 to a wide string.
    EXPECT_EQ(name, L"Ann, héllo 𝄞");

    const std::wstring failure = L"GUI::invokeMethod() - Failed to invoke method: ";
    // An argument that does not fit its placeholder makes the call fail: an int of -1 for %u, then
    // a narrow string for %ls.
    EXPECT_FALSE(gui->invokeMethod("SetName", "%u", -1));
    EXPECT_FALSE(gui->invokeMethod("SetName", "%ls", "narrow"));
    EXPECT_FALSE(gui->invokeMethod("Missing", ""));
    name = L"kept";
    // Asking for a string from a method without a result is a failure, unlike plain invokeMethod
    // above, and the caller's variable must keep its old value.
    EXPECT_FALSE(gui->invokeMethodString("Nothing", name, ""));
    EXPECT_EQ(name, L"kept");
    // One error per failed call, in the order of the calls. The message names invokeMethod even
    // when invokeMethodString was the one called.
    EXPECT_EQ(log.at(util::LogLevel::Error),
              (std::vector<std::wstring>{failure + L"SetName on gui: data/gui/Calls.gfx",
                                         failure + L"SetName on gui: data/gui/Calls.gfx",
                                         failure + L"Missing on gui: data/gui/Calls.gfx",
                                         failure + L"Nothing on gui: data/gui/Calls.gfx"}));
}

TEST_F(GUITest, ACommandReachesEverySlot)
{
    start();
    const auto gui = load("Commands.gfx", MovieSource{});
    std::vector<std::string> received;
    util::ConnectionList connections;
    for (const char* slot : {"first", "second"}) {
        connections.push_back(gui->commandSignal.connect(
            [&received, slot, expected = gui.get()](GUI* sender, const std::string& command, const std::string& argument) {
                // The slot is told which GUI sent the command, so one handler can serve several
                // movies. The comma in the argument must not split it.
                EXPECT_EQ(sender, expected);
                received.push_back(std::string(slot) + ":" + command + "(" + argument + ")");
            }));
    }
    gui->getMovieView().sendCommand("Start", "now, please");
    // Sorted so that the test does not depend on the order in which the slots are called.
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<std::string>{"first:Start(now, please)", "second:Start(now, please)"}));
}

TEST_F(GUITest, ImmediateRenderDrawsIntoTheBackBufferOrATargetTexture)
{
    start();
    const auto gui = load("Render.gfx", MovieSource{});
    platform::gui::Renderer& renderer = m_guiSystem->getRenderer();
    platform::gfx::Device& device = *m_render->getDevice();
    std::shared_ptr<platform::gfx::Surface> backBuffer;
    // Taken before any drawing, to compare with both the target drawn into and the one in place
    // after rendering to a texture.
    device.getRenderTarget(0, backBuffer);
    renderer.clearRecords();

    gui->render(0.0f, nullptr, ViewportFlags::Keep, RenderTiming::Immediate);
    ASSERT_EQ(renderer.displays().size(), 1u);
    // With no texture given, the viewport flags follow the caller's choice: 3 for Keep and 0 for
    // Clear.
    EXPECT_EQ(renderer.displays()[0].viewport.flags, 3u);
    EXPECT_EQ(renderer.displays()[0].renderTarget, backBuffer);
    gui->render(0.0f, nullptr, ViewportFlags::Clear, RenderTiming::Immediate);
    ASSERT_EQ(renderer.displays().size(), 2u);
    EXPECT_EQ(renderer.displays()[1].viewport.flags, 0u);

    const std::shared_ptr<graphics::Texture2D> target = m_render->createRenderTargetTexture(256, 256);
    ASSERT_NE(target, nullptr);
    std::shared_ptr<platform::gfx::Surface> targetSurface;
    target->getTexture()->getSurfaceLevel(0, targetSurface);
    // Drops earlier clears, so the single one found below belongs to this render.
    device.clearRecords();
    gui->render(0.0f, target.get(), ViewportFlags::Clear, RenderTiming::Immediate);
    ASSERT_EQ(renderer.displays().size(), 3u);
    const platform::gui::Renderer::Display& display = renderer.displays()[2];
    EXPECT_EQ(display.renderTarget, targetSurface);
    // No depth buffer may be bound while drawing into the texture.
    EXPECT_EQ(display.depthStencil, nullptr);
    EXPECT_EQ(display.viewport.bufferWidth, 256);
    EXPECT_EQ(display.viewport.bufferHeight, 256);
    EXPECT_EQ(display.viewport.width, 256);
    EXPECT_EQ(display.viewport.height, 256);
    EXPECT_EQ(display.viewport.left, 0);
    // Clear was asked for, yet the flags are 3 as with Keep: the clearing is done once on the
    // device, with colour 0 and the colour target alone.
    EXPECT_EQ(display.viewport.flags, 3u);
    ASSERT_EQ(device.clears().size(), 1u);
    EXPECT_EQ(device.clears()[0].flags, platform::gfx::clear::TARGET);
    EXPECT_EQ(device.clears()[0].color, 0u);
    EXPECT_EQ(device.clears()[0].renderTarget, targetSurface);
    std::shared_ptr<platform::gfx::Surface> restored;
    device.getRenderTarget(0, restored);
    // The previous target must be back in place, or whatever is drawn next would land in the
    // texture.
    EXPECT_EQ(restored, backBuffer);

    // The target is stretched over the screen, so the mouse is scaled into it.
    const graphics::RenderMode mode = m_render->getRenderMode();
    EXPECT_FLOAT_EQ(gui->inputScaleX(), 256.0f / static_cast<float>(mode.width));
    gui->getMovieView().clearRecords();
    // The middle of the screen must become the middle of the texture: 640 x 256 / 1280 = 128
    // across and 512 x 256 / 1024 = 128 down. The scale set by the last texture render stays in
    // force for input that comes later.
    m_input->mouseButtonDown.emit(0, static_cast<int>(mode.width / 2), static_cast<int>(mode.height / 2), 0.0f, 0.0f);
    ASSERT_EQ(gui->getMovieView().events().size(), 1u);
    EXPECT_EQ(gui->getMovieView().events()[0].x, 128);
    EXPECT_EQ(gui->getMovieView().events()[0].y, 128);

    gui->hide(HiddenMovie::Runs);
    gui->render(0.0f, nullptr, ViewportFlags::Clear, RenderTiming::Immediate);
    gui->render(0.0f, nullptr, ViewportFlags::Clear, RenderTiming::Queued);
    m_guiSystem->renderQueued(0.0f);
    // Still three: a hidden movie is drawn neither at once nor through the queue, even though it
    // keeps running.
    EXPECT_EQ(renderer.displays().size(), 3u);
}

// A movie drawn into a texture lays out for the texture's own shape: at 16:9 and at 4:3 its elements
// keep their anchored edges and its text its proportions, and a click on the screen over which the
// texture is stretched lands on the element drawn there.
TEST_F(GUITest, AMovieDrawnIntoATargetLaysOutAtTheTargetsAspect)
{
    start();
    MovieSource source;
    source.version = 2;
    source.width = 400;
    source.height = 300;
    // The button fills the bottom right corner of the 400 x 300 movie (300 + 100 and 250 + 50) and
    // is anchored there, so its far edges must meet the target's edges at any shape. Its sides are
    // 100 to 50, the ratio of 2 checked below.
    source.body = "text Go Go\n"
                  "button go 300 250 100 50 anchor=rb text=Go send=Go size=30\n";
    const auto gui = load("Aspect.gfx", source);
    ASSERT_NE(gui, nullptr);
    std::vector<std::string> received;
    util::ConnectionList connections;
    connections.push_back(gui->commandSignal.connect(
        [&received](GUI*, const std::string& command, const std::string&) { received.push_back(command); }));
    platform::gui::Renderer& renderer = m_guiSystem->getRenderer();
    const graphics::RenderMode mode = m_render->getRenderMode();
    struct Case {
        std::uint32_t width, height;
    };
    // Collects the first G drawn in each case, in the order of the cases. The comparison after the
    // loop relies on the two targets of equal height coming first.
    std::vector<platform::gui::PixelRect> glyphs;
    for (const Case size : {Case{1280, 720}, Case{960, 720}, Case{256, 256}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const std::shared_ptr<graphics::Texture2D> target = m_render->createRenderTargetTexture(size.width, size.height);
        ASSERT_NE(target, nullptr);
        renderer.clearRecords();
        gui->render(0.0f, target.get(), ViewportFlags::Clear, RenderTiming::Immediate);
        ASSERT_EQ(renderer.displays().size(), 1u);
        const Viewport viewport = renderer.displays()[0].viewport;
        EXPECT_EQ(viewport.width, static_cast<std::int32_t>(size.width));
        EXPECT_EQ(viewport.height, static_cast<std::int32_t>(size.height));
        // Read after the render, because drawing into the texture is what gives the movie the
        // target's size.
        const std::vector<platform::gui::PixelRect> rects = gui->getMovieView().layout();
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_FLOAT_EQ(rects[0].x + rects[0].width, static_cast<float>(size.width));
        EXPECT_FLOAT_EQ(rects[0].y + rects[0].height, static_cast<float>(size.height));
        // The movie is scaled alike on both axes, so a square stays square.
        EXPECT_FLOAT_EQ(rects[0].width / rects[0].height, 2.0f);
        const auto glyph = std::find_if(renderer.lastQuads().begin(), renderer.lastQuads().end(),
                                        [](const platform::gui::Quad& quad) { return quad.character == U'G'; });
        // Quads are taken only when the renderer has a video mode. Without one the list stays
        // empty and the size comparison at the end is skipped.
        if (renderer.hasVideoMode() && glyph != renderer.lastQuads().end())
            glyphs.push_back(glyph->area);

        // The player sees the button at its new place a moment before he clicks it.
        testsupport::letButtonsStand(gui->getMovieView());
        // The screen point over the button's centre, through the stretch of the texture over the screen.
        const float screenX = rects[0].centreX() * static_cast<float>(mode.width) / static_cast<float>(size.width);
        const float screenY = rects[0].centreY() * static_cast<float>(mode.height) / static_cast<float>(size.height);
        received.clear();
        m_input->mouseButtonDown.emit(0, static_cast<int>(screenX), static_cast<int>(screenY), 0.0f, 0.0f);
        m_input->mouseButtonUp.emit(0, static_cast<int>(screenX), static_cast<int>(screenY), 0.0f, 0.0f);
        EXPECT_EQ(received, std::vector<std::string>{"Go"});
    }
    // The same letter at 16:9 and at 4:3 (the same height) is drawn the same size.
    if (glyphs.size() >= 2) {
        EXPECT_FLOAT_EQ(glyphs[0].width, glyphs[1].width);
        EXPECT_FLOAT_EQ(glyphs[0].height, glyphs[1].height);
    }
}
