#pragma once

#include "game/host/abilities/AbilitySettings.h"
#include "game/shared/AbilityTypes.h"
#include "game/shared/MissileState.h"
#include "game/shared/MissileUpdate.h"
#include "game/host/abilities/ResourceAbility.h"

#include <cstdint>
#include <map>
#include <utility>

namespace qv {

// An ability that flies missiles: the attack missiles and the missile defence's interceptor. It owns
// the missiles of one use from launch to impact (travel times, speed changes, the reflect window,
// boosts, zaps and defence hits) and the damage at impact; every change reaches the clients as a
// missile update.
class BaseMissileAbility : public ResourceAbility {
public:
    BaseMissileAbility(ResourceAbilitySystemServer& system, ResourceAbilityType type, ResourceKind resourceKind,
        std::int32_t instanceId, std::int32_t level, std::int32_t cost, std::uint8_t senderId, std::uint8_t targetId,
        float travelTime, const MissileParams& params);

    bool update(float seconds, AbilityList& abilities) override;
    void stop(AbilityList& abilities) override;
    void addMissileProgress(std::vector<MissileProgressRecord>& out) const override;

    // (missiles boosted, of those the ones whose strength now equals the hits allowed)
    virtual std::pair<std::int32_t, std::int32_t> boostMissiles(std::int32_t count);
    virtual void boostMissile(std::uint16_t id);
    // -1 unboosts every missile.
    virtual void unboostMissile(std::int32_t id);
    virtual bool reflect();
    virtual void onMissileDefenseHit();
    virtual void zap();
    // The missile a defence may chase, or -1.
    virtual std::int32_t getReflectableMissile() const;
    virtual void onMissileImpact(MissileState& missile, AbilityList& abilities);

    std::uint16_t launchMissile(std::uint8_t reversed, std::uint8_t interceptorWithoutTarget, float curveScale);
    // Seconds until the missile lands; 0 for one not in flight.
    float getRemainingTime(std::uint16_t id) const;
    // The share of its path the missile has flown, 0 to 1, as the clients draw it: its share of the
    // travel time to the curve exponent, so it leaves slowly and speeds up. 0 for one not in flight.
    float getPathFlown(std::uint16_t id) const;
    // Multiplies the travel time (within the minimum and maximum) and keeps the fraction flown.
    void setMissileSpeed(std::uint16_t id, float factor);
    // IfReflectable turns a missile only while it may be reflected and is close enough to its target;
    // Forced turns it wherever it flies. Neither turns a spent missile that is not boosted.
    enum class Reflection : std::uint8_t { IfReflectable, Forced };
    bool reflectMissile(std::uint16_t id, Reflection reflection);
    void killMissile(MissileState& missile, AbilityList& abilities);

    void sendMissileLaunchedTo(const ServerPlayer& player, const MissileState& missile) const;
    void setMissilesPaused(bool paused);
    void resendMissiles();

    float getTimeToImpact() const;
    bool hasBoostedMissile() const;
    bool hasBeenZapped() const;
    bool isPerfectHit() const { return m_perfectHit; }
    std::uint8_t getOriginalTargetId() const { return m_firstTarget; }
    // The city a missile flies to: the first target, or the first sender while it flies reversed.
    std::uint8_t getMissileDestination(const MissileState& missile) const;
    bool isMissileBoosted(std::uint16_t id) const;
    bool isMissileArmed(std::uint16_t id) const;
    bool isMissileReversed(std::uint16_t id) const;
    void weakenMissile(std::uint16_t id);
    std::int32_t getDamageDealt() const { return m_damageDealt; }
    std::int32_t getDamage() const { return m_damage; }
    float getGangFactor() const { return m_gangFactor; }
    bool isSwallowed() const { return m_swallowed; }
    std::size_t getNumMissiles() const { return m_missiles.size(); }
    const std::map<std::uint16_t, MissileState>& getMissiles() const { return m_missiles; }

protected:
    // The steps every attack start shares: live players, the debit, the gang factor and the
    // announcement. False leaves nothing flying.
    bool startAttack(AbilityList& abilities);
    void fillReport(AbilityReport& report) const override;
    // A black hole on the sender with room takes the missiles: they fly back at him and do nothing.
    bool swallowIntoBlackHole(const AbilityList& abilities);

    // The type's own fields of an update (an interceptor's chased missile, a triple's breakup); the
    // update's kind and type decide which of them travel.
    virtual void fillMissileUpdate(MissileUpdate& update) const;

    tamsic::network::NetworkMessage makeMissileUpdate(MissileUpdateKind kind, const MissileState& missile) const;
    // Whether a missile's update goes out only when it differs from the one last sent, or always.
    enum class Resend : std::uint8_t { IfChanged, Always };
    void sendMissileChanged(MissileState& missile, Resend resend);
    void sendMissileRemoved(const MissileState& missile);

    void setDamage(std::int32_t damage) { m_damage = damage; }
    void setPerfectHit(bool perfectHit) { m_perfectHit = perfectHit; }
    float getCurveExponent() const { return m_params.curveExponent; }
    std::int32_t getHitsAllowed() const { return m_params.hitsAllowed; }
    const MissileParams& getParams() const { return m_params; }
    // Speeds every missile up by the perfect-hit modifier when the reflecting player's city sends
    // missiles back as perfect hits.
    void applyReflectorCityRule(std::uint8_t reflectorId);
    void swapSenderAndTarget();
    // A boosted missile loses its boost; another takes a hit and is destroyed at the hits allowed.
    void defenseHit(MissileState& missile);
    void setSwallowed() { m_swallowed = true; }

    std::map<std::uint16_t, MissileState> m_missiles;

private:

    MissileParams m_params;
    std::int32_t m_damage;
    float m_gangFactor = 1.0f;
    bool m_swallowed = false;
    bool m_perfectHit = false;
    std::uint8_t m_firstSender;
    std::uint8_t m_firstTarget;
    std::int32_t m_damageDealt = 0;
};

} // namespace qv
