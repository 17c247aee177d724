#pragma once

#include "game/shared/PlayerRecords.h"

#include <cstdint>
#include <functional>

namespace qv {

class BaseGameModeStats;
class Player;
class PlayerProfile;
struct RoundProfileStatsPayload;

// Records the local player's rounds into his profile: play time from the countdown's end, rounds played
// and won, the city played, and the records the host sends after a round (merged as maxima, the records
// before the merge kept for the results). Every change is saved at once.
class ProfileRecorder {
public:
    using Clock = std::function<std::uint32_t()>;

    // Without a profile nothing is recorded; the profile must outlive the recorder.
    explicit ProfileRecorder(PlayerProfile* profile);

    // Milliseconds of the clock the play time is measured on; the monotonic clock unless set.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void onRoundStarted();
    void onRoundEnded(const Player* local, const BaseGameModeStats* stats);
    void onRoundStats(const RoundProfileStatsPayload& stats);
    // The play time of a round left unfinished is kept.
    void finish();
    const PlayerRecords& getRecordsBeforeRound() const { return m_recordsBefore; }

private:
    void addPlayTime();
    void save() const;

    PlayerProfile* m_profile;
    Clock m_clock;
    std::int64_t m_roundStartTime = -1;
    PlayerRecords m_recordsBefore;
};

} // namespace qv
