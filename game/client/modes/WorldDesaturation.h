#pragma once

namespace qv {

class GameContext;

// The world's grey while the local player is dead in the dead-puzzler challenge, set on the shared
// effect state: it fades in with the slide to the round's end and, once a new round or a restart
// follows, out with the next slide.
class WorldDesaturation {
public:
    // The context must outlive the part.
    explicit WorldDesaturation(const GameContext& context);

    // 0 is the world in full colour, 1 all grey; nothing without the shared effect state.
    void set(float value) const;
    // The slide to the round's end that is starting greys the world.
    void fadeInWithSlide() { m_fadeInPending = true; }
    // A new round or a restart: the grey the last round's end brought goes with the next slide.
    void fadeOutWithNextSlide();
    // Where a running slide stands on its curve (0..1); greying is the slide to the round's end of a
    // player in the challenge.
    void onSlide(float progress, bool greying) const;
    void onSlideFinished() { m_fadeOutPending = false; }

private:
    const GameContext* m_context;
    bool m_fadeInPending = false;
    bool m_fadeOutPending = false;
};

} // namespace qv
