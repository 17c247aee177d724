#pragma once

namespace qv {

// A per-match rule engine that a game mode owns and drives through the round cycle: told when the
// game starts and ends, when a round starts, counts down, goes live and ends, and updated every
// fixed step. The base keeps only the cycle flags; a system that overrides nothing is inert.
class GameSystem {
public:
    virtual ~GameSystem() = default;

    GameSystem(const GameSystem&) = delete;
    GameSystem& operator=(const GameSystem&) = delete;

    virtual void onGameStarted() {}
    virtual void onGameEnded() {}
    // Round start: active again, not yet running; a suspension from the last round stays until stop.
    virtual void activate();
    // Round end: inactive and no longer suspended; running is left for the next activate to clear.
    virtual void stop();
    virtual void onRoundCountdownStarted() {}
    // The countdown is over and play is live.
    virtual void setRunning();
    // dt in seconds, one fixed step.
    virtual void update(float dt);

    bool isRunning() const { return m_running; }
    bool isActive() const { return m_active && !m_stopped && !m_suspended; }
    // The round has been found over and ends on the next update: no more work until then.
    void suspend() { m_suspended = true; }

protected:
    GameSystem() = default;

private:
    bool m_active = false;
    bool m_stopped = false;
    bool m_running = false;
    bool m_suspended = false;
};

} // namespace qv
