#pragma once

#include "engine/media/MusicCue.h"
#include "engine/core/Signal.h"
#include "game/client/abilityvisuals/AbilityMessageReader.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace qv {

class AbilityClientContext;
class MissilePools;
class MissileVisualizer;
class Player;
class TripleMissileVisualizer;

// The game-pad rumble a hit on the local player plays: two motor values over the curve's time, until
// it reports its end.
enum class RumbleCurve : std::int32_t { Swell = 0, Fade = 1, Bump = 2 };

// The motor values of a curve at time t; false once the curve has ended.
bool rumbleAt(RumbleCurve curve, float t, float& firstMotor, float& secondMotor);

// The missiles of one match on a client: their visuals, made from the host's launch messages, fed
// its changes, exploded at removal and given back to their pools when done (a triple missile shows
// once its third part is announced, all three on one curve); and what missiles do beyond their
// visuals: the cities react to hits and kills, a hit on the local player shakes game pad 0, the local
// player's first kill begins a music cue that a hit on him ends, the local player's radar jam darkens
// his incoming missiles, and a missile swallowed by a black hole is reported with the launching
// player's globe slot.
class MissileVisualizerManager {
public:
    static constexpr std::int32_t KILL_CUE = 3;

    // Every visual leases its set from the pools, which outlive the manager.
    MissileVisualizerManager(AbilityClientContext& context, MissilePools& pools);
    ~MissileVisualizerManager();

    MissileVisualizerManager(const MissileVisualizerManager&) = delete;
    MissileVisualizerManager& operator=(const MissileVisualizerManager&) = delete;

    // Missile, triple missile, monster missile and interceptor updates; an update that does not read
    // is dropped with an Error line.
    void onAbilityUpdate(AbilityMessageReader& reader);
    // Radar jams only.
    void onAbilityStarted(AbilityMessageReader& reader);
    void onAbilityEnded(AbilityMessageReader& reader);
    void onMissileLaunched(const MissileUpdate& update);
    void onMissileChanged(const MissileUpdate& update);
    void onMissileRemoved(const MissileUpdate& update);

    // Every step: the visuals move, and those done go back to their pools.
    void update(float dt);
    void preUpdate();
    void render(float elapsed, float alpha);

    // Every frame: runs the rumble curves while the user's settings allow rumble (pad control with
    // rumble on) and stills the motors at once when they stop allowing it.
    void updateRumble(float dt);
    void addRumble(RumbleCurve curve);
    void onLocalKill();
    void disableMusicCue() { m_cueDisabled = true; }
    // Every visual back to its pool; the triple parts waiting for the rest are forgotten.
    void clear();

    const std::vector<std::shared_ptr<MissileVisualizer>>& getVisuals() const { return m_visuals; }
    // The live visual of the missile, or null.
    std::shared_ptr<MissileVisualizer> findVisual(std::uint16_t missileId) const;
    std::size_t getWaitingTripleParts() const;
    bool isJammed() const { return m_jammed; }
    bool isCueBegun() const { return m_cueBegun; }
    std::size_t getRumbleCount() const { return m_rumbles.size(); }

    // The globe slot of the player whose missile a black hole swallowed.
    tamsic::util::Signal<std::int32_t> missileSwallowed;

private:
    struct Rumble {
        RumbleCurve curve;
        float elapsed = 0.0f;
    };

    void launchTripleParts(std::vector<std::shared_ptr<TripleMissileVisualizer>>& parts, const MissileUpdate& update,
                           std::int32_t launcherIsland, std::int32_t targetIsland, const Player* sender,
                           const Player* target);
    // Launches and lists the visual; false when it cannot be shown.
    bool launchVisual(const std::shared_ptr<MissileVisualizer>& visual, const MissileUpdate& update,
                      std::int32_t launcherIsland, std::int32_t targetIsland, const Player* sender,
                      const Player* target, std::int32_t variant);
    bool targetsLocalPlayer(const MissileVisualizer& visual) const;
    void setJammedDisplays(bool jammed);
    bool rumbleAllowed() const;
    void setMotors(float first, float second);
    tamsic::media::MusicCue killCue() const;

    AbilityClientContext& m_context;
    MissilePools& m_pools;
    std::vector<std::shared_ptr<MissileVisualizer>> m_visuals;
    std::map<std::int32_t, std::vector<std::shared_ptr<TripleMissileVisualizer>>> m_tripleParts;
    std::vector<Rumble> m_rumbles;
    bool m_motorsRunning = false;
    bool m_jammed = false;
    bool m_cueBegun = false;
    bool m_cueDisabled = false;
};

} // namespace qv
