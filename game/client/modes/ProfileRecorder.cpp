/*
 * Times a round and books its outcome into the profile. The start time doubles as the state: it is
 * negative while no round is being timed, and booking the play time clears it, so a round's end
 * followed by finish() counts the round once. The records sent by the host take a separate path
 * that does not depend on the timing.
 */
#include "game/client/modes/ProfileRecorder.h"

#include "engine/core/Log.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/PlayerProfileFiles.h"
#include "game/shared/BaseGameModeStats.h"
#include "game/shared/Player.h"
#include "game/shared/RoundProfileStatsPayload.h"
#include "platform/os/Clock.h"

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

constexpr std::int32_t PROFILE_RECORD_COUNT = PlayerRecords::RECORD_COUNT;

} // namespace

ProfileRecorder::ProfileRecorder(PlayerProfile* profile) : m_profile(profile), m_clock(platform::os::clockMilliseconds)
{
}

void ProfileRecorder::onRoundStarted()
{
    // The 32-bit reading is kept in a signed 64-bit field, so no clock value can be mistaken for
    // the -1 that means no round.
    if (m_profile)
        m_roundStartTime = m_clock();
}

void ProfileRecorder::onRoundEnded(const Player* local, const BaseGameModeStats* stats)
{
    if (m_profile == nullptr || m_roundStartTime < 0 || local == nullptr || stats == nullptr)
        return;
    PlayerRecord record;
    // Leaving here keeps the start time, so finish() can still book the play time of a round that
    // has no record for this player.
    if (!stats->getPlayerRecord(local->getId(), record))
        return;
    addPlayTime();
    m_profile->addRoundsPlayed(1);
    if (record.place == 1)
        m_profile->addRoundsWon(1);
    m_profile->addCityPlayed(local->getCity(), 1);
    save();
}

void ProfileRecorder::onRoundStats(const RoundProfileStatsPayload& stats)
{
    if (m_profile == nullptr)
        return;
    const PlayerRecords round = stats.toRecords();
    // Must come before the merge, which changes the profile's records in place; a later copy would
    // show no record as beaten.
    m_recordsBefore = m_profile->getRecords();
    m_profile->getRecords().merge(round);
    save();
    if (!tamsic::util::isLogged(LogLevel::Trace))
        return;
    log(LogLevel::Trace, "== Global record stats ==");
    for (std::int32_t i = 0; i < PROFILE_RECORD_COUNT; ++i)
        log(LogLevel::Trace, PlayerRecords::getRecordName(i), L": ", m_profile->getRecords().getRecord(i));
    log(LogLevel::Trace, "== Round record stats ==");
    for (std::int32_t i = 0; i < PROFILE_RECORD_COUNT; ++i)
        log(LogLevel::Trace, PlayerRecords::getRecordName(i), L": ", round.getRecord(i));
}

void ProfileRecorder::finish()
{
    if (m_profile == nullptr || m_roundStartTime < 0)
        return;
    addPlayTime();
    save();
}

void ProfileRecorder::addPlayTime()
{
    const std::uint32_t now = m_clock();
    // Unsigned subtraction survives one wrap of the clock: a start at 4294967000 and a reading of
    // 704 give 1000 ms, booked as 1 second. Fractions of a second are dropped.
    const std::uint32_t elapsed = now - static_cast<std::uint32_t>(m_roundStartTime);
    m_profile->addPlayTime(static_cast<std::int32_t>(elapsed / 1000u));
    m_roundStartTime = -1;
}

void ProfileRecorder::save() const
{
    // A failed save names its file where it fails, and a game without a per-user folder keeps its
    // profile for the run only: there is nothing more to do here.
    if (m_profile)
        static_cast<void>(savePlayerProfile(*m_profile));
}

} // namespace qv
