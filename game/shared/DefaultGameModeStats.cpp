/*
 * Builds and reads the message that carries the round header, one player's statistics and the
 * challenge scores. The virtual methods fix the default form and leave the work to templates over
 * the form, which the deathmatch statistics use with their own. The building template leaves the
 * scores empty for its caller to fill in.
 */
#include "game/shared/DefaultGameModeStats.h"

#include "engine/network/NetworkMessage.h"
#include "game/shared/DPChallengeStartedPayload.h"

#include <utility>

namespace qv {

using tamsic::network::NetworkMessage;

NetworkMessage DefaultGameModeStats::challengeStartedMessage(std::uint8_t id, std::vector<DPCScoreRecord> scores)
{
    DPChallengeStartedPayload payload = challengeStarted<RoundStatsForm::Default>(id);
    payload.scores = std::move(scores);
    return makeMessage(payload);
}

RecordReader DefaultGameModeStats::readChallengeStarted(const NetworkMessage& message, std::vector<DPCScoreRecord>& scores)
{
    DPChallengeStartedPayload payload;
    return readChallengeStarted(message, payload, scores);
}

template <RoundStatsForm FORM>
ChallengeStartedPayload<FORM> DefaultGameModeStats::challengeStarted(std::uint8_t id)
{
    ChallengeStartedPayload<FORM> payload;
    payload.stats.roundCount = getRoundCount();
    payload.stats.rounds = getRounds();
    payload.stats.player = playerStats<FORM>(id);
    return payload;
}

template <RoundStatsForm FORM>
RecordReader DefaultGameModeStats::readChallengeStarted(
    const NetworkMessage& message, ChallengeStartedPayload<FORM>& payload, std::vector<DPCScoreRecord>& scores)
{
    RecordReader read = readMessage(message, payload);
    // Header, record and scores are untouched up to here, so a refused message changes none of
    // them.
    if (!read.isValid())
        return read;
    setHeader(payload.stats.roundCount, payload.stats.rounds);
    takePlayer(payload.stats.player);
    scores = payload.scores;
    return read;
}

// The template bodies are in this source file, so the forms other source files call must be
// instantiated here; without these lines the deathmatch calls would not link. A new form needs
// both instantiations.
template DPChallengeStartedPayload DefaultGameModeStats::challengeStarted<RoundStatsForm::Default>(std::uint8_t);
template DeathmatchDPChallengeStartedPayload DefaultGameModeStats::challengeStarted<RoundStatsForm::Deathmatch>(
    std::uint8_t);
template RecordReader DefaultGameModeStats::readChallengeStarted(
    const NetworkMessage&, DPChallengeStartedPayload&, std::vector<DPCScoreRecord>&);
template RecordReader DefaultGameModeStats::readChallengeStarted(
    const NetworkMessage&, DeathmatchDPChallengeStartedPayload&, std::vector<DPCScoreRecord>&);

} // namespace qv
