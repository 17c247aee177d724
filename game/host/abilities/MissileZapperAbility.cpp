#include "game/host/abilities/MissileZapperAbility.h"

#include "engine/network/NetworkMessage.h"
#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"

namespace qv {

MissileZapperAbility::MissileZapperAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId,
    std::uint8_t senderId, std::uint8_t targetId, std::int32_t cost)
    : ResourceAbility(
          system, ResourceAbilityType::MissileZapper, instanceId, senderId, targetId, 0.0f, ResourceKind::Defense, cost, 2)
{
}

bool MissileZapperAbility::start(AbilityList& abilities)
{
    ServerPlayer* const sender = getSenderPlayer();
    if (!isAlive(sender) || getTargetPlayer() == nullptr || !debitResource(*sender))
        return false;
    for (const auto& ability : abilities) {
        if (!isAttackMissileType(ability->getType()) || ability->getTarget() != getSender())
            continue;
        static_cast<BaseMissileAbility&>(*ability).zap();
        ++m_zappedCount;
    }
    if (m_zappedCount > 0)
        sender->incrementDefenseStreak();
    tamsic::network::NetworkMessage message = makeMessage(msg::Game_PlayerResourceAbilityStarted);
    message.writeInt8(getSender());
    message.writeInt8(getTarget());
    message.writeFloat(0.0f);
    broadcast(message);
    return true;
}

bool MissileZapperAbility::update(float, AbilityList&)
{
    return false;
}

void MissileZapperAbility::stop(AbilityList&)
{
    markFinished();
    tamsic::network::NetworkMessage message = makeMessage(msg::Game_PlayerResourceAbilityEnded);
    message.writeInt8(getTarget());
    broadcast(message);
}

void MissileZapperAbility::fillReport(AbilityReport& report) const
{
    report.count = m_zappedCount;
}

} // namespace qv
