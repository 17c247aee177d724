#include "game/shared/RecordStream.h"

#include "engine/network/NetworkMessage.h"

namespace qv {

using tamsic::network::NetworkMessage;

RecordStream RecordStream::writing(NetworkMessage& message)
{
    return RecordStream(&message, nullptr);
}

RecordStream RecordStream::reading(const NetworkMessage& message)
{
    return RecordStream(nullptr, &message);
}

std::size_t RecordStream::bitsLeft() const
{
    if (m_in == nullptr)
        return 0;
    const std::size_t total = m_in->getDataSize() * 8;
    const std::size_t position = m_in->getReadPosition();
    return position < total ? total - position : 0;
}

void RecordStream::field(std::uint8_t& value)
{
    if (m_in != nullptr)
        value = static_cast<std::uint8_t>(m_in->readInt8());
    else
        m_out->writeInt8(value);
}

void RecordStream::field(std::int32_t& value)
{
    if (m_in != nullptr)
        value = m_in->readInt32();
    else
        m_out->writeInt32(value);
}

void RecordStream::field(float& value)
{
    if (m_in != nullptr)
        value = m_in->readFloat();
    else
        m_out->writeFloat(value);
}

void RecordStream::field(bool& value)
{
    if (m_in != nullptr)
        value = m_in->readBool();
    else
        m_out->writeBool(value);
}

void RecordStream::field(std::wstring& value)
{
    if (m_in != nullptr)
        value = m_in->readWString();
    else
        m_out->writeWString(value);
}

} // namespace qv
