#pragma once

#include "game/shared/AbilityTypes.h"
#include "game/shared/MissileUpdate.h"
#include "game/shared/RecordStream.h"
#include "game/shared/ResourceAbilityHead.h"
#include "game/shared/ResourceKind.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

// An ability message from the host: its common head (type, kind and instance id), read at once, and
// the ability's own fields, read by whoever needs them through the record the host wrote them with.
class AbilityMessageReader {
public:
    explicit AbilityMessageReader(const tamsic::network::NetworkMessage& message);

    // The type's number as it came, -1 for a message cut short.
    std::int32_t getTypeNumber() const { return m_typeNumber; }
    // None for a message cut short or a number that names no type.
    std::optional<ResourceAbilityType> getType() const { return m_type; }
    // None for a message cut short or a number that names no kind.
    std::optional<ResourceKind> getKind() const { return m_kind; }
    std::int32_t getInstanceId() const { return m_instanceId; }

    // Reads the ability's own fields; false for a message that does not hold them whole and valid,
    // with the reason kept for getReason.
    template <typename Fields>
    bool read(Fields& fields)
    {
        const RecordReader reader = readAbilityFields(m_message, fields);
        m_reason = reader.getReason();
        return reader.isValid();
    }
    // Why the last read failed; empty after one that succeeded.
    const std::string& getReason() const { return m_reason; }

private:
    const tamsic::network::NetworkMessage& m_message;
    std::int32_t m_typeNumber = -1;
    std::optional<ResourceAbilityType> m_type;
    std::optional<ResourceKind> m_kind;
    std::int32_t m_instanceId = -1;
    std::string m_reason;
};

// Reads the update of a missile ability (missile, triple, monster or interceptor), with the type and
// the instance from the head. False, with an Error line, for a message the update does not read from.
bool readMissileUpdate(AbilityMessageReader& reader, MissileUpdate& update);

} // namespace qv
