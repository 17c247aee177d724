#include "engine/graphics/RenderSystem.h"
#include "engine/media/InputSystem.h"
#include "platform/gfx/NativeDisplay.h"
#include "platform/gfx/Window.h"
#include "platform/gl/SdlDisplay.h"

#include <gtest/gtest.h>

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
        gfx::NativeDisplay::install(m_display);
        tamsic::graphics::RenderMode mode;
        mode.width = width;
        mode.height = height;
        mode.isFullscreen = fullscreen;
        m_render = std::make_unique<tamsic::graphics::RenderSystem>(mode);
        ASSERT_EQ(m_render->getRenderMode().isFullscreen, fullscreen);
        m_input = std::make_unique<tamsic::InputSystem>(*m_render);
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(m_display->window(), &w, &h);
        m_scaleX = static_cast<float>(width) / static_cast<float>(w);
        m_scaleY = static_cast<float>(height) / static_cast<float>(h);
        drain();
    }

    void TearDown() override
    {
        m_input.reset();
        m_render.reset();
        gfx::NativeDisplay::install(nullptr);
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
        event.motion.x = x;
        event.motion.y = y;
        event.motion.xrel = xrel;
        event.motion.yrel = yrel;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    void pushRelative(int xrel, int yrel) { pushMotion(0, 0, xrel, yrel); }
    void pushAbsolute(int x, int y) { pushMotion(x, y, 0, 0); }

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
    std::unique_ptr<tamsic::graphics::RenderSystem> m_render;
    std::unique_ptr<tamsic::InputSystem> m_input;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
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

TEST_F(SdlPointerTest, FullScreenFollowsTheSystemPointerAndPutsItBackWhenItTouchesAnEdge)
{
    // SDL's relative mode would read raw device motion, which pointers that only know positions
    // never deliver: the game keeps SDL's positions and their changes instead.
    start(1280, 1024, true);
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(m_display->window(), &w, &h);
    // SDL's own pointer where the player left it, off the middle; the game's pointer starts in a
    // corner, so it is brought in first.
    SDL_WarpMouseInWindow(m_display->window(), w / 2 + 100, h / 2 + 100);
    drain();
    pushMotion(w / 2 + 100, h / 2 + 100, 100, 100);
    m_input->update(STEP);
    const float startX = cursorX();
    const float startY = cursorY();

    // The system pointer moves within the window; only its change counts.
    pushMotion(w / 2 + 130, h / 2 + 100, 30, 0);
    pushMotion(w / 2 + 150, h / 2 + 90, 20, -10);
    m_input->update(STEP);
    EXPECT_FLOAT_EQ(cursorX(), startX + 50.0f * m_scaleX);
    EXPECT_FLOAT_EQ(cursorY(), startY - 10.0f * m_scaleY);

    // At the right edge it would stop: it goes back to the middle, and that warp moves nothing.
    pushMotion(w - 1, h / 2 + 90, w / 2 - 151, 0);
    m_input->update(STEP);
    const float atEdgeX = cursorX();
    EXPECT_FLOAT_EQ(atEdgeX, startX + static_cast<float>(w / 2 - 101) * m_scaleX);
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    EXPECT_EQ(x, w / 2);
    EXPECT_EQ(y, h / 2);
    m_input->update(STEP);
    EXPECT_FLOAT_EQ(cursorX(), atEdgeX);
    EXPECT_FLOAT_EQ(cursorY(), startY - 10.0f * m_scaleY);

    // From the middle the pointer has room to go on the same way.
    pushMotion(w / 2 + 40, h / 2, 40, 0);
    m_input->update(STEP);
    EXPECT_FLOAT_EQ(cursorX(), atEdgeX + 40.0f * m_scaleX);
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

TEST_F(SdlPointerWarpTest, MotionOnTheWayWhenThePointerWentBackIsLeftOut)
{
    using Position = gl::SdlPointer::Position;
    EXPECT_EQ(m_pointer.recentre(), std::nullopt) << "nothing is known of the system pointer yet";
    EXPECT_EQ(move(150, 50, 50, 0), (Position{300, 100}));
    EXPECT_EQ(m_pointer.recentre(), std::nullopt);
    EXPECT_EQ(move(199, 50, 49, 0), (Position{398, 100}));
    ASSERT_EQ(m_pointer.recentre(), (Position{100, 50}));
    EXPECT_EQ(m_pointer.recentre(), std::nullopt) << "one warp at a time";

    // A motion from before the warp, then the warp's own: neither reaches the game.
    EXPECT_EQ(move(199, 60, 0, 10), std::nullopt);
    EXPECT_EQ(move(100, 50, -99, -10), std::nullopt);
    EXPECT_EQ(m_pointer.position(), (Position{398, 100}));
    EXPECT_EQ(move(90, 52, -10, 2), (Position{378, 104}));
    EXPECT_EQ(m_pointer.recentre(), std::nullopt);

    // The top and left edges count as well.
    for (const Position edge : {Position{0, 30}, Position{30, 0}, Position{30, 99}}) {
        move(edge.x, edge.y, 0, 0);
        EXPECT_EQ(m_pointer.recentre(), (Position{100, 50})) << edge.x << "," << edge.y;
        move(100, 50, 0, 0);
    }
}

TEST_F(SdlPointerWarpTest, AWarpThatNeverArrivesStopsHoldingMotionBack)
{
    using Position = gl::SdlPointer::Position;
    move(199, 50, 0, 0);
    ASSERT_TRUE(m_pointer.recentre());
    const Position held = m_pointer.position();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(move(198, 50, -1, 0), std::nullopt) << i;
    EXPECT_EQ(move(197, 50, -1, 0), (Position{held.x - 2, held.y}));

    // Nor does a warp the window gave up on.
    move(199, 50, 0, 0);
    ASSERT_TRUE(m_pointer.recentre());
    m_pointer.forgetRecentre();
    EXPECT_EQ(move(198, 50, -1, 0), (Position{held.x - 4, held.y}));
}

TEST_F(SdlPointerWarpTest, AnAbsolutePointerIsNeverPutBack)
{
    m_pointer.setMode(gl::SdlPointer::Mode::Absolute);
    move(199, 99, 0, 0);
    EXPECT_EQ(m_pointer.recentre(), std::nullopt);
}

} // namespace
