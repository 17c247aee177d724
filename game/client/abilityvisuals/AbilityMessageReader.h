#pragma once

#include "game/shared/AbilityTypes.h"
#include "game/shared/MissileState.h"
#include "game/shared/ResourceKind.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

// Reads the fields of an ability message from the host, starting after the common head (type, kind
// and instance id). Every read checks that the message still holds the field; the first that does
// not, or a float that is not finite, fails it and every read after it.
class AbilityMessageReader {
public:
    // Reads the head and stays after it.
    explicit AbilityMessageReader(const tamsic::network::NetworkMessage& message);

    // The type's number as it came, -1 for a message cut short.
    std::int32_t getTypeNumber() const { return m_typeNumber; }
    // None for a message cut short or a number that names no type.
    std::optional<ResourceAbilityType> getType() const { return m_type; }
    // None for a message cut short or a number that names no kind.
    std::optional<ResourceKind> getKind() const { return m_kind; }
    std::int32_t getInstanceId() const { return m_instanceId; }

    bool readUInt8(std::uint8_t& value);
    bool readUInt16(std::uint16_t& value);
    bool readInt32(std::int32_t& value);
    bool readFloat(float& value);
    bool readBool(bool& value);
    bool readState(MissileStateBlock& state);
    bool readImpact(MissileImpactRecord& impact);

    bool isValid() const { return m_valid; }
    // Back to just after the head, for the next reader of the same message.
    void rewind();

private:
    bool advanced(std::size_t before);

    const tamsic::network::NetworkMessage& m_message;
    std::int32_t m_typeNumber = -1;
    std::optional<ResourceAbilityType> m_type;
    std::optional<ResourceKind> m_kind;
    std::int32_t m_instanceId = -1;
    bool m_valid = true;
};

// One missile update: what happened to which missile, with the fields its kind and type carry.
struct MissileUpdate {
    static constexpr std::uint16_t NO_CHASED_MISSILE = 0xFFFF;

    ResourceAbilityType type = ResourceAbilityType::Missile; // the ability's type and instance, from the head
    std::int32_t instanceId = 0;
    MissileUpdateKind kind = MissileUpdateKind::Launched;
    std::uint8_t senderId = 0;
    std::uint8_t targetId = 0;
    std::uint16_t missileId = 0;
    MissileStateBlock state;
    MissileImpactRecord impact;
    bool swallowed = false;
    std::uint16_t chasedMissileId = NO_CHASED_MISSILE; // interceptors' launch
    bool breakup = false;                              // triple missiles' change
};

// Reads the update of a missile ability (missile, triple, monster or interceptor) after the head.
// False, with an Error line, for a cut message, an unknown update kind or a state no flight can
// have: a travel time or curve exponent not above 0, or a curve scale outside 0..1.
bool readMissileUpdate(AbilityMessageReader& reader, MissileUpdate& update);

} // namespace qv
