#pragma once

#include "engine/media/SoundEvent.h"

#include <memory>

namespace tamsic::scene {
class Entity;
}

namespace qv {

class GameContext;
class RepairEffect;

// The repair shown over one healed city: a repair effect borrowed from the shared pool for 2.5 s,
// then faded out, and the repair sound. Without an effect to borrow it is simply done after 2.5 s.
class FoeRepairVisual {
public:
    static constexpr float DURATION = 2.5f;

    explicit FoeRepairVisual(GameContext& context);
    ~FoeRepairVisual();

    FoeRepairVisual(const FoeRepairVisual&) = delete;
    FoeRepairVisual& operator=(const FoeRepairVisual&) = delete;

    void start(const std::shared_ptr<tamsic::scene::Entity>& node, bool withSound);
    void update(float dt);
    // The effect goes back to the shared pool at once, cut; the sound stops.
    void stop();
    void reset();
    void preTick();
    void render(float elapsed, float alpha);

    bool isDone() const { return m_done; }
    float getElapsed() const { return m_elapsed; }
    const std::shared_ptr<RepairEffect>& getEffect() const { return m_effect; }

private:
    GameContext* m_context;
    float m_elapsed = -1.0f;
    bool m_done = false;
    std::shared_ptr<RepairEffect> m_effect;
    tamsic::SoundEvent m_sound;
};

} // namespace qv
