#pragma once

#include "game/shared/PlayerRecords.h"

#include <array>
#include <cstdint>
#include <string>

namespace qv {

class ProfileStream;

// The local identity of one player on this computer: his name, language, the name of the games he
// hosts, his play statistics and personal records, and the file they are kept in.
class PlayerProfile {
public:
    static constexpr std::int32_t CITY_COUNT = 8;

    PlayerProfile();
    PlayerProfile(std::wstring name, std::int32_t language);

    const std::wstring& getName() const { return m_name; }
    void setName(std::wstring name) { m_name = std::move(name); }
    std::int32_t getLanguage() const { return m_language; }
    void setLanguage(std::int32_t language) { m_language = language; }
    // The name the player chose for the games he hosts; empty while he has chosen none, and the front
    // end names them by the default of his language.
    const std::wstring& getGameName() const { return m_gameName; }
    void setGameName(std::wstring gameName) { m_gameName = std::move(gameName); }

    // The file inside the per-user folder, without folder part; empty until first saved.
    const std::wstring& getFileName() const { return m_fileName; }
    void setFileName(std::wstring fileName) { m_fileName = std::move(fileName); }

    PlayerRecords& getRecords() { return m_records; }
    const PlayerRecords& getRecords() const { return m_records; }

    // Statistics; each does nothing while recording is off.
    void addPlayTime(std::int32_t seconds);
    void addRoundsPlayed(std::int32_t rounds);
    void addRoundsWon(std::int32_t rounds);
    // City ids come from the host: one outside 0..7 changes nothing.
    void addCityPlayed(std::int32_t city, std::int32_t rounds);

    // The tutorial turns recording off for its rounds and back on when it ends.
    void disableStatsRecording() { m_statisticsEnabled = false; }
    void enableStatsRecording() { m_statisticsEnabled = true; }
    bool isStatsRecordingEnabled() const { return m_statisticsEnabled; }

    std::int32_t getPlayTime() const { return m_playTime; }
    std::int32_t getRoundsPlayed() const { return m_roundsPlayed; }
    std::int32_t getRoundsWon() const { return m_roundsWon; }
    // 0 for a city id outside 0..7.
    std::int32_t getCityPlayCount(std::int32_t city) const;

    // Keeps the greatest pair, compared by major first, then minor.
    void updateBestPair(std::int32_t major, std::int32_t minor);
    std::int32_t getBestMajor() const { return m_bestMajor; }
    std::int32_t getBestMinor() const { return m_bestMinor; }

    // Back to no hosted-game name of his own.
    void resetGameName() { m_gameName.clear(); }

    // The fields of the profile's file after its header, in their order: the one list both the writer
    // and the reader go through. Writing leaves the profile as it was. Reading is meant for a fresh
    // profile: the best pair and the records go in through updateBestPair() and setRecord(), which keep
    // the greatest, so a file cannot put them below the zeros every profile starts from.
    void serialize(ProfileStream& stream);

private:
    static bool isValidCity(std::int32_t city) { return city >= 0 && city < CITY_COUNT; }

    std::wstring m_name;
    std::wstring m_fileName;
    std::wstring m_gameName;
    std::int32_t m_language = 0;
    PlayerRecords m_records;
    std::int32_t m_playTime = 0;
    std::int32_t m_roundsPlayed = 0;
    std::int32_t m_roundsWon = 0;
    std::int32_t m_bestMajor = 0;
    std::int32_t m_bestMinor = 0;
    std::array<std::int32_t, CITY_COUNT> m_cityPlayCounts{};
    bool m_statisticsEnabled = true;
};

} // namespace qv
