#pragma once

#include "engine/media/SoundEvent.h"
#include "game/client/systems/FoeRepairVisualizer.h"

#include <cstdint>
#include <memory>

namespace tamsic::scene {
class Entity;
}

namespace qv {

class GameContext;

// The repair shown over one healed city: a repair effect leased from the run's pool for 2.5 s,
// then faded out, and the repair sound. Without an effect to borrow it is simply done after 2.5 s.
class FoeRepairVisual {
public:
    static constexpr float DURATION = 2.5f;

    // Whether the repair sound plays with the effect.
    enum class Sound : std::uint8_t { Silent, Play };

    // The repairs outlive the visual.
    FoeRepairVisual(GameContext& context, FoeRepairVisualizer& repairs);
    ~FoeRepairVisual();

    FoeRepairVisual(const FoeRepairVisual&) = delete;
    FoeRepairVisual& operator=(const FoeRepairVisual&) = delete;

    void start(const std::shared_ptr<tamsic::scene::Entity>& node, Sound sound);
    void update(float dt);
    // The effect goes back to its pool at once, cut; the sound stops.
    void stop();
    void reset();
    void preTick();
    void render(float elapsed, float alpha);

    bool isDone() const { return m_done; }
    float getElapsed() const { return m_elapsed; }
    const std::shared_ptr<RepairEffect>& getEffect() const { return m_effect.item(); }

private:
    GameContext* m_context;
    FoeRepairVisualizer* m_repairs;
    float m_elapsed = -1.0f;
    bool m_done = false;
    FoeRepairVisualizer::Lease m_effect;
    tamsic::media::SoundEvent m_sound;
};

} // namespace qv
