/*
 * Handles a record's text, padding and failures in three directions, told apart by which pointer
 * is set: m_out writes, m_in reads, and with neither the field is added to m_description. Failures
 * arise only in reading. They end in fail(), which keeps the kind and the reason and moves the
 * message to its end.
 */
#include "game/shared/RecordStream.h"

#include "engine/network/NetworkMessage.h"

#include <utility>

namespace qv {

using tamsic::network::NetworkMessage;

RecordStream RecordStream::describing(std::string& description)
{
    description.clear();
    return RecordStream(nullptr, nullptr, &description);
}

void RecordStream::describe(const char* name, const char* kind)
{
    if (!m_description->empty())
        m_description->push_back(' ');
    m_description->append(name).append(":").append(kind);
    if (m_condition != nullptr)
        m_description->append("?").append(m_condition);
}

void RecordStream::describeList(const char* name, const char* countKind, const char* recordName)
{
    // A count kind "u16" and a record "item" give "u16[item]"; an empty count kind gives "[item]".
    describe(name, (std::string(countKind) + "[" + recordName + "]").c_str());
}

void RecordStream::cutShort()
{
    if (isValid())
        fail(Failure::CutShort, "cut short");
}

bool RecordStream::refuse(std::string reason)
{
    // Without a message to read nothing is refused, and after a first failure its reason stays.
    if (m_in == nullptr || !isValid())
        return isValid();
    fail(Failure::Refused, std::move(reason));
    return false;
}

void RecordStream::fail(Failure failure, std::string reason)
{
    m_failure = failure;
    m_reason = std::move(reason);
    m_in->setReadPosition(m_in->getDataSize() * 8);
}

void RecordStream::refuseNotFinite(const char* name)
{
    refuse(std::string(name) + " is not a finite number");
}

std::string RecordStream::countReason(std::int64_t count)
{
    return "a count of " + std::to_string(count) + " is more than the record takes";
}

void RecordStream::field(const char* name, std::wstring& value, std::int32_t maxUnits)
{
    if (m_out != nullptr) {
        m_out->writeWString(value);
        return;
    }
    if (m_in == nullptr) {
        describe(name, "text");
        return;
    }
    if (!isValid())
        return;
    // The count first, so that a text longer than the record takes is refused before it is read.
    const std::size_t before = m_in->getReadPosition();
    const std::int32_t units = m_in->readInt32();
    m_in->setReadPosition(before);
    // Checked before readWString() runs, so an overlong text is never built.
    if (units > maxUnits) {
        refuse(std::string(name) + " longer than " + std::to_string(maxUnits) + " units");
        return;
    }
    std::wstring taken = m_in->readWString();
    // The position was put back before the count, so one that has not moved since means no text
    // was taken.
    if (m_in->getReadPosition() == before) {
        cutShort();
        return;
    }
    value = std::move(taken);
}

void RecordStream::padding(const char* name, std::size_t bytes)
{
    if (isDescribing()) {
        describe(name, ("pad" + std::to_string(bytes)).c_str());
        return;
    }
    // Writing and reading share this loop; a byte that is read lands in the local and is dropped.
    for (std::size_t i = 0; i < bytes; ++i) {
        std::uint8_t zero = 0;
        field(name, zero);
    }
}

} // namespace qv
