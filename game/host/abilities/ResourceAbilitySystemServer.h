#pragma once

#include "engine/core/Signal.h"
#include "game/host/abilities/AbilitySettings.h"
#include "game/host/abilities/ResourceAbility.h"
#include "game/host/match/GameSystemServer.h"
#include "game/shared/MissileSystemUpdatePayload.h"

#include <cstdint>
#include <memory>

namespace tamsic::util {
class ConfigFile;
}

namespace qv {

class ServerPlayer;
struct PlayerResourceAbilityRequestPayload;

// The host's authority over resource abilities: takes the clients' ability requests and the bots'
// calls, turns each into an ability of the kind and level the amount reaches, ticks the running
// ones, tells late joiners about them, and sends the missiles' progress every step.
// Whether a list of abilities keeps those a player aimed at himself.
enum class SelfCast : std::uint8_t { Include, Exclude };

class ResourceAbilitySystemServer : public GameSystemServer {
public:
    using AbilityList = ResourceAbility::AbilityList;

    // Reads the ability rules and takes "Game_PlayerResourceAbilityRequest" from the server's session.
    // The damage multiplier scales every missile's damage; the modifier flag is kept for the modes.
    ResourceAbilitySystemServer(
        GameServer& server, const tamsic::util::ConfigFile& rules, float damageMultiplier, bool modifierFlag);
    ~ResourceAbilitySystemServer() override;

    void update(float dt) override;
    void stop() override;

    void onResourceAbilityRequest(ServerPlayer& sender, const PlayerResourceAbilityRequestPayload& request);
    bool canUseAbility(std::uint8_t senderId, std::uint8_t targetId) const;
    // The bots' way in: the same checks as a client's request.
    void requestAbility(std::uint8_t senderId, std::uint8_t targetId, ResourceKind resourceKind);
    void useAbility(std::uint8_t senderId, std::uint8_t targetId, ResourceKind resourceKind);

    // Ends every running ability once and empties the list.
    void stopAllAbilities();
    void reset() { stopAllAbilities(); }
    void sendActiveAbilitiesTo(ServerPlayer& player);

    bool isAbilityActiveOn(std::uint8_t targetId, ResourceAbilityType type) const;
    void getAbilitiesTargeting(std::uint8_t playerId, AbilityList& out, SelfCast selfCast) const;
    void getAbilitiesFrom(std::uint8_t playerId, AbilityList& out, SelfCast selfCast) const;
    void getActiveAbilities(AbilityList& out) const;

    const AbilitySettings& getSettings() const { return m_settings; }
    float getDamageMultiplier() const { return m_damageMultiplier; }
    bool getModifierFlag() const { return m_modifierFlag; }
    GameServer& getGameServer() const { return getServer(); }

    // (ability, type)
    tamsic::util::Signal<std::shared_ptr<ResourceAbility>, ResourceAbilityType> abilityStarted;
    tamsic::util::Signal<std::shared_ptr<ResourceAbility>, ResourceAbilityType> abilityEnded;

private:
    // Whether the sender may aim an ability at the target: a player who may use abilities at a
    // targetable one, or a late joiner at himself.
    static bool mayUse(const ServerPlayer& sender, const ServerPlayer& target);
    // Starts the ability of the kind at the level the sender's amount reaches; the players are found
    // once by the caller and held through the ability's start and the sender's report.
    void use(ServerPlayer& sender, const ServerPlayer& target, ResourceKind kind);
    std::shared_ptr<ResourceAbility> createAbility(
        const ServerPlayer& sender, const ServerPlayer& target, ResourceKind resourceKind, std::int32_t level);
    void endAbility(const std::shared_ptr<ResourceAbility>& ability);
    void sendMissileProgress();

    AbilitySettings m_settings;
    float m_damageMultiplier;
    bool m_modifierFlag;
    AbilityList m_abilities;
    // Every missile's progress, filled anew each step into the list it had, so that a step allocates
    // none for it.
    MissileSystemUpdatePayload m_progressUpdate;
    // The session keeps the request handler for its whole life; the handler reaches this system only
    // while this token lives.
    std::shared_ptr<ResourceAbilitySystemServer*> m_handlerToken;
};

} // namespace qv
