#pragma once

#include "engine/core/Connection.h"
#include "game/host/match/GameSystemServer.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>

namespace tamsic::util {
class ConfigFile;
}

namespace qv {

class ResourceAbility;
class ResourceAbilitySystemServer;

// Watches the missile attacks between players. Whoever attacks the same victim often enough within the
// contender window becomes the victim's contender; two players who are each other's contenders become
// each other's foes; killing a foe repairs the killer. A contender lapses when his recent attacks fall
// below the threshold, a foe only when neither has an attack on record against the other.
class FoeSystemServer : public GameSystemServer {
public:
    // Reads "ContenderAggressionDuration", "FoeAggressionDuration" and "ContenderMinNumAggressions",
    // and listens to the server's damage and the ability system's started abilities.
    FoeSystemServer(GameServer& server, const tamsic::util::ConfigFile& rules, ResourceAbilitySystemServer& abilities);
    ~FoeSystemServer() override;

    // Forgets every attack on record; the players' own lists are reset with their round.
    void stop() override;
    // Ages the attacks, lets contenders and foes lapse, and makes mutual contenders foes.
    void update(float dt) override;

    // Health or shield points of one repair bonus.
    void setRepairAmount(std::int32_t amount) { m_repairAmount = amount; }
    std::int32_t getRepairAmount() const { return m_repairAmount; }
    // Repairs the player's shield when he has one left, else his health, and tells everybody.
    void giveRepairBonus(std::uint8_t playerId);

    float getAggressionLifetime() const { return m_aggressionLifetime; }

private:
    void onResourceAbilityStarted(const std::shared_ptr<ResourceAbility>& ability);
    void onPlayerDamaged(std::uint8_t attackerId, std::uint8_t targetId, std::int32_t healthDamage);
    // Ages one victim's records; false when the victim's entry is to go.
    bool ageVictim(std::uint8_t victimId, std::map<std::uint8_t, std::deque<float>>& aggressors, float dt);
    void makeMutualContendersFoes();
    bool hasAttacksOnRecord(std::uint8_t victimId, std::uint8_t aggressorId) const;

    ResourceAbilitySystemServer* m_abilities;
    tamsic::util::ConnectionList m_connections;
    std::int32_t m_repairAmount = 0;
    // victim -> aggressor -> the age in seconds of each attack, oldest first
    std::map<std::uint8_t, std::map<std::uint8_t, std::deque<float>>> m_aggressions;
    float m_contenderWindow;
    float m_aggressionLifetime;
    std::int32_t m_contenderThreshold;
};

} // namespace qv
