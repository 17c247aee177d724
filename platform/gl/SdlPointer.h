#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

namespace platform::gl {

// The pointer the game sees, in back-buffer pixels, made from SDL's motion events.
// Absolute (a window): the pointer is where SDL says it is in the window, scaled to the back buffer.
// Relative (full screen): what counts is how far the mouse itself moved, SDL's relative motion,
// scaled to the back buffer with the fractions of a pixel carried to the next motion. SDL's
// relative mode reads the device's own motion where the system offers it (raw input) and otherwise
// warps the system pointer back itself; either way no edge of the screen stops a motion, however far
// it runs between two of the game's steps.
class SdlPointer {
public:
    enum class Mode : std::uint8_t { Absolute, Relative };

    struct Position {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool operator==(const Position&) const = default;
    };

    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    // The window in SDL's window units and the back buffer the game draws and points in.
    void setSizes(std::int32_t windowWidth, std::int32_t windowHeight, std::uint32_t backBufferWidth,
                  std::uint32_t backBufferHeight);

    // The game placed the pointer, in back-buffer pixels.
    void place(std::int32_t x, std::int32_t y);
    // Absolute: the pointer's place after a motion event.
    Position moveTo(const SDL_MouseMotionEvent& motion);
    // Relative: how far a motion event moved the pointer, in whole back-buffer pixels.
    Position motionOf(const SDL_MouseMotionEvent& motion);
    // The pointer at a button event. In relative mode the event's place means nothing, so it is the
    // last place put with place(); the input system takes no place in full screen anyway.
    Position atButton(const SDL_MouseButtonEvent& button) const;
    Position position() const;

    // A back-buffer position in window units, for SDL's warp.
    Position toWindow(Position position) const;

private:
    Position toBackBuffer(std::int32_t x, std::int32_t y) const;

    Mode m_mode = Mode::Absolute;
    std::int32_t m_windowWidth = 0;
    std::int32_t m_windowHeight = 0;
    std::uint32_t m_backBufferWidth = 0;
    std::uint32_t m_backBufferHeight = 0;
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    // The part of a back-buffer pixel the relative motions so far have not yet made whole.
    double m_carryX = 0.0;
    double m_carryY = 0.0;
};

} // namespace platform::gl
