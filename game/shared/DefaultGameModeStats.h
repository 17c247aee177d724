#pragma once

#include "game/shared/BaseGameModeStats.h"
#include "game/shared/DPCScoreRecord.h"

#include <cstdint>
#include <vector>

namespace qv {

template <RoundStatsForm FORM>
struct ChallengeStartedPayload;

// The statistics of the default rules: also give and take one player's part alone, in the message
// that invites him to the dead-puzzler challenge.
class DefaultGameModeStats : public BaseGameModeStats {
public:
    using BaseGameModeStats::BaseGameModeStats;

    // The host's invitation of that player: the round count, the rounds and his part of the
    // statistics in this mode's form (made when he has none), then every player's challenge score.
    virtual tamsic::network::NetworkMessage challengeStartedMessage(
        std::uint8_t id, std::vector<DPCScoreRecord> scores);
    // A client's: takes the header and the player's part, and gives the scores, when the message reads
    // whole and valid in this mode's form; otherwise nothing changes and the reader says why.
    [[nodiscard]] virtual RecordReader readChallengeStarted(
        const tamsic::network::NetworkMessage& message, std::vector<DPCScoreRecord>& scores);

    bool hasPlayerRecord(std::uint8_t id) const { return records().count(id) != 0; }

protected:
    // The invitation of that player in that form, without the scores: the header and his part (a
    // deathmatch's figures left to its statistics).
    template <RoundStatsForm FORM>
    ChallengeStartedPayload<FORM> challengeStarted(std::uint8_t id);
    // Reads the invitation in that form into the payload; when it reads whole and valid, takes the
    // header and the player's record and score pair, and gives the scores.
    template <RoundStatsForm FORM>
    RecordReader readChallengeStarted(const tamsic::network::NetworkMessage& message,
        ChallengeStartedPayload<FORM>& payload, std::vector<DPCScoreRecord>& scores);
};

} // namespace qv
