#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

namespace platform::gl {

// The pointer the game sees, in back-buffer pixels, made from SDL's motion events.
// Absolute: the pointer is where SDL says it is in the window, scaled to the back buffer.
// Relative: SDL holds the hidden pointer and reports only how far it moved; the pointer is where the
// game last placed it plus the motion since, kept on the screen. Full screen runs relative, because
// the game puts the pointer back at the centre after each step and reads the motion from there.
class SdlPointer {
public:
    enum class Mode : std::uint8_t { Absolute, Relative };

    struct Position {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool operator==(const Position&) const = default;
    };

    void setMode(Mode mode) { m_mode = mode; }
    Mode mode() const { return m_mode; }
    // The window in SDL's window units and the back buffer the game draws and points in.
    void setSizes(std::int32_t windowWidth, std::int32_t windowHeight, std::uint32_t backBufferWidth,
                  std::uint32_t backBufferHeight);

    // The game placed the pointer, in back-buffer pixels.
    void place(std::int32_t x, std::int32_t y);
    // The pointer after a motion event.
    Position move(const SDL_MouseMotionEvent& motion);
    // The pointer at a button event: relative motion keeps the pointer's own place.
    Position atButton(const SDL_MouseButtonEvent& button) const;
    Position position() const;

    // A back-buffer position in window units, for SDL's warp.
    Position toWindow(Position position) const;

private:
    Position toBackBuffer(std::int32_t x, std::int32_t y) const;
    void keepOnScreen();

    Mode m_mode = Mode::Absolute;
    std::int32_t m_windowWidth = 0;
    std::int32_t m_windowHeight = 0;
    std::uint32_t m_backBufferWidth = 0;
    std::uint32_t m_backBufferHeight = 0;
    // Fractions of a back-buffer pixel add up over many small relative steps.
    double m_x = 0.0;
    double m_y = 0.0;
};

} // namespace platform::gl
