#pragma once

#include "engine/MusicCue.h"
#include "engine/core/Signal.h"
#include "game/abilityvisuals/AbilityMessageReader.h"

#include <cstdint>
#include <vector>

namespace qv {

class AbilityClientContext;

// The game-pad rumble a hit on the local player plays: two motor values over the curve's time, until
// it reports its end.
enum class RumbleCurve : std::int32_t { Swell = 0, Fade = 1, Bump = 2 };

// The motor values of a curve at time t; false once the curve has ended.
bool rumbleAt(RumbleCurve curve, float t, float& firstMotor, float& secondMotor);

// What the missiles of one match do to the client beyond their own visuals: the cities react to hits
// and kills, a hit on the local player shakes game pad 0, the local player's first kill begins a music
// cue that a hit on him ends, the local player's radar jam is followed, and a missile swallowed by a
// black hole is reported with the launching player's globe slot.
class MissileVisualizerManager {
public:
    static constexpr std::int32_t KILL_CUE = 3;

    explicit MissileVisualizerManager(AbilityClientContext& context);
    ~MissileVisualizerManager();

    MissileVisualizerManager(const MissileVisualizerManager&) = delete;
    MissileVisualizerManager& operator=(const MissileVisualizerManager&) = delete;

    // Missile, triple missile, monster missile and interceptor updates; an update that does not read
    // is dropped with an Error line.
    void onAbilityUpdate(AbilityMessageReader& reader);
    // Radar jams only.
    void onAbilityStarted(AbilityMessageReader& reader);
    void onAbilityEnded(AbilityMessageReader& reader);
    // A missile's removal, read from the message.
    void onMissileRemoved(const MissileUpdate& update);

    // Every frame, with the ability client's other visuals.
    void update(float dt);
    void preUpdate();
    void render(float elapsed, float alpha);

    // Every frame: runs the rumble curves while the user's settings allow rumble (pad control with
    // rumble on) and stills the motors at once when they stop allowing it.
    void updateRumble(float dt);
    void addRumble(RumbleCurve curve);
    void onLocalKill();
    void disableMusicCue() { m_cueDisabled = true; }
    void clear();

    bool isJammed() const { return m_jammed; }
    bool isCueBegun() const { return m_cueBegun; }
    std::size_t getRumbleCount() const { return m_rumbles.size(); }

    // The globe slot of the player whose missile a black hole swallowed.
    tamsic::Signal<std::int32_t> missileSwallowed;

private:
    struct Rumble {
        RumbleCurve curve;
        float elapsed = 0.0f;
    };

    bool rumbleAllowed() const;
    void setMotors(float first, float second);
    tamsic::MusicCue killCue() const;

    AbilityClientContext& m_context;
    std::vector<Rumble> m_rumbles;
    bool m_motorsRunning = false;
    bool m_jammed = false;
    bool m_cueBegun = false;
    bool m_cueDisabled = false;
};

} // namespace qv
