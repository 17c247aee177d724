/*
 * Decodes an ability message in two steps: the constructor takes the common head, and the
 * ability's own fields are read later from the same message, which therefore has to outlive the
 * reader. readMissileUpdate joins both steps for missiles and logs each refusal.
 */
#include "game/client/abilityvisuals/AbilityMessageReader.h"

#include "engine/core/Log.h"
#include "engine/network/NetworkMessage.h"

namespace qv {

AbilityMessageReader::AbilityMessageReader(const tamsic::network::NetworkMessage& message) : m_message(message)
{
    ResourceAbilityHead head;
    const RecordReader reader = readMessageHead(message, head);
    m_reason = reader.getReason();
    // The members keep their defaults here, so a later readMissileUpdate refuses the message for
    // want of a type.
    if (!reader.isValid())
        return;
    m_typeNumber = head.type;
    m_type = toResourceAbilityType(head.type);
    m_kind = toResourceKind(head.kind);
    m_instanceId = head.instance;
}

namespace {

bool refuse(const AbilityMessageReader& reader, const std::string& reason)
{
    tamsic::util::log(tamsic::util::LogLevel::Error, L"Missile update of ability ", reader.getInstanceId(), L" dropped: ",
                      reason);
    return false;
}

} // namespace

bool readMissileUpdate(AbilityMessageReader& reader, MissileUpdate& update)
{
    if (!reader.getType())
        return refuse(reader, "unknown ability type");
    // Both are written before the read, so a refused message can still leave them changed.
    update.type = *reader.getType();
    update.instanceId = reader.getInstanceId();
    if (!reader.read(update))
        return refuse(reader, reader.getReason());
    return true;
}

} // namespace qv
