#pragma once

#include "engine/media/SoundEvent.h"
#include "engine/core/Connection.h"
#include "engine/core/Timer.h"
#include "game/client/abilityvisuals/AbilityMessageReader.h"
#include "game/shared/ResourceKind.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tamsic::gui {
class GUI;
}

namespace qv {

class AbilityClientContext;
class Player;

// One missile on the radar.
struct RadarEntry {
    std::int32_t missileId = 0;
    bool reflectable = false;
    bool paused = false;
    // Seconds waited so far for a Sly Sub launcher's delay; -1 when not waiting.
    float delayCounter = -1.0f;
    std::uint8_t senderId = 0;
    std::uint8_t targetId = 0;
    tamsic::util::Timer progress;
};

// The local player's radar of incoming missiles: a full-screen movie listing every missile flying at
// him with its progress, which of them can be reflected, a warning when one is announced, and whether
// his radar is jammed. It only shows; every rule is the host's. The movie hears of a missile only
// from its announcement to its removal: the parts a triple missile holds back until its breakup and a
// Sly Sub launcher's missile still waiting out its delay are kept here unnamed, and one that goes
// before it is announced goes unnamed too, since any call naming a missile gives it a row of the list.
class TargetingSystem {
public:
    static constexpr const char* MOVIE = "data/gui/TargetingSystem.gfx";
    // How long the radar keeps a Sly Sub missile back when the rules do not say.
    static constexpr float DEFAULT_SLY_SUB_DELAY = 2.0f;

    explicit TargetingSystem(AbilityClientContext& context);
    ~TargetingSystem();

    TargetingSystem(const TargetingSystem&) = delete;
    TargetingSystem& operator=(const TargetingSystem&) = delete;

    // Each reads the message after its head itself.
    void onAbilityStarted(AbilityMessageReader& reader);
    void onAbilityUpdate(AbilityMessageReader& reader);
    void onAbilityEnded(AbilityMessageReader& reader);

    // The slide factor is the ability menu's (0 closed to 1 open).
    void update(float dt, float slideFactor);
    void show();
    void hide();
    void setFrozen(bool frozen);
    void stop();
    void clear();

    bool hasMovie() const { return m_movie != nullptr; }
    tamsic::gui::GUI* getMovie() const { return m_movie.get(); }
    bool isJammed() const { return m_jammed; }
    float getSlySubDelay() const { return m_slySubDelay; }
    float getSlidePosition() const { return m_slidePosition; }
    const std::map<std::int32_t, RadarEntry>& getEntries() const { return m_entries; }

private:
    // Whether a radar jam is a fresh one or renews a jam that is still running.
    enum class JamUse : std::uint8_t { Fresh, Renewed };
    // Whether a missile coming onto the radar sounds the incoming warning.
    enum class Warning : std::uint8_t { Silent, Sound };

    // The whole screen at the screen's aspect: at the start and whenever the screen's size changes.
    void layoutMovie();
    void readSlidePosition();
    void onResourcesChanged(Player& player, ResourceKind kind, std::int32_t delta);
    void onRadarJam(std::uint8_t sender, std::uint8_t target, JamUse use);
    void onMissileLaunched(ResourceAbilityType type, std::int32_t instance, const MissileUpdate& update);
    void onMissileChanged(ResourceAbilityType type, std::int32_t instance, const MissileUpdate& update);
    void onMissileRemoved(ResourceAbilityType type, std::int32_t instance, const MissileUpdate& update);
    // An entry of the table is on the radar unless it still waits out a Sly Sub launcher's delay.
    static bool isShown(const RadarEntry& entry) { return entry.delayCounter <= -1.0f; }
    RadarEntry makeEntry(const MissileUpdate& update);
    void addMissile(const RadarEntry& entry, Warning warning);
    void sendProgress(const RadarEntry& entry);
    void removeMissile(std::int32_t missileId);
    Player* livingLocalPlayer() const;
    std::int32_t defenseAmount() const;
    void startJam();
    void stopJam();

    AbilityClientContext& m_context;
    std::shared_ptr<tamsic::gui::GUI> m_movie;
    std::map<std::int32_t, RadarEntry> m_entries;
    std::map<std::int32_t, std::vector<RadarEntry>> m_heldParts;
    tamsic::media::SoundEvent m_jamSound;
    bool m_jammed = false;
    float m_slySubDelay = DEFAULT_SLY_SUB_DELAY;
    float m_slidePosition = 0.0f;
    tamsic::util::ConnectionList m_connections;
};

} // namespace qv
