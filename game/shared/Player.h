#pragma once

#include "engine/core/Signal.h"
#include "game/shared/CityId.h"
#include "game/shared/ResourceKind.h"

#include <array>
#include <cstdint>
#include <string>

namespace qv {

// Player state flags: what the rules currently allow or apply to a player.
constexpr std::int32_t PLAYER_STATE_MAY_USE_ABILITIES = 0x1;
constexpr std::int32_t PLAYER_STATE_TARGETABLE = 0x2;
constexpr std::int32_t PLAYER_STATE_BOARD_ACTIVE = 0x4;
constexpr std::int32_t PLAYER_STATE_SUDDEN_DEATH = 0x8;
constexpr std::int32_t PLAYER_STATE_IN_DPC = 0x10;
constexpr std::int32_t PLAYER_STATE_INVINCIBLE = 0x20;
constexpr std::int32_t PLAYER_STATE_IN_LOBBY = 0x40;
constexpr std::int32_t PLAYER_STATE_JOINING_ROUND = 0x80;
constexpr std::int32_t PLAYER_STATE_IN_ROUND = 0x100;
constexpr std::int32_t PLAYER_STATE_LATE_JOINER = 0x200;
constexpr std::int32_t PLAYER_STATE_ROUND_RECORD = 0x400;
constexpr std::int32_t PLAYER_STATE_ROUND_COUNTDOWN = 0x800;

constexpr std::int32_t DEFAULT_ACTIVE_PLAYER_STATE_FLAGS =
    PLAYER_STATE_MAY_USE_ABILITIES | PLAYER_STATE_TARGETABLE | PLAYER_STATE_BOARD_ACTIVE;
constexpr std::int32_t LATE_JOINER_ACTIVE_PLAYER_STATE_FLAGS =
    DEFAULT_ACTIVE_PLAYER_STATE_FLAGS & ~PLAYER_STATE_TARGETABLE;

constexpr std::int32_t PLAYER_MAX_HEALTH = 100;
constexpr std::int32_t PLAYER_DEFAULT_MAX_SHIELD = 100;
constexpr std::int32_t PLAYER_MAX_RESOURCE = 6000;

// One participant of a match, the same record on the host and on every client. Every change of a
// value is announced through its signal, so views and broadcasts never have to poll.
class Player {
public:
    // Whether the player runs the match or joined it.
    enum class Seat : std::uint8_t { Guest, Host };
    // Whether a person plays or the computer does.
    enum class Kind : std::uint8_t { Human, Bot };

    Player(std::wstring name, std::uint8_t id, std::int32_t globeSlot, Seat seat, Kind kind);
    virtual ~Player() = default;

    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    virtual void resetState();
    virtual void setHealth(std::int32_t value);

    const std::wstring& getName() const { return m_name; }
    std::uint8_t getId() const { return m_id; }
    std::int32_t getGlobeSlot() const { return m_globeSlot; }
    // The city's number as it travels: -1 before one is picked.
    std::int32_t getCity() const { return m_city; }
    bool isCity(CityId city) const { return m_city == toWire(city); }
    bool isHost() const { return m_isHost; }
    bool isBot() const { return m_isBot; }
    bool isReady() const { return m_ready; }
    std::int32_t getHealth() const { return m_health; }
    bool isDead() const { return m_health <= 0; }
    std::int32_t getShield() const { return m_shield; }
    std::int32_t getMaxShield() const { return m_maxShield; }
    std::int32_t getImmortal() const { return m_immortal; }
    std::int32_t getResource(ResourceKind kind) const { return m_resources[toIndex(kind)]; }
    bool isBoardLocked() const { return m_boardLocked; }
    std::uint8_t getBoardLockAxis() const { return m_lockAxis; }
    std::int32_t getStateFlags() const { return m_stateFlags; }
    bool isInDPC() const { return (m_stateFlags & PLAYER_STATE_IN_DPC) != 0; }
    bool isInSuddenDeath() const { return (m_stateFlags & PLAYER_STATE_SUDDEN_DEATH) != 0; }

    void setShield(std::int32_t value);
    // Only the ceiling: the shield itself is clamped again by the next setShield.
    void setMaxShield(std::int32_t value) { m_maxShield = value; }
    void setImmortal(std::int32_t value) { m_immortal = value; }
    void setResource(ResourceKind kind, std::int32_t amount);
    void setReady(bool ready);
    void setCity(std::int32_t city);
    void setBoardLock(bool locked, std::uint8_t axis);
    void setStateFlags(std::int32_t flags);
    void setInDPC(bool inDPC);
    void setInSuddenDeath(bool inSuddenDeath);

    tamsic::util::Signal<Player&, std::int32_t> healthChanged;                 // delta
    tamsic::util::Signal<Player&, std::int32_t> shieldChanged;                 // delta
    tamsic::util::Signal<Player&, ResourceKind, std::int32_t> resourceChanged; // kind, delta
    tamsic::util::Signal<Player&, bool> readyChanged;
    tamsic::util::Signal<Player&, bool, std::uint8_t> boardLockChanged; // raised on every set, changed or not
    tamsic::util::Signal<Player&> died;
    tamsic::util::Signal<Player&, std::int32_t> stateChanged; // new flags
    tamsic::util::Signal<Player&> cityChanged;

private:
    void setStateFlag(std::int32_t flag, bool set);

    bool m_isHost;
    std::wstring m_name;
    std::uint8_t m_id;
    std::int32_t m_globeSlot;
    std::int32_t m_city = -1;
    bool m_ready = false;
    std::int32_t m_health = PLAYER_MAX_HEALTH;
    std::int32_t m_shield = 0;
    std::int32_t m_maxShield = PLAYER_DEFAULT_MAX_SHIELD;
    std::int32_t m_immortal = 0;
    std::array<std::int32_t, RESOURCE_KIND_COUNT> m_resources{};
    bool m_boardLocked = true;
    std::uint8_t m_lockAxis = 1;
    std::int32_t m_stateFlags = 0;
    bool m_isBot;
};

} // namespace qv
