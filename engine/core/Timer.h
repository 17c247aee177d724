/*
 * Counts elapsed time up to a duration, with one float serving both as clock and as stopped marker
 * when negative.
 */
#pragma once

namespace tamsic::util {

// Countdown value type advanced only by its owner with the step's dt. Elapsed is -1 while stopped.
class Timer {
public:
    Timer() = default;
    explicit Timer(float duration) : m_duration(duration) {}

    void reset(float duration)
    {
        m_duration = duration;
        m_elapsed = -1.0f;
        m_paused = false;
    }

    // The pause flag is left alone, so a paused timer stays paused until resume or reset.
    void start() { m_elapsed = 0.0f; }
    void stop() { m_elapsed = -1.0f; }
    void update(float dt);
    void setElapsed(float t) { m_elapsed = t; }

    // Still true once finished, as elapsed then rests at the duration.
    bool isRunning() const { return m_elapsed >= 0.0f; }
    bool isFinished() const { return m_duration <= m_elapsed; }
    bool isPaused() const { return m_paused; }
    float getDuration() const { return m_duration; }
    float getElapsed() const { return m_elapsed; }
    // Needs a nonzero duration; a stopped timer of 4 gives -0.25.
    float getProgress() const { return m_elapsed / m_duration; }
    float getRemaining() const { return m_duration - m_elapsed; }

    void pause() { m_paused = true; }
    void resume() { m_paused = false; }

private:
    float m_duration = 0.0f;
    float m_elapsed = -1.0f;
    bool m_paused = false;
};

} // namespace tamsic::util
