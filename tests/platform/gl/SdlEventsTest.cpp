/*
 * Checks how SDL input and window handling reach the game: key codes, events turned into window
 * messages, and window placement across mode changes. The key test calls the mapping directly,
 * while the others share a fixture that opens a display and attaches a window to it. Events go in
 * through SDL's own queue and come out of the window's peekMessage, so the whole path between the
 * two is exercised.
 */
#include "platform/gfx/Keys.h"
#include "platform/gfx/Window.h"
#include "platform/gl/SdlDisplay.h"
#include "platform/gl/SdlKeys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Letters, digits and function keys are tried at both ends of their ranges. Keys that exist twice
// fold into one code, as with the main and keypad Enter.
TEST(SdlKeysTest, KeysGetTheCodesTheGameAndItsMoviesUse)
{
    const std::pair<SDL_Keycode, std::uint32_t> cases[] = {
        {SDLK_a, gfx::key::letter('A')},   {SDLK_z, gfx::key::letter('Z')},   {SDLK_0, gfx::key::digit(0)},
        {SDLK_9, gfx::key::digit(9)},      {SDLK_F1, gfx::key::F1},           {SDLK_F12, gfx::key::F12},
        {SDLK_ESCAPE, gfx::key::ESCAPE},   {SDLK_RETURN, gfx::key::ENTER},    {SDLK_KP_ENTER, gfx::key::ENTER},
        {SDLK_BACKSPACE, gfx::key::BACKSPACE}, {SDLK_LSHIFT, gfx::key::SHIFT}, {SDLK_RCTRL, gfx::key::CONTROL},
        {SDLK_LEFT, gfx::key::LEFT},       {SDLK_DOWN, gfx::key::DOWN},       {SDLK_DELETE, gfx::key::DELETE_KEY},
        {SDLK_SPACE, gfx::key::SPACE},     {SDLK_PAGEUP, gfx::key::PAGE_UP},  {SDLK_PAUSE, gfx::key::PAUSE},
    };
    for (const auto& [sdl, code] : cases)
        EXPECT_EQ(gl::gameKeyCode(sdl), code) << SDL_GetKeyName(sdl);
    // A key without a game code gives an empty optional, not a zero or a raw SDL value.
    EXPECT_EQ(gl::gameKeyCode(SDLK_CAPSLOCK), std::nullopt);
}

// The display with its window shown, as the framework opens it.
class SdlWindowTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use m_display
    // without a null check.
    void SetUp() override
    {
        gl::SdlDisplay::Outcome outcome{};
        std::string reason;
        m_display = gl::SdlDisplay::open(outcome, reason);
        ASSERT_TRUE(m_display) << reason;
        std::string problem;
        ASSERT_EQ(m_display->openWindow(m_window, problem), gfx::Result::Ok);
    }

    // Members are destroyed in reverse order, so m_window goes before this reference to the
    // display is released.
    std::shared_ptr<gl::SdlDisplay> m_display;
    gfx::Window m_window{L"Quarvel"};
};

using SdlEventsTest = SdlWindowTest;
using SdlWindowPlacementTest = SdlWindowTest;

TEST_F(SdlEventsTest, SdlEventsArriveInTheWindowQueueAsTheGameReadsThem)
{
    // Opening the window can leave messages of its own. They are emptied out first because the
    // checks below go by index.
    gfx::WindowMessage drained;
    while (m_window.peekMessage(drained, platform::gfx::Window::Peek::Remove)) {
    }

    std::vector<SDL_Event> events;
    SDL_Event event{};
    // Each event carries this id to say which window it belongs to.
    const Uint32 id = SDL_GetWindowID(m_display->window());
    event.type = SDL_KEYDOWN;
    event.key.windowID = id;
    event.key.keysym.sym = SDLK_a;
    events.push_back(event);
    event = SDL_Event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = id;
    // The bytes C3 A9 are the UTF-8 form of U+00E9, so this one text event holds three bytes but
    // two characters and has to arrive as two Char messages.
    std::strcpy(event.text.text, "a\xC3\xA9");
    events.push_back(event);
    event = SDL_Event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = id;
    event.wheel.y = -1;
    events.push_back(event);
    event = SDL_Event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = id;
    event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    event.window.data1 = 800;
    event.window.data2 = 500;
    events.push_back(event);
    // The event is reused from here on without being cleared: type and window id stay, and just
    // the kind of window event changes.
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    events.push_back(event);
    event.window.event = SDL_WINDOWEVENT_MINIMIZED;
    events.push_back(event);
    event.window.event = SDL_WINDOWEVENT_RESTORED;
    events.push_back(event);
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    events.push_back(event);
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // value on error, so 1 is the one result accepted.
    for (SDL_Event& pushed : events)
        ASSERT_EQ(SDL_PushEvent(&pushed), 1) << SDL_GetError();

    std::vector<gfx::WindowMessage> messages;
    gfx::WindowMessage message;
    while (m_window.peekMessage(message, platform::gfx::Window::Peek::Remove))
        messages.push_back(message);
    // Only what the test pushed counts: the offscreen driver may add window events of its own.
    std::vector<gfx::WindowMessage> seen;
    // A Size message carries the width in wParam and the height in lParam. Sizes with a width
    // other than the pushed 800 are dropped, which keeps the indices below steady.
    for (const gfx::WindowMessage& m : messages) {
        if (m.type != gfx::MessageType::Size || m.wParam == 800)
            seen.push_back(m);
    }
    // Eight events were pushed, and the text event counts twice, which makes nine messages.
    ASSERT_GE(seen.size(), 9u);
    EXPECT_EQ(seen[0].type, gfx::MessageType::KeyDown);
    // SDL names the key by its lower-case letter, and the game's code is that of the capital.
    EXPECT_EQ(seen[0].wParam, gfx::key::letter('A'));
    EXPECT_EQ(seen[1].type, gfx::MessageType::Char);
    EXPECT_EQ(seen[1].wParam, static_cast<std::uint64_t>('a'));
    EXPECT_EQ(seen[2].type, gfx::MessageType::Char);
    EXPECT_EQ(seen[2].wParam, 0xE9u);
    EXPECT_EQ(seen[3].type, gfx::MessageType::MouseWheel);
    // One wheel notch is 120 units, negative towards the user. wParam is read as signed here to
    // get the -120 back.
    EXPECT_EQ(static_cast<std::int64_t>(seen[3].wParam), -120);
    EXPECT_EQ(seen[4].type, gfx::MessageType::Size);
    EXPECT_EQ(seen[4].lParam, 500);
    EXPECT_EQ(seen[5].type, gfx::MessageType::ActivateApp);
    EXPECT_EQ(seen[5].wParam, 0u);
    // The queue has been read to its end by now, and no later event returned the focus.
    EXPECT_FALSE(m_window.isForeground());
    EXPECT_EQ(seen[6].type, gfx::MessageType::Minimize);
    // One message type serves both ways: wParam is 1 for minimized and 0 for restored.
    EXPECT_EQ(seen[6].wParam, 1u);
    EXPECT_EQ(seen[7].type, gfx::MessageType::Minimize);
    EXPECT_EQ(seen[7].wParam, 0u);
    // Close was pushed last, so it is looked for at the end and not at a fixed index.
    EXPECT_EQ(seen.back().type, gfx::MessageType::Close);
}

// Sets the size and the windowed flag, and leaves the other parameters at their defaults.
gfx::PresentParameters modeOf(std::uint32_t width, std::uint32_t height, bool windowed)
{
    gfx::PresentParameters parameters;
    parameters.backBufferWidth = width;
    parameters.backBufferHeight = height;
    parameters.windowed = windowed;
    return parameters;
}

SDL_Point positionOf(SDL_Window* window)
{
    SDL_Point at{};
    SDL_GetWindowPosition(window, &at.x, &at.y);
    return at;
}

TEST_F(SdlWindowPlacementTest, ANewSizeKeepsTheWindowWhereThePlayerPutItAndFullScreenCoversTheDisplay)
{
    std::string problem;
    ASSERT_TRUE(m_display->applyMode(modeOf(640, 480, true), problem)) << problem;

    // Moves the window through SDL itself, as a player's drag would, without telling the display
    // object.
    SDL_SetWindowPosition(m_display->window(), 30, 40);
    ASSERT_TRUE(m_display->applyMode(modeOf(800, 600, true), problem)) << problem;
    EXPECT_EQ(positionOf(m_display->window()).x, 30);
    EXPECT_EQ(positionOf(m_display->window()).y, 40);

    // Full screen starts at the display's corner; the window comes back to the player's place.
    ASSERT_TRUE(m_display->applyMode(modeOf(1280, 1024, false), problem)) << problem;
    // The corner is asked for because a display need not start at (0, 0) on a desktop with
    // several.
    SDL_Rect bounds{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0) << SDL_GetError();
    EXPECT_EQ(positionOf(m_display->window()).x, bounds.x);
    EXPECT_EQ(positionOf(m_display->window()).y, bounds.y);
    // Full screen moved the window to the corner, so (30, 40) can return only if the place was
    // remembered from before.
    ASSERT_TRUE(m_display->applyMode(modeOf(800, 600, true), problem)) << problem;
    EXPECT_EQ(positionOf(m_display->window()).x, 30);
    EXPECT_EQ(positionOf(m_display->window()).y, 40);
}

} // namespace
