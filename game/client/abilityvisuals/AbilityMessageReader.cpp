#include "game/client/abilityvisuals/AbilityMessageReader.h"

#include "engine/core/Log.h"
#include "engine/network/NetworkMessage.h"
#include "game/shared/AbilityTypes.h"
#include "game/shared/RecordStream.h"
#include "game/shared/ResourceAbilityHead.h"

#include <cmath>

namespace qv {

AbilityMessageReader::AbilityMessageReader(const tamsic::network::NetworkMessage& message) : m_message(message)
{
    ResourceAbilityHead head;
    m_valid = readMessage(message, head).isValid();
    if (m_valid) {
        m_typeNumber = head.type;
        m_type = toResourceAbilityType(head.type);
        m_kind = toResourceKind(head.kind);
        m_instanceId = head.instance;
    }
}

void AbilityMessageReader::rewind()
{
    m_message.setReadPosition(ABILITY_MESSAGE_BOARD_FIELDS_BIT);
    m_valid = m_typeNumber >= 0;
}

bool AbilityMessageReader::advanced(std::size_t before)
{
    if (m_message.getReadPosition() == before)
        m_valid = false;
    return m_valid;
}

bool AbilityMessageReader::readUInt8(std::uint8_t& value)
{
    value = 0;
    if (!m_valid)
        return false;
    const std::size_t before = m_message.getReadPosition();
    const auto read = static_cast<std::uint8_t>(m_message.readInt8());
    if (!advanced(before))
        return false;
    value = read;
    return true;
}

bool AbilityMessageReader::readUInt16(std::uint16_t& value)
{
    value = 0;
    if (!m_valid)
        return false;
    const std::size_t before = m_message.getReadPosition();
    const auto read = static_cast<std::uint16_t>(m_message.readInt16());
    if (!advanced(before))
        return false;
    value = read;
    return true;
}

bool AbilityMessageReader::readInt32(std::int32_t& value)
{
    value = 0;
    if (!m_valid)
        return false;
    const std::size_t before = m_message.getReadPosition();
    const std::int32_t read = m_message.readInt32();
    if (!advanced(before))
        return false;
    value = read;
    return true;
}

bool AbilityMessageReader::readFloat(float& value)
{
    value = 0.0f;
    if (!m_valid)
        return false;
    const std::size_t before = m_message.getReadPosition();
    const float read = m_message.readFloat();
    if (!advanced(before))
        return false;
    if (!std::isfinite(read))
        return m_valid = false;
    value = read;
    return true;
}

bool AbilityMessageReader::readBool(bool& value)
{
    value = false;
    if (!m_valid)
        return false;
    const std::size_t before = m_message.getReadPosition();
    const bool read = m_message.readBool();
    if (!advanced(before))
        return false;
    value = read;
    return true;
}

bool AbilityMessageReader::readState(MissileStateBlock& state)
{
    if (!m_valid || !readMissileBlock(m_message, state))
        return m_valid = false;
    return true;
}

bool AbilityMessageReader::readImpact(MissileImpactRecord& impact)
{
    if (!m_valid || !readImpactRecord(m_message, impact))
        return m_valid = false;
    return true;
}

namespace {

bool refuse(const AbilityMessageReader& reader, const char* reason)
{
    tamsic::util::log(tamsic::util::LogLevel::Error, L"Missile update of ability ", reader.getInstanceId(), L" dropped: ",
                      reason);
    return false;
}

bool isFlightState(const MissileStateBlock& state)
{
    return std::isfinite(state.travelTime) && state.travelTime > 0.0f && std::isfinite(state.curveExponent) &&
           state.curveExponent > 0.0f && std::isfinite(state.curveScale) && state.curveScale >= 0.0f &&
           state.curveScale <= 1.0f && std::isfinite(state.elapsed);
}

} // namespace

bool readMissileUpdate(AbilityMessageReader& reader, MissileUpdate& update)
{
    reader.rewind();
    if (!reader.getType())
        return refuse(reader, "unknown ability type");
    update.type = *reader.getType();
    std::uint8_t kind = 0;
    if (!reader.readUInt8(kind))
        return refuse(reader, "cut short");
    if (kind > static_cast<std::uint8_t>(MissileUpdateKind::Removed))
        return refuse(reader, "unknown update kind");
    update.kind = static_cast<MissileUpdateKind>(kind);
    update.instanceId = reader.getInstanceId();
    reader.readUInt8(update.senderId);
    reader.readUInt8(update.targetId);
    reader.readUInt16(update.missileId);
    reader.readState(update.state);
    if (update.kind == MissileUpdateKind::Removed)
        reader.readImpact(update.impact);
    reader.readBool(update.swallowed);
    if (update.kind == MissileUpdateKind::Launched && update.type == ResourceAbilityType::MissileDefense)
        reader.readUInt16(update.chasedMissileId);
    if (update.kind == MissileUpdateKind::Changed && update.type == ResourceAbilityType::TripleMissile)
        reader.readBool(update.breakup);
    if (!reader.isValid())
        return refuse(reader, "cut short");
    if (!isFlightState(update.state))
        return refuse(reader, "its flight state is out of range");
    return true;
}

} // namespace qv
