/*
 * Gathers a player's play counts and best results and passes the saved fields through a stream in
 * one fixed order. The play counters obey the recording switch, but the best pair does not. The
 * file name and the switch itself are not among the saved fields.
 */
#include "game/profile/PlayerProfile.h"

#include "game/profile/ProfileStream.h"

#include <utility>

namespace qv {

PlayerProfile::PlayerProfile() : PlayerProfile(L"Unnamed player", 0) {}

PlayerProfile::PlayerProfile(std::wstring name, std::int32_t language)
    : m_name(std::move(name)), m_language(language)
{
}

void PlayerProfile::addPlayTime(std::int32_t seconds)
{
    if (m_statisticsEnabled)
        m_playTime += seconds;
}

void PlayerProfile::addRoundsPlayed(std::int32_t rounds)
{
    if (m_statisticsEnabled)
        m_roundsPlayed += rounds;
}

void PlayerProfile::addRoundsWon(std::int32_t rounds)
{
    if (m_statisticsEnabled)
        m_roundsWon += rounds;
}

void PlayerProfile::addCityPlayed(std::int32_t city, std::int32_t rounds)
{
    if (m_statisticsEnabled && isValidCity(city))
        m_cityPlayCounts[static_cast<std::size_t>(city)] += rounds;
}

std::int32_t PlayerProfile::getCityPlayCount(std::int32_t city) const
{
    return isValidCity(city) ? m_cityPlayCounts[static_cast<std::size_t>(city)] : 0;
}

void PlayerProfile::updateBestPair(std::int32_t major, std::int32_t minor)
{
    // With 3/5 stored, 3/7 replaces it and 2/9 does not; an equal pair changes nothing.
    if (major > m_bestMajor || (major == m_bestMajor && minor > m_bestMinor)) {
        m_bestMajor = major;
        m_bestMinor = minor;
    }
}

void PlayerProfile::serialize(ProfileStream& stream)
{
    stream.field(m_name);
    stream.field(m_language);
    stream.field(m_playTime);
    stream.field(m_roundsPlayed);
    stream.field(m_roundsWon);
    // The stream works on copies, so a loaded pair still has to pass the comparison; when writing,
    // the equal pair leaves the members alone.
    std::int32_t major = m_bestMajor;
    std::int32_t minor = m_bestMinor;
    stream.field(major);
    stream.field(minor);
    updateBestPair(major, minor);
    stream.field(m_cityPlayCounts);
    for (std::int32_t index = 0; index < PlayerRecords::RECORD_COUNT; ++index) {
        float record = m_records.getRecord(index);
        stream.field(record);
        m_records.setRecord(index, record);
    }
    // The order of these calls is the file layout; moving one makes existing files read wrongly.
    stream.field(m_gameName);
}

} // namespace qv
