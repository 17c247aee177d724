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
        // The system pointer starts where the player left it, in the middle.
        SDL_WarpMouseInWindow(m_display->window(), m_windowWidth / 2, m_windowHeight / 2);
        m_system = {m_windowWidth / 2, m_windowHeight / 2};
        SDL_AddEventWatch(&SdlPointerTest::watchWarps, this);
        drain();
    }

    void TearDown() override
    {
        SDL_DelEventWatch(&SdlPointerTest::watchWarps, this);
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
    void pushMotion(int x, int y, int xrel, int yrel)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(m_display->window());
        event.motion.which = PUSHED;
        event.motion.x = x;
        event.motion.y = y;
        event.motion.xrel = xrel;
        event.motion.yrel = yrel;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        m_system = {x, y};
    }
    // The system pointer moved by that much, as far as the window's edges let it.
    void pushRelative(int xrel, int yrel)
    {
        const int x = std::clamp(m_system.x + xrel, 0, m_windowWidth - 1);
        const int y = std::clamp(m_system.y + yrel, 0, m_windowHeight - 1);
        pushMotion(x, y, x - m_system.x, y - m_system.y);
    }
    void pushAbsolute(int x, int y) { pushMotion(x, y, 0, 0); }

    // A motion SDL makes itself is a warp of the game's: the system pointer is where it says.
    static int watchWarps(void* self, SDL_Event* event)
    {
        if (event->type == SDL_MOUSEMOTION && event->motion.which != PUSHED) {
            static_cast<SdlPointerTest*>(self)->m_system = {event->motion.x, event->motion.y};
            ++static_cast<SdlPointerTest*>(self)->m_warps;
        }
        return 0;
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

    static constexpr Uint32 PUSHED = 7;

    std::shared_ptr<gl::SdlDisplay> m_display;
    std::optional<testsupport::ScopedNativeDisplay> m_installed;
    std::unique_ptr<tamsic::graphics::RenderSystem> m_render;
    std::unique_ptr<tamsic::media::InputSystem> m_input;
    int m_windowWidth = 0;
    int m_windowHeight = 0;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    // The system pointer in window units, where the last motion left it, and the warps so far.
    gl::SdlPointer::Position m_system;
    int m_warps = 0;
};

TEST_F(SdlPointerTest, FullScreenCursorGoesWhereThePointerWentAndStaysOnTheScreen)
{
    start(1280, 1024, true);
    const float startX = cursorX();
    const float startY = cursorY();

    // Several motions in one step add up; each step counts from the re-centred pointer, so a second
    // step moves only by its own motion.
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

TEST_F(SdlPointerTest, FullScreenFollowsTheSystemPointerAndPutsItBackOnceItLeavesTheMiddle)
{
    // SDL's relative mode would read raw device motion, which pointers that only know positions
    // never deliver: the game keeps SDL's positions and their changes instead.
    start(1280, 1024, true);
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    const int w = m_windowWidth;
    const int h = m_windowHeight;
    // The middle square the system pointer may move in reaches a twelfth of the smaller side.
    const int reach = std::min(w, h) / 12;
    // The game's pointer starts in a corner, so it is brought in first.
    pushRelative(100, 100);
    m_input->update(STEP);
    const float startX = cursorX();
    const float startY = cursorY();

    // The system pointer moves within the middle square, and stays where it went; only its change
    // counts.
    const int warps = m_warps;
    pushMotion(w / 2 + 30, h / 2, 30, 0);
    pushMotion(w / 2 + 50, h / 2 - 10, 20, -10);
    m_input->update(STEP);
    EXPECT_FLOAT_EQ(cursorX(), startX + 50.0f * m_scaleX);
    EXPECT_FLOAT_EQ(cursorY(), startY - 10.0f * m_scaleY);
    EXPECT_EQ(m_warps, warps) << "no warp yet";

    // The motion out of the square counts in full, and the system pointer goes back to the middle at
    // once, in the same pump; that warp moves nothing.
    pushMotion(w / 2 + reach + 10, h / 2 - 10, reach - 40, 0);
    m_input->update(STEP);
    const float outX = cursorX();
    EXPECT_FLOAT_EQ(outX, startX + static_cast<float>(reach + 10) * m_scaleX);
    EXPECT_EQ(m_warps, warps + 1);
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    EXPECT_EQ(x, w / 2);
    EXPECT_EQ(y, h / 2);
    m_input->update(STEP);
    EXPECT_FLOAT_EQ(cursorX(), outX);
    EXPECT_FLOAT_EQ(cursorY(), startY - 10.0f * m_scaleY);

    // From the middle the pointer goes on the same way.
    pushMotion(w / 2 + 40, h / 2, 40, 0);
    m_input->update(STEP);
    EXPECT_FLOAT_EQ(cursorX(), outX + 40.0f * m_scaleX);
    SDL_ShowCursor(SDL_ENABLE);
}

// A long motion in small steps, each as a mouse reports it between two of the game's steps, moves the
// game's pointer the whole way towards each edge: the system pointer is never stopped at an edge with
// motion left over.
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
// steady move towards the other side (which used to leave the system pointer off the middle), and
// straight out of the top-left corner after a push into it.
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
        // A push hard against the edge: the system pointer stops there, and so does the game's.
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

// The pointer on its own, fed as SDL reports the system pointer in a 200x100 window over a
// 400x200 back buffer.
class SdlPointerWarpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pointer.setMode(gl::SdlPointer::Mode::Relative);
        m_pointer.setSizes(200, 100, 400, 200);
        m_pointer.place(200, 100);
    }

    std::optional<gl::SdlPointer::Position> move(int x, int y, int xrel, int yrel)
    {
        SDL_MouseMotionEvent motion{};
        motion.x = x;
        motion.y = y;
        motion.xrel = xrel;
        motion.yrel = yrel;
        return m_pointer.move(motion);
    }

    gl::SdlPointer m_pointer;
};

TEST_F(SdlPointerWarpTest, OnlyTheWarpsOwnMotionIsLeftOut)
{
    using Position = gl::SdlPointer::Position;
    ASSERT_EQ(m_pointer.middleReach(), 8);
    EXPECT_EQ(m_pointer.recentre(), std::nullopt) << "nothing is known of the system pointer yet";
    EXPECT_EQ(move(105, 50, 5, 0), (Position{210, 100}));
    EXPECT_EQ(m_pointer.recentre(), std::nullopt) << "still in the middle square";
    EXPECT_EQ(move(110, 50, 5, 0), (Position{220, 100}));
    ASSERT_EQ(m_pointer.recentre(), (Position{100, 50}));
    EXPECT_EQ(m_pointer.recentre(), std::nullopt) << "one warp at a time";

    // A motion from before the warp counts from where it started; the warp's own counts nothing,
    // whatever change SDL gives it; the next counts from the middle.
    EXPECT_EQ(move(120, 60, 0, 0), (Position{240, 120}));
    EXPECT_EQ(move(100, 50, 0, 0), std::nullopt);
    EXPECT_EQ(m_pointer.position(), (Position{240, 120}));
    EXPECT_EQ(move(94, 52, 0, 0), (Position{228, 124}));
    EXPECT_EQ(m_pointer.recentre(), std::nullopt);

    // Each side of the middle square counts, the edges as well.
    for (const Position out : {Position{91, 50}, Position{109, 50}, Position{100, 41}, Position{100, 59},
                               Position{0, 30}, Position{30, 0}, Position{199, 99}}) {
        move(out.x, out.y, 0, 0);
        EXPECT_EQ(m_pointer.recentre(), (Position{100, 50})) << out.x << "," << out.y;
        move(100, 50, 0, 0);
    }
    for (const Position in : {Position{92, 50}, Position{108, 50}, Position{100, 42}, Position{100, 58}}) {
        move(in.x, in.y, 0, 0);
        EXPECT_EQ(m_pointer.recentre(), std::nullopt) << in.x << "," << in.y;
    }
}

// The system shows a warp's own motion by the end of the pump after the one the warp was asked in.
TEST_F(SdlPointerWarpTest, AWarpNotSeenByTheEndOfTheNextPumpStopsBeingAwaited)
{
    using Position = gl::SdlPointer::Position;
    move(199, 50, 0, 0);
    ASSERT_TRUE(m_pointer.recentre());
    const Position held = m_pointer.position();
    m_pointer.pumpEnded();
    EXPECT_EQ(move(198, 50, -1, 0), (Position{held.x - 2, held.y})) << "still on its way from before the warp";
    m_pointer.pumpEnded();
    // Past that, a motion through the middle is the player's.
    EXPECT_EQ(move(100, 50, -98, 0), (Position{held.x - 2 * 99, held.y}));

    // Nor is a warp the window gave up on.
    move(199, 50, 0, 0);
    ASSERT_TRUE(m_pointer.recentre());
    m_pointer.forgetRecentre();
    EXPECT_EQ(move(100, 50, -99, 0), (Position{held.x - 2 * 99, held.y}));
}

// Synthesised input moves any way at once: after a warp, however far and whichever way the next
// motion goes, even back to where the warp took the pointer from, it counts from the middle.
TEST_F(SdlPointerWarpTest, AfterAWarpEveryMotionCountsFromTheMiddle)
{
    using Position = gl::SdlPointer::Position;
    m_pointer.setSizes(1200, 600, 1200, 600);
    m_pointer.place(600, 300);
    ASSERT_EQ(move(600, 300, 0, 0), (Position{600, 300}));
    for (const Position next : {Position{670, 300}, Position{740, 300}, Position{740, 300}, Position{600, 370},
                                Position{530, 250}, Position{300, 100}}) {
        const Position before = m_pointer.position();
        EXPECT_EQ(move(next.x, next.y, 0, 0), (Position{before.x + next.x - 600, before.y + next.y - 300}))
            << next.x << "," << next.y;
        ASSERT_EQ(m_pointer.recentre(), (Position{600, 300}));
        ASSERT_EQ(move(600, 300, 0, 0), std::nullopt);
    }
}

TEST_F(SdlPointerWarpTest, AnAbsolutePointerIsNeverPutBack)
{
    m_pointer.setMode(gl::SdlPointer::Mode::Absolute);
    move(199, 99, 0, 0);
    EXPECT_EQ(m_pointer.recentre(), std::nullopt);
}

} // namespace
