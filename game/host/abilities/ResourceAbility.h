#pragma once

#include "game/host/match/AbilityReport.h"
#include "engine/network/NetworkMessage.h"
#include "game/shared/MissileSystemUpdatePayload.h"
#include "game/shared/ResourceAbilityHead.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/shared/ResourceKind.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qv {

class GameServer;
class ResourceAbilitySystemServer;
class ServerPlayer;

// One spending of a resource on the host: the ability object the system creates for a kind and
// level, from its start (the debit and the announcement) through its ticks to its stop. It lives in
// the system's list of active abilities, which every ability may scan.
class ResourceAbility {
public:
    using AbilityList = std::vector<std::shared_ptr<ResourceAbility>>;

    virtual ~ResourceAbility() = default;

    ResourceAbility(const ResourceAbility&) = delete;
    ResourceAbility& operator=(const ResourceAbility&) = delete;

    // Checks and debits the resource and announces the ability; false drops the object at once.
    virtual bool start(AbilityList& abilities) = 0;
    // One server tick; false ends the ability.
    virtual bool update(float seconds, AbilityList& abilities) = 0;
    // Marks it finished and sends whatever end message its type has.
    virtual void stop(AbilityList& abilities) = 0;
    // Brings a player who joined a running game up to date; most types have nothing to send.
    virtual void sendStartedTo(ServerPlayer& player, const AbilityList& abilities);
    // Missile abilities add each missile's flown fraction under its id; others add nothing.
    virtual void addMissileProgress(std::vector<MissileProgressRecord>& out) const;

    // What the user's server player keeps of the ability in his records.
    AbilityReport makeReport() const;

    // Unique per created ability for the whole run.
    std::int32_t m_instanceId;

    // Both write the id into the caller's byte and hand back its address, so callers can use the
    // result in place.
    std::uint8_t* getSenderId(std::uint8_t& out) const;
    std::uint8_t* getTargetId(std::uint8_t& out) const;
    std::uint8_t getSender() const { return m_senderId; }
    std::uint8_t getTarget() const { return m_targetId; }
    ResourceKind getResourceKind() const { return m_resourceKind; }
    ResourceAbilityType getType() const { return m_type; }
    std::int32_t getLevel() const { return m_level; }
    std::int32_t getCost() const { return m_cost; }
    float getDuration() const { return m_duration; }
    float getElapsed() const { return m_elapsed; }
    void setElapsed(float elapsed) { m_elapsed = elapsed; }
    bool isFinished() const { return m_finished; }

protected:
    ResourceAbility(ResourceAbilitySystemServer& system, ResourceAbilityType type, std::int32_t instanceId,
        std::uint8_t senderId, std::uint8_t targetId, float duration, ResourceKind resourceKind, std::int32_t cost,
        std::int32_t level);

    // The type's own part of the report (counts and successes).
    virtual void fillReport(AbilityReport& report) const;

    ResourceAbilitySystemServer& getSystem() const { return *m_system; }
    GameServer& getServer() const;
    ServerPlayer* getSenderPlayer() const;
    ServerPlayer* getTargetPlayer() const;
    static bool isAlive(const ServerPlayer* player);

    // The sender's amount of the kind must reach the level and the cost; then the cost is debited.
    bool debitResource(ServerPlayer& sender) const;

    // A message of this ability: its type, kind and instance id, then the ability's own fields.
    template <typename Fields>
    tamsic::network::NetworkMessage makeMessage(std::uint32_t messageId, Fields&& fields) const
    {
        return makeAbilityMessage(messageId, makeHead(), std::forward<Fields>(fields));
    }
    // A message of this ability with no fields of its own.
    tamsic::network::NetworkMessage makeMessage(std::uint32_t messageId) const;
    void broadcast(const tamsic::network::NetworkMessage& message) const;
    // The Started message of an ability that only runs for its time: sender, target and duration.
    tamsic::network::NetworkMessage makeTimedStarted() const;
    // Tells every client that a second use restarted this running ability.
    void broadcastRestarted() const;
    // Tells every client that this ability on its target is over.
    void broadcastEnded() const;
    // Nothing for a player who is gone.
    void sendToTarget(const tamsic::network::NetworkMessage& message) const;
    void sendTo(const ServerPlayer& player, const tamsic::network::NetworkMessage& message) const;

    void setSender(std::uint8_t id) { m_senderId = id; }
    void setTarget(std::uint8_t id) { m_targetId = id; }
    void setDuration(float duration) { m_duration = duration; }
    void addElapsed(float seconds) { m_elapsed += seconds; }
    void markFinished() { m_finished = true; }

private:
    ResourceAbilityHead makeHead() const;

    ResourceAbilitySystemServer* m_system;
    ResourceAbilityType m_type;
    ResourceKind m_resourceKind;
    std::uint8_t m_senderId;
    std::uint8_t m_targetId;
    float m_duration;
    float m_elapsed = 0.0f;
    std::int32_t m_cost;
    std::int32_t m_level;
    bool m_finished = false;
};

} // namespace qv
