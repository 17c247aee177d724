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
// the screen's edge and whatever it would have moved beyond is lost before the game sees it, so the
// pointer is warped back to the middle on the first motion that takes it out of a small middle
// square: between two pumps of SDL's events it has nearly half the window to run in every way.
// A warp is awaited alone. Its own motion (the first at its target) counts nothing; motions still
// on their way from before it count from where they started, and those after it from the middle.
// A pointer that reports where it is whatever the system did with it (a tablet's pen, a virtual
// machine's or remote desktop's pointer) cannot be told by its positions from one that followed the
// warp and moved as far (synthesised input moves any way at once): its next position counts from the
// middle like any other's.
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
    // The pointer after a motion event; nothing for the warp's own motion.
    std::optional<Position> move(const SDL_MouseMotionEvent& motion);
    // The pointer at a button event: relative motion keeps the pointer's own place.
    Position atButton(const SDL_MouseButtonEvent& button) const;
    Position position() const;

    // A back-buffer position in window units, for SDL's warp.
    Position toWindow(Position position) const;

    // In relative mode, where the system pointer is to be warped (in window units) because it left
    // the middle square of the window; nothing while an earlier warp is awaited.
    std::optional<Position> recentre();
    // A pump of SDL's events ended. A warp's own motion is among the events of the pump after the
    // one it was asked in at the latest (the warp waits for the system to have done it); a warp not
    // seen by then never comes, and a later motion at its target is the player's.
    void pumpEnded();
    // The warp asked for will not come (the window let the pointer go).
    void forgetRecentre() { m_warp.reset(); }

    // How far from the middle, in window units, the system pointer may go before it is put back:
    // a twelfth of the window's smaller side.
    std::int32_t middleReach() const;

private:
    struct Warp {
        Position target;
        int pumpEndsLeft = 2;
    };

    Position toBackBuffer(std::int32_t x, std::int32_t y) const;
    void keepOnScreen();
    bool outsideMiddle() const;
    // The change a relative motion to the system position stands for; nothing for the warp's own.
    std::optional<Position> changeTo(Position system, const SDL_MouseMotionEvent& motion);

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
    std::optional<Warp> m_warp;
};

} // namespace platform::gl
