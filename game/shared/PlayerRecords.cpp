/*
 * Keeps the highest value given for each record index. Reading and storing share one guard against
 * a disabled set or a bad index, and merge goes through both, so it follows the same rules.
 */
#include "game/shared/PlayerRecords.h"

namespace qv {

void PlayerRecords::setRecord(std::int32_t index, float value)
{
    if (m_disabled || !isValidIndex(index))
        return;
    float& stored = m_values[static_cast<std::size_t>(index)];
    // Values start at 0, so a negative one is never kept; 5 after 8 leaves 8, and a NaN fails the
    // comparison.
    if (value > stored)
        stored = value;
}

float PlayerRecords::getRecord(std::int32_t index) const
{
    if (m_disabled || !isValidIndex(index))
        return 0.0f;
    return m_values[static_cast<std::size_t>(index)];
}

void PlayerRecords::merge(const PlayerRecords& other)
{
    for (std::int32_t index = 0; index < RECORD_COUNT; ++index)
        setRecord(index, other.getRecord(index));
}

void PlayerRecords::reset()
{
    // A disabled set keeps its values through a reset, and they can be read again once it is
    // enabled.
    if (!m_disabled)
        m_values.fill(0.0f);
}

std::wstring PlayerRecords::getRecordName(std::int32_t index)
{
    // The position is the record's index; a missing entry would be a null pointer, which cannot
    // become a wstring.
    static const wchar_t* const names[RECORD_COUNT] = {
        L"Biggest transform",
        L"Biggest chain transform",
        L"Most board clears",
        L"Most line combos",
        L"Most stars transformed",
        L"Longest defense streak",
        L"Biggest reflect in one use",
        L"Biggest zapp in one use",
        L"Most triple missiles shot down",
        L"Most health regained",
        L"Longest killing streak",
        L"Most kills",
        L"Most damage in one life",
        L"Most damage in one combined attack",
        L"Most perfect hits in a row",
        L"Most successful radar jams",
        L"Most successful wormholes",
        L"Most missile boost saves",
        L"Longest power boost streak",
        L"Most DPC score",
    };
    if (!isValidIndex(index))
        return L"Invalid record!";
    return names[index];
}

} // namespace qv
