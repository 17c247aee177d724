/*
 * Stores what an ability is built with and gives the sender and target ids out through a byte the
 * caller supplies, which must live as long as the returned pointer is used.
 */
#include "game/abilities/ResourceAbility.h"

namespace qv {

ResourceAbility::ResourceAbility(std::int32_t instanceId, std::int32_t type, std::int32_t resourceKind,
                                 std::uint8_t senderId, std::uint8_t targetId)
    : m_instanceId(instanceId), m_type(type), m_resourceKind(resourceKind), m_senderId(senderId), m_targetId(targetId)
{
}

std::uint8_t* ResourceAbility::getSenderId(std::uint8_t& out) const
{
    out = m_senderId;
    return &out;
}

std::uint8_t* ResourceAbility::getTargetId(std::uint8_t& out) const
{
    out = m_targetId;
    return &out;
}

} // namespace qv
