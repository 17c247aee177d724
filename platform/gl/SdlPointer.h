#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <optional>

namespace platform::gl {

// The pointer the game sees, in back-buffer pixels, made from SDL's motion events.
// Absolute: the pointer is where SDL says it is in the window, scaled to the back buffer.
// Relative: the pointer is where the game last placed it plus how far the system pointer moved
// since, kept on the screen. Full screen runs relative, because the game puts the pointer back at
// the centre after each step and reads the motion from there.
// SDL reports absolute positions in both: its own relative mode reads raw device motion, which
// pointers that only know positions (tablets, virtual machines, remote desktops, synthesised input)
// do not deliver, or deliver in their own units. The system pointer therefore moves on its own, and
// relative motion is the change between the positions SDL reports. The system stops its pointer at
// the screen's edge and whatever it would have moved beyond is lost, so the pointer goes back to the
// middle as soon as it leaves the middle half of the window: a motion between two steps has at least
// a quarter of the window to run before it meets an edge.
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
    // The pointer after a motion event; nothing for a motion left out (see recentre).
    std::optional<Position> move(const SDL_MouseMotionEvent& motion);
    // The pointer at a button event: relative motion keeps the pointer's own place.
    Position atButton(const SDL_MouseButtonEvent& button) const;
    Position position() const;

    // A back-buffer position in window units, for SDL's warp.
    Position toWindow(Position position) const;

    // In relative mode, where the system pointer is to be warped (in window units) because it left
    // the middle half of the window. The motion that carries the pointer there is the warp's own
    // and moves nothing; motions still on their way from before it count from where they started.
    std::optional<Position> recentre();
    // The warp asked for will not come (the window let the pointer go).
    void forgetRecentre() { m_recentring.reset(); }

private:
    Position toBackBuffer(std::int32_t x, std::int32_t y) const;
    void keepOnScreen();
    bool outsideMiddle() const;
    // Whether a motion is the arrival of the warp asked for.
    bool warpArrived(Position system);

    Mode m_mode = Mode::Absolute;
    std::int32_t m_windowWidth = 0;
    std::int32_t m_windowHeight = 0;
    std::uint32_t m_backBufferWidth = 0;
    std::uint32_t m_backBufferHeight = 0;
    // Fractions of a back-buffer pixel add up over many small relative steps.
    double m_x = 0.0;
    double m_y = 0.0;
    // The system pointer in window units, as the last motion reported it.
    std::optional<Position> m_system;
    struct Recentring {
        Position target;
        int motionsLeft = 0;
    };
    std::optional<Recentring> m_recentring;
};

} // namespace platform::gl
