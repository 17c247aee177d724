#include "engine/graphics/RenderSystem.h"
#include "engine/media/InputSystem.h"
#include "platform/gfx/Window.h"
#include "platform/gl/SdlDisplay.h"
#include "support/ScopedNativeDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr float STEP = 0.016f;

// The game's render and input systems on an SDL window, fed with mouse events as SDL delivers them:
// in full screen only their change counts, in a window their positions.
class SdlPointerTest : public ::testing::Test {
protected:
    void start(std::uint32_t width, std::uint32_t height, bool fullscreen)
    {
        gl::SdlDisplay::Outcome outcome{};
        std::string reason;
        m_display = gl::SdlDisplay::open(outcome, reason);
        ASSERT_TRUE(m_display) << reason;
        m_installed.emplace(m_display);
        tamsic::graphics::RenderMode mode;
        mode.width = width;
        mode.height = height;
        mode.isFullscreen = fullscreen;
        m_render = std::make_unique<tamsic::graphics::RenderSystem>(mode);
        ASSERT_EQ(m_render->getRenderMode().isFullscreen, fullscreen);
        m_input = std::make_unique<tamsic::media::InputSystem>(*m_render);
        SDL_GetWindowSize(m_display->window(), &m_windowWidth, &m_windowHeight);
        m_scaleX = static_cast<float>(width) / static_cast<float>(m_windowWidth);
        m_scaleY = static_cast<float>(height) / static_cast<float>(m_windowHeight);
        m_system = {m_windowWidth / 2, m_windowHeight / 2};
        drain();
    }

    void TearDown() override
    {
        m_input.reset();
        m_render.reset();
        m_installed.reset();
        m_display.reset();
    }

    // Whatever SDL reported of the window's own showing is read and forgotten.
    void drain()
    {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        m_input->update(STEP);
    }

    // A motion as SDL reports it: in full screen only the change counts, in a window the place.
    // SDL keeps its own place inside the window.
    void pushMotion(int x, int y, int xrel, int yrel)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(m_display->window());
        event.motion.x = x;
        event.motion.y = y;
        event.motion.xrel = xrel;
        event.motion.yrel = yrel;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        m_system = {x, y};
    }
    void pushAbsolute(int x, int y) { pushMotion(x, y, 0, 0); }
    // A motion as SDL's relative mode reports the mouse's own: the change whole, however far it runs.
    void pushRelative(int xrel, int yrel)
    {
        pushMotion(std::clamp(m_system.x + xrel, 0, m_windowWidth - 1), std::clamp(m_system.y + yrel, 0, m_windowHeight - 1),
                   xrel, yrel);
    }

    void pushButton(bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = SDL_GetWindowID(m_display->window());
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    void pushFocus(bool focused)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(m_display->window());
        event.window.event = focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    // The game's cursor in pixels.
    float cursorX() const { return m_input->getMouseState().x * static_cast<float>(m_render->getRenderMode().width); }
    float cursorY() const { return m_input->getMouseState().y * static_cast<float>(m_render->getRenderMode().height); }

    std::shared_ptr<gl::SdlDisplay> m_display;
    std::optional<testsupport::ScopedNativeDisplay> m_installed;
    std::unique_ptr<tamsic::graphics::RenderSystem> m_render;
    std::unique_ptr<tamsic::media::InputSystem> m_input;
    int m_windowWidth = 0;
    int m_windowHeight = 0;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    // SDL's place of the pointer in window units, where the last motion left it.
    gl::SdlPointer::Position m_system;
};

TEST_F(SdlPointerTest, FullScreenCursorGoesWhereThePointerWentAndStaysOnTheScreen)
{
    start(1280, 1024, true);
    const float startX = cursorX();
    const float startY = cursorY();

    // Several motions in one step add up, and a second step moves only by its own motion.
    pushRelative(40, 0);
    pushRelative(60, 20);
    m_input->update(STEP);
    EXPECT_FLOAT_EQ(cursorX(), startX + 100.0f * m_scaleX);
    EXPECT_FLOAT_EQ(cursorY(), startY + 20.0f * m_scaleY);

    pushRelative(0, 200);
    m_input->update(STEP);
    EXPECT_FLOAT_EQ(cursorX(), startX + 100.0f * m_scaleX);
    EXPECT_FLOAT_EQ(cursorY(), startY + 220.0f * m_scaleY);
    pushRelative(0, 10);
    m_input->update(STEP);
    EXPECT_FLOAT_EQ(cursorY(), startY + 230.0f * m_scaleY);

    // Steps without motion leave it where it is.
    m_input->update(STEP);
    m_input->update(STEP);
    EXPECT_FLOAT_EQ(cursorY(), startY + 230.0f * m_scaleY);

    // Back the way it came.
    pushRelative(-100, -230);
    m_input->update(STEP);
    EXPECT_FLOAT_EQ(cursorX(), startX);
    EXPECT_FLOAT_EQ(cursorY(), startY);

    // A long throw ends at the screen's edge, and the way back starts from there.
    for (int i = 0; i < 10; ++i) {
        pushRelative(500, 500);
        m_input->update(STEP);
    }
    EXPECT_FLOAT_EQ(cursorX(), 1280.0f);
    EXPECT_FLOAT_EQ(cursorY(), 1024.0f);
    pushRelative(-50, -40);
    m_input->update(STEP);
    EXPECT_FLOAT_EQ(cursorX(), 1280.0f - 50.0f * m_scaleX);
    EXPECT_FLOAT_EQ(cursorY(), 1024.0f - 40.0f * m_scaleY);
}

TEST_F(SdlPointerTest, WindowedCursorIsWhereThePointerIs)
{
    start(640, 480, false);
    pushAbsolute(100, 50);
    pushAbsolute(320, 240);
    m_input->update(STEP);
    EXPECT_FLOAT_EQ(cursorX(), static_cast<float>(static_cast<int>(320 * m_scaleX)));
    EXPECT_FLOAT_EQ(cursorY(), static_cast<float>(static_cast<int>(240 * m_scaleY)));
    pushAbsolute(10, 470);
    m_input->update(STEP);
    EXPECT_FLOAT_EQ(cursorX(), static_cast<float>(static_cast<int>(10 * m_scaleX)));
    EXPECT_FLOAT_EQ(cursorY(), static_cast<float>(static_cast<int>(470 * m_scaleY)));
}

TEST_F(SdlPointerTest, TheSystemPointerHidesOverTheFocusedWindowAndShowsWhenTheFocusGoes)
{
    start(640, 480, false);
    pushFocus(true);
    pushAbsolute(100, 100);
    m_input->update(STEP);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);

    pushFocus(false);
    m_input->update(STEP);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    // Passing over the window in the background leaves the system's pointer alone.
    pushAbsolute(120, 100);
    m_input->update(STEP);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    pushFocus(true);
    pushAbsolute(140, 100);
    m_input->update(STEP);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    SDL_ShowCursor(SDL_ENABLE);
}

TEST_F(SdlPointerTest, FullScreenHoldsThePointerWithoutAWindowManagerGivingItTheFocus)
{
    // A bare X server has no window manager: no focus event ever comes, as with the offscreen driver.
    start(1280, 1024, true);
    ASSERT_EQ(SDL_GetWindowFlags(m_display->window()) & SDL_WINDOW_INPUT_FOCUS, 0u);
    int downs = 0;
    float downX = 0.0f;
    float downY = 0.0f;
    tamsic::util::Connection watch(m_input->mouseButtonDown.connect([&](int button, int, int, float x, float y) {
        downs += button == 0 ? 1 : 0;
        downX = x;
        downY = y;
    }));
    const float startX = cursorX();
    const float startY = cursorY();
    pushRelative(120, 80);
    m_input->update(STEP);
    EXPECT_FLOAT_EQ(cursorX(), startX + 120.0f * m_scaleX);
    EXPECT_FLOAT_EQ(cursorY(), startY + 80.0f * m_scaleY);
    // A click lands where the pointer went.
    pushButton(true);
    pushButton(false);
    m_input->update(STEP);
    EXPECT_EQ(downs, 1);
    EXPECT_FLOAT_EQ(downX * 1280.0f, cursorX());
    EXPECT_FLOAT_EQ(downY * 1024.0f, cursorY());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);

    // Where a window manager gives the focus elsewhere, the desktop gets its pointer back until the
    // game has the focus again.
    pushFocus(false);
    pushRelative(10, 10);
    m_input->update(STEP);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    pushFocus(true);
    pushRelative(10, 10);
    m_input->update(STEP);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    SDL_ShowCursor(SDL_ENABLE);
}

// A long motion in small steps, each as a mouse reports it between two of the game's steps, moves the
// game's pointer the whole way towards each edge.
TEST_F(SdlPointerTest, ALongMotionInSmallStepsMovesTheGamesPointerTheWholeWayTowardsEachEdge)
{
    start(1280, 1024, true);
    constexpr int STEP_UNITS = 23;
    const struct {
        const char* edge;
        int dx;
        int dy;
        int steps;
    } cases[] = {{"right", 1, 0, 50}, {"left", -1, 0, 50}, {"bottom", 0, 1, 40}, {"top", 0, -1, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        // The game's pointer starts at the other edge, so it has the whole screen to go.
        for (int i = 0; i < 30; ++i) {
            pushRelative(-100 * c.dx, -100 * c.dy);
            m_input->update(STEP);
        }
        const float startX = cursorX();
        const float startY = cursorY();
        for (int i = 0; i < c.steps; ++i) {
            pushRelative(STEP_UNITS * c.dx, STEP_UNITS * c.dy);
            m_input->update(STEP);
        }
        const float units = static_cast<float>(STEP_UNITS * c.steps);
        EXPECT_FLOAT_EQ(cursorX() - startX, units * static_cast<float>(c.dx) * m_scaleX);
        EXPECT_FLOAT_EQ(cursorY() - startY, units * static_cast<float>(c.dy) * m_scaleY);
    }
    SDL_ShowCursor(SDL_ENABLE);
}

// A burst of long moves between two of the game's steps, as a quick hand or a script delivers it, moves
// the game's pointer the whole way: from the middle in each direction, from near each edge after a
// steady move towards the other side, and straight out of the top-left corner after a push into it
// (what the mouse moved past the edge is not owed back).
TEST_F(SdlPointerTest, ABurstOfLongMovesBetweenTwoStepsMovesTheGamesPointerTheWholeWay)
{
    start(1280, 1024, true);
    const int w = m_windowWidth;
    const int h = m_windowHeight;
    // Five moves that take five twelfths of the window: less than the half it has from the middle.
    const int moveX = w / 12;
    const int moveY = h / 12;
    const struct {
        const char* from;
        int edgeX; // the edge the game's pointer is pushed to first: -1 left or top, 1 right or bottom
        int edgeY;
        int dx; // the burst's way
        int dy;
        bool steadyFirst; // a steady move of a quarter window the burst's way first
    } cases[] = {
        {"the middle, right", 0, 0, 1, 0, false},
        {"the middle, left", 0, 0, -1, 0, false},
        {"the middle, down", 0, 0, 0, 1, false},
        {"the middle, up", 0, 0, 0, -1, false},
        {"near the left edge", -1, 0, 1, 0, true},
        {"near the right edge", 1, 0, -1, 0, true},
        {"near the top edge", 0, -1, 0, 1, true},
        {"near the bottom edge", 0, 1, 0, -1, true},
        {"the top-left corner", -1, -1, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        // The game's pointer to the middle, in steps the system pointer never meets an edge in.
        for (int i = 0; i < 20; ++i) {
            pushRelative(std::clamp(static_cast<int>(std::lround((640.0f - cursorX()) / m_scaleX)), -100, 100),
                         std::clamp(static_cast<int>(std::lround((512.0f - cursorY()) / m_scaleY)), -100, 100));
            m_input->update(STEP);
        }
        // A push hard against the edge: the game's pointer stops there.
        for (int i = 0; i < 3 && (c.edgeX != 0 || c.edgeY != 0); ++i) {
            pushRelative(2 * w * c.edgeX, 2 * h * c.edgeY);
            m_input->update(STEP);
        }
        ASSERT_FLOAT_EQ(cursorX(), 640.0f + 640.0f * static_cast<float>(c.edgeX));
        ASSERT_FLOAT_EQ(cursorY(), 512.0f + 512.0f * static_cast<float>(c.edgeY));
        if (c.steadyFirst) {
            pushRelative((w / 4 - 20) * c.dx, (h / 4 - 20) * c.dy);
            m_input->update(STEP);
        }
        const float startX = cursorX();
        const float startY = cursorY();
        for (int i = 0; i < 5; ++i)
            pushRelative(moveX * c.dx, moveY * c.dy);
        m_input->update(STEP);
        EXPECT_FLOAT_EQ(cursorX() - startX, static_cast<float>(5 * moveX * c.dx) * m_scaleX);
        EXPECT_FLOAT_EQ(cursorY() - startY, static_cast<float>(5 * moveY * c.dy) * m_scaleY);
    }
    SDL_ShowCursor(SDL_ENABLE);
}

// A burst of quick moves between two of the game's steps, longer than the screen, reaches the game
// whole on both axes and both ways: SDL's relative motion goes on where the system pointer would
// stop at an edge. The cursor itself stays on the screen; the motion the controls read is all there.
TEST_F(SdlPointerTest, ABurstLongerThanTheScreenBetweenTwoStepsReachesTheGameWhole)
{
    start(1280, 1024, true);
    std::vector<std::pair<float, float>> moved;
    tamsic::util::Connection watch(m_input->mouseMoved.connect(
        [&](int, int, float, float, float dx, float dy) { moved.emplace_back(dx, dy); }));
    const struct {
        const char* way;
        int dx;
        int dy;
    } cases[] = {{"down", 0, 1}, {"up", 0, -1}, {"right", 1, 0}, {"left", -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        // Five moves of three tenths of the window each: one and a half times across it.
        const int stepX = 3 * m_windowWidth / 10 * c.dx;
        const int stepY = 3 * m_windowHeight / 10 * c.dy;
        for (int i = 0; i < 5; ++i)
            pushRelative(stepX, stepY);
        moved.clear();
        m_input->update(STEP);
        ASSERT_EQ(moved.size(), 1u);
        // The mouse scaling: across by the width over 1280, down by the height over 1024.
        EXPECT_NEAR(moved[0].first, 5.0f * static_cast<float>(stepX) * m_scaleX / 1280.0f, 1e-3f);
        EXPECT_NEAR(moved[0].second, 5.0f * static_cast<float>(stepY) * m_scaleY / 1024.0f, 1e-3f);
        if (c.dx != 0) {
            EXPECT_FLOAT_EQ(cursorX(), c.dx > 0 ? 1280.0f : 0.0f);
        }
        if (c.dy != 0) {
            EXPECT_FLOAT_EQ(cursorY(), c.dy > 0 ? 1024.0f : 0.0f);
        }
    }
    SDL_ShowCursor(SDL_ENABLE);
}

// The pointer on its own, over a back buffer twice the size of the window or half of it.
gl::SdlPointer::Position relativeMotion(gl::SdlPointer& pointer, int xrel, int yrel)
{
    SDL_MouseMotionEvent motion{};
    motion.xrel = xrel;
    motion.yrel = yrel;
    return pointer.motionOf(motion);
}

TEST(SdlPointerAlone, RelativeMotionIsScaledToTheBackBufferWithItsFractionsCarried)
{
    using Position = gl::SdlPointer::Position;
    gl::SdlPointer pointer;
    pointer.setMode(gl::SdlPointer::Mode::Relative);
    pointer.setSizes(200, 100, 400, 200);
    EXPECT_EQ(relativeMotion(pointer, 3, -2), (Position{6, -4}));

    // Half a pixel a motion: every second one moves, whichever way, and none is lost.
    pointer.setSizes(400, 200, 200, 100);
    const struct {
        int xrel, yrel;
        Position moved;
    } steps[] = {{1, 1, {0, 0}}, {1, 1, {1, 1}}, {-3, 0, {-1, 0}}, {-1, 0, {-1, 0}}, {1, 0, {0, 0}}};
    for (const auto& step : steps)
        EXPECT_EQ(relativeMotion(pointer, step.xrel, step.yrel), step.moved) << step.xrel << "," << step.yrel;

    // A mode set anew starts without a carried half.
    pointer.setMode(gl::SdlPointer::Mode::Relative);
    EXPECT_EQ(relativeMotion(pointer, 1, 0), (Position{0, 0}));
}

TEST(SdlPointerAlone, AnAbsolutePointerIsWhereSdlSaysScaledToTheBackBuffer)
{
    gl::SdlPointer pointer;
    pointer.setSizes(200, 100, 400, 200);
    SDL_MouseMotionEvent motion{};
    motion.x = 199;
    motion.y = 99;
    motion.xrel = -5;
    EXPECT_EQ(pointer.moveTo(motion), (gl::SdlPointer::Position{398, 198}));
    EXPECT_EQ(pointer.position(), (gl::SdlPointer::Position{398, 198}));
}

} // namespace
