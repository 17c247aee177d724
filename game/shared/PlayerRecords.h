#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qv {

// A player's 20 round or personal records. Each keeps the largest value it was given. A disabled
// set reads as zeros and ignores changes; the host's sets are never disabled.
class PlayerRecords {
public:
    static constexpr std::int32_t RECORD_COUNT = 20;

    // Stores the value when it beats the stored one; an index outside 0..19 changes nothing.
    void setRecord(std::int32_t index, float value);
    // 0 while disabled or for an index outside 0..19.
    float getRecord(std::int32_t index) const;
    // Takes every record the other set beats this one with; a disabled other set reads as zeros.
    void merge(const PlayerRecords& other);
    void reset();

    void setDisabled(bool disabled) { m_disabled = disabled; }
    bool isDisabled() const { return m_disabled; }

    // The display name of a record, "Invalid record!" for any other index.
    static std::wstring getRecordName(std::int32_t index);

private:
    static bool isValidIndex(std::int32_t index) { return index >= 0 && index < RECORD_COUNT; }

    bool m_disabled = false;
    std::array<float, RECORD_COUNT> m_values{};
};

} // namespace qv
