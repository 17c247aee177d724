#pragma once

#include <cstdint>

namespace qv {

// The common part of every resource ability that the match rules read: who used it on whom, with
// which resource and of which type. The abilities themselves extend it.
class ResourceAbility {
public:
    virtual ~ResourceAbility() = default;

    ResourceAbility(const ResourceAbility&) = delete;
    ResourceAbility& operator=(const ResourceAbility&) = delete;

    // Unique among the abilities running at the same time.
    std::int32_t m_instanceId;

    // Both write the id into the caller's byte and hand back its address, so callers can use the
    // result in place.
    std::uint8_t* getSenderId(std::uint8_t& out) const;
    std::uint8_t* getTargetId(std::uint8_t& out) const;
    std::int32_t getResourceKind() const { return m_resourceKind; }
    std::int32_t getType() const { return m_type; }

protected:
    ResourceAbility(std::int32_t instanceId, std::int32_t type, std::int32_t resourceKind, std::uint8_t senderId,
                    std::uint8_t targetId);

private:
    std::int32_t m_type;
    std::int32_t m_resourceKind;
    std::uint8_t m_senderId;
    std::uint8_t m_targetId;
};

} // namespace qv
