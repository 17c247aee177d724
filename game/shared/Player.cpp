/*
 * Holds a player's values and announces changes through signals. The setters store the new value
 * before they emit, so a handler that reads the player back sees the new state. Health, shield and
 * resource signals carry the change left after clamping, not the one asked for. Death is decided
 * inside setHealth, which also takes flags away through setStateFlags.
 */
#include "game/shared/Player.h"

#include <algorithm>
#include <utility>

namespace qv {

Player::Player(std::wstring name, std::uint8_t id, std::int32_t globeSlot, Seat seat, Kind kind)
    : m_isHost(seat == Seat::Host),
      m_name(std::move(name)),
      m_id(id),
      m_globeSlot(globeSlot),
      m_isBot(kind == Kind::Bot)
{
    // Nobody is connected yet; this only brings lock and flags to their reset values.
    Player::resetState();
}

void Player::resetState()
{
    setBoardLock(true, 1);
    setStateFlags(0);
}

void Player::setHealth(std::int32_t value)
{
    // Comes before the clamp: with the immortal word at 1, a player at 100 set to -50 ends at 1,
    // and healthChanged carries -99.
    if (m_immortal == 1 && value < 1)
        value = 1;
    value = std::clamp(value, 0, PLAYER_MAX_HEALTH);

    const std::int32_t delta = value - m_health;
    if (delta != 0) {
        m_health = value;
        healthChanged.emit(*this, delta);
    }
    // The delta test keeps death to the drop itself: setting 0 on a player already at 0 gives
    // delta 0 and emits nothing. Handlers of died still see the old flags, which are cleared only
    // afterwards.
    if (m_health <= 0 && delta < 0) {
        died.emit(*this);
        setStateFlags(m_stateFlags & ~(PLAYER_STATE_MAY_USE_ABILITIES | PLAYER_STATE_TARGETABLE));
    }
}

void Player::setShield(std::int32_t value)
{
    // Ceiling first, floor second, so a negative max shield still gives 0.
    std::int32_t shield = value < m_maxShield ? value : m_maxShield;
    if (shield <= 0)
        shield = 0;
    const std::int32_t delta = shield - m_shield;
    if (delta == 0)
        return;
    m_shield = shield;
    shieldChanged.emit(*this, delta);
}

void Player::setResource(ResourceKind kind, std::int32_t amount)
{
    std::int32_t& field = m_resources[toIndex(kind)];
    std::int32_t clamped = amount < PLAYER_MAX_RESOURCE ? amount : PLAYER_MAX_RESOURCE;
    if (clamped <= 0)
        clamped = 0;
    const std::int32_t delta = clamped - field;
    if (delta == 0)
        return;
    field = clamped;
    resourceChanged.emit(*this, kind, delta);
}

void Player::setReady(bool ready)
{
    if (ready == m_ready)
        return;
    m_ready = ready;
    readyChanged.emit(*this, ready);
}

void Player::setCity(std::int32_t city)
{
    if (city == m_city)
        return;
    m_city = city;
    cityChanged.emit(*this);
}

void Player::setBoardLock(bool locked, std::uint8_t axis)
{
    m_boardLocked = locked;
    m_lockAxis = axis;
    boardLockChanged.emit(*this, locked, axis);
}

void Player::setStateFlags(std::int32_t flags)
{
    if (flags == m_stateFlags)
        return;
    m_stateFlags = flags;
    stateChanged.emit(*this, flags);
}

void Player::setStateFlag(std::int32_t flag, bool set)
{
    setStateFlags(set ? (m_stateFlags | flag) : (m_stateFlags & ~flag));
}

void Player::setInDPC(bool inDPC)
{
    setStateFlag(PLAYER_STATE_IN_DPC, inDPC);
}

void Player::setInSuddenDeath(bool inSuddenDeath)
{
    setStateFlag(PLAYER_STATE_SUDDEN_DEATH, inSuddenDeath);
}

} // namespace qv
