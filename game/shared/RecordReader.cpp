/*
 * Reads text fields and holds the reader's failure paths. Refusals and short reads both end in
 * fail(), reached only while the record is still valid, so a later failure cannot replace the
 * first reason.
 */
#include "game/shared/RecordReader.h"

#include <utility>

namespace qv {

void RecordReader::field(const char* name, std::wstring& value, std::int32_t maxUnits)
{
    if (!isValid())
        return;
    // The count first, so that a text longer than the record takes is refused before it is read.
    const std::size_t before = m_in.getReadPosition();
    const std::int32_t units = m_in.readInt32();
    // Back to the count, which readWString() takes again together with the units.
    m_in.setReadPosition(before);
    if (units < 0) {
        refuse(std::string(name) + ": a count of " + std::to_string(units) + " is no text's length");
        return;
    }
    if (units > maxUnits) {
        refuse(std::string(name) + " longer than " + std::to_string(maxUnits) + " units");
        return;
    }
    std::wstring taken = m_in.readWString();
    // Even an empty text moves the position past its count, so an unmoved position is taken as a
    // text that ran past the end.
    if (m_in.getReadPosition() == before) {
        cutShort(name);
        return;
    }
    value = std::move(taken);
}

void RecordReader::refuse(std::string reason)
{
    if (isValid())
        fail(Failure::Refused, std::move(reason));
}

void RecordReader::refuseNotFinite(const char* name)
{
    refuse(std::string(name) + " is not a finite number");
}

void RecordReader::refuseCount(const char* name, std::int64_t count)
{
    const char* const wrong = count < 0 ? " is below zero" : " is more than the record takes";
    refuse(std::string(name) + ": a count of " + std::to_string(count) + wrong);
}

void RecordReader::refuseLeftOver(std::size_t bytes)
{
    refuse(std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") + " after the payload");
}

void RecordReader::cutShort(const char* name)
{
    if (isValid())
        fail(Failure::CutShort, std::string("cut short at ") + name);
}

void RecordReader::fail(Failure failure, std::string reason)
{
    m_failure = failure;
    m_reason = std::move(reason);
    // The position counts bits: a 10-byte message goes to bit 80, and bitsLeft() then gives 0.
    m_in.setReadPosition(m_in.getDataSize() * 8);
}

} // namespace qv
