/*
 * Converts pointer places and motions between SDL's window units and back-buffer pixels, with one
 * scale per axis worked out from the sizes last set. An absolute motion replaces the stored place,
 * while a relative one only returns a distance and changes the carried fractions. The caller
 * chooses which of the two to call, since neither looks at the mode.
 */
#include "platform/gl/SdlPointer.h"

#include <cmath>

namespace platform::gl {

namespace {

// A window size over a back-buffer size; 1 while either is unknown.
double scaleOf(std::uint32_t backBuffer, std::int32_t window)
{
    // The fallback of 1 also protects toWindow(), which divides by this scale and so must not get
    // 0.
    if (backBuffer == 0 || window <= 0)
        return 1.0;
    return static_cast<double>(backBuffer) / static_cast<double>(window);
}

// The whole pixels of a motion with what was carried, the rest carried on.
std::int32_t takeWhole(double motion, double& carry)
{
    const double total = carry + motion;
    // Truncation goes toward zero, so the carry keeps the sign of the total. At a scale of 1.5,
    // two motions of 1 give 1 (0.5 carried) and then 2; two of -1 give -1 and then -2.
    const double whole = std::trunc(total);
    carry = total - whole;
    return static_cast<std::int32_t>(whole);
}

} // namespace

void SdlPointer::setMode(Mode mode)
{
    m_mode = mode;
    // Fractions left from earlier relative motion would otherwise shift the first motion after the
    // switch.
    m_carryX = 0.0;
    m_carryY = 0.0;
}

void SdlPointer::setSizes(std::int32_t windowWidth, std::int32_t windowHeight, std::uint32_t backBufferWidth,
                          std::uint32_t backBufferHeight)
{
    m_windowWidth = windowWidth;
    m_windowHeight = windowHeight;
    m_backBufferWidth = backBufferWidth;
    m_backBufferHeight = backBufferHeight;
}

void SdlPointer::place(std::int32_t x, std::int32_t y)
{
    m_x = x;
    m_y = y;
}

SdlPointer::Position SdlPointer::moveTo(const SDL_MouseMotionEvent& motion)
{
    const Position position = toBackBuffer(motion.x, motion.y);
    m_x = position.x;
    m_y = position.y;
    return position;
}

SdlPointer::Position SdlPointer::motionOf(const SDL_MouseMotionEvent& motion)
{
    return Position{takeWhole(motion.xrel * scaleOf(m_backBufferWidth, m_windowWidth), m_carryX),
                    takeWhole(motion.yrel * scaleOf(m_backBufferHeight, m_windowHeight), m_carryY)};
}

SdlPointer::Position SdlPointer::atButton(const SDL_MouseButtonEvent& button) const
{
    if (m_mode == Mode::Relative)
        return position();
    return toBackBuffer(button.x, button.y);
}

SdlPointer::Position SdlPointer::position() const
{
    return Position{m_x, m_y};
}

SdlPointer::Position SdlPointer::toWindow(Position position) const
{
    // The fraction is dropped, so a trip there and back can lose a pixel: at a scale of 1.5, 100
    // becomes 66 in the window, which reads back as 99.
    return Position{static_cast<std::int32_t>(position.x / scaleOf(m_backBufferWidth, m_windowWidth)),
                    static_cast<std::int32_t>(position.y / scaleOf(m_backBufferHeight, m_windowHeight))};
}

SdlPointer::Position SdlPointer::toBackBuffer(std::int32_t x, std::int32_t y) const
{
    return Position{static_cast<std::int32_t>(x * scaleOf(m_backBufferWidth, m_windowWidth)),
                    static_cast<std::int32_t>(y * scaleOf(m_backBufferHeight, m_windowHeight))};
}

} // namespace platform::gl
