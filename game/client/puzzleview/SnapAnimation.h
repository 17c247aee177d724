#pragma once

#include <cstdint>

namespace qv {

// The offset the dragged line is drawn at. While a drag runs it follows the controller; when the
// controller snaps the line to a cell, or the player lets go of it, the line eases from where it
// was drawn to where it lands over the snap time, accelerating.
class SnapAnimation {
public:
    // The drag axis a snap runs along.
    enum class Axis : std::uint8_t { None, Column, Row };
    // What a step of the animation brought about.
    enum class Event : std::uint8_t { None, ReleaseLanded };

    struct Settings {
        float time = 0.2f;         // seconds
        float acceleration = 2.0f; // the power of the time share the eased distance grows with
    };

    explicit SnapAnimation(const Settings& settings) : m_settings(settings) {}

    // Eases the line from the offset from to the offset to, drawn relative to a line at rest.
    void startSnap(float from, float to, Axis axis);
    // Eases the released line the rest of the way, from lastOffset to offset.
    void startRelease(float lastOffset, float offset, Axis axis);
    void stop();
    // The line is drawn at the offset from now on, with nothing to blend from.
    void jumpTo(float offset);

    // Keeps the offset drawn last, to blend from, before the step moves it.
    void beginStep() { m_previousDisplayedOffset = m_displayedOffset; }
    // Moves the animation on by dt; without one running the line follows the controller's offset.
    Event advance(float dt, float controllerOffset);

    bool isRunning() const { return m_running; }
    bool isRunningAlong(Axis axis) const { return m_running && m_axis == axis; }
    // Where the snap started, relative to the line at rest.
    float getStart() const { return m_start; }
    float getDisplayedOffset() const { return m_displayedOffset; }
    // The offset between the last two steps' at the share alpha of the frame.
    float getDisplayedOffsetAt(float alpha) const;

private:
    void start(float start, float distance, Axis axis);

    Settings m_settings;
    bool m_running = false;
    bool m_release = false;
    float m_elapsed = 0.0f;
    float m_start = 0.0f;
    float m_distance = 0.0f;
    Axis m_axis = Axis::None;
    float m_previousDisplayedOffset = 0.0f;
    float m_displayedOffset = 0.0f;
};

} // namespace qv
