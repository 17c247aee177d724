#include "platform/gl/SdlPointer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform::gl {

namespace {

// The middle square's reach from the centre, as a part of the window's smaller side.
constexpr std::int32_t MIDDLE_REACH_PARTS = 12;

// A window size over a back-buffer size; 1 while either is unknown.
double scaleOf(std::uint32_t backBuffer, std::int32_t window)
{
    if (backBuffer == 0 || window <= 0)
        return 1.0;
    return static_cast<double>(backBuffer) / static_cast<double>(window);
}

SdlPointer::Position operator-(SdlPointer::Position a, SdlPointer::Position b)
{
    return {a.x - b.x, a.y - b.y};
}

} // namespace

void SdlPointer::setMode(Mode mode)
{
    m_mode = mode;
    m_warp.reset();
    // A window does not follow the system pointer's positions: the first change counts from SDL's.
    m_system.reset();
}

void SdlPointer::setSizes(std::int32_t windowWidth, std::int32_t windowHeight, std::uint32_t backBufferWidth,
                          std::uint32_t backBufferHeight)
{
    m_windowWidth = windowWidth;
    m_windowHeight = windowHeight;
    m_backBufferWidth = backBufferWidth;
    m_backBufferHeight = backBufferHeight;
    keepOnScreen();
}

void SdlPointer::place(std::int32_t x, std::int32_t y)
{
    m_x = x;
    m_y = y;
    keepOnScreen();
}

std::optional<SdlPointer::Position> SdlPointer::move(const SDL_MouseMotionEvent& motion)
{
    if (m_mode == Mode::Absolute) {
        const Position position = toBackBuffer(motion.x, motion.y);
        m_x = position.x;
        m_y = position.y;
        return position;
    }
    const std::optional<Position> change = changeTo(Position{motion.x, motion.y}, motion);
    if (!change)
        return std::nullopt;
    m_x += change->x * scaleOf(m_backBufferWidth, m_windowWidth);
    m_y += change->y * scaleOf(m_backBufferHeight, m_windowHeight);
    keepOnScreen();
    return position();
}

// The change from the last position seen: SDL's own change would count a warp's jump, and the
// first motion SDL reports after a warp as none.
std::optional<SdlPointer::Position> SdlPointer::changeTo(Position system, const SDL_MouseMotionEvent& motion)
{
    const Position origin = m_system.value_or(system - Position{motion.xrel, motion.yrel});
    m_system = system;
    if (m_warp && system == m_warp->target) {
        m_warp.reset();
        return std::nullopt;
    }
    return system - origin;
}

SdlPointer::Position SdlPointer::atButton(const SDL_MouseButtonEvent& button) const
{
    if (m_mode == Mode::Relative)
        return position();
    return toBackBuffer(button.x, button.y);
}

SdlPointer::Position SdlPointer::position() const
{
    return Position{static_cast<std::int32_t>(std::floor(m_x)), static_cast<std::int32_t>(std::floor(m_y))};
}

SdlPointer::Position SdlPointer::toWindow(Position position) const
{
    return Position{static_cast<std::int32_t>(position.x / scaleOf(m_backBufferWidth, m_windowWidth)),
                    static_cast<std::int32_t>(position.y / scaleOf(m_backBufferHeight, m_windowHeight))};
}

SdlPointer::Position SdlPointer::toBackBuffer(std::int32_t x, std::int32_t y) const
{
    return Position{static_cast<std::int32_t>(x * scaleOf(m_backBufferWidth, m_windowWidth)),
                    static_cast<std::int32_t>(y * scaleOf(m_backBufferHeight, m_windowHeight))};
}

std::optional<SdlPointer::Position> SdlPointer::recentre()
{
    if (m_mode != Mode::Relative || m_warp || !outsideMiddle())
        return std::nullopt;
    const Position target{m_windowWidth / 2, m_windowHeight / 2};
    m_warp = Warp{target};
    return target;
}

void SdlPointer::pumpEnded()
{
    if (m_warp && --m_warp->pumpEndsLeft <= 0)
        m_warp.reset();
}

std::int32_t SdlPointer::middleReach() const
{
    return std::min(m_windowWidth, m_windowHeight) / MIDDLE_REACH_PARTS;
}

// Further from the middle than its reach, across or down.
bool SdlPointer::outsideMiddle() const
{
    if (!m_system || m_windowWidth <= 0 || m_windowHeight <= 0)
        return false;
    const Position fromMiddle = *m_system - Position{m_windowWidth / 2, m_windowHeight / 2};
    return std::max(std::abs(fromMiddle.x), std::abs(fromMiddle.y)) > middleReach();
}

// The system's pointer never leaves the screen; in full screen the back buffer is the screen.
void SdlPointer::keepOnScreen()
{
    if (m_mode != Mode::Relative || m_backBufferWidth == 0 || m_backBufferHeight == 0)
        return;
    m_x = std::clamp(m_x, 0.0, static_cast<double>(m_backBufferWidth - 1));
    m_y = std::clamp(m_y, 0.0, static_cast<double>(m_backBufferHeight - 1));
}

} // namespace platform::gl
