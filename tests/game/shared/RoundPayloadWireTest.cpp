/*
 * Checks the payload structs of a round against the bytes they must put on the wire, and against
 * messages they must refuse. For writing, each case pairs a message made from a payload with a
 * function that writes the same fields by hand, and the two byte sequences must be equal. For
 * reading, refusalOf writes fields by hand, reads them into a payload and gives back the reader's
 * reason, which is empty when the payload takes them. The hand-written calls fix the format: a
 * change to a payload's field order or widths shows up as a failing case.
 */
#include "engine/network/NetworkMessage.h"
#include "game/shared/AddBotInGamePayload.h"
#include "game/shared/ChatMessagePayload.h"
#include "game/shared/ChatMessageRequestPayload.h"
#include "game/shared/ContinueTutorialPayload.h"
#include "game/shared/DPChallengeCountdownUpdatePayload.h"
#include "game/shared/DPChallengeMissionCompletedPayload.h"
#include "game/shared/DPChallengeMissionPlayerComboPayload.h"
#include "game/shared/DPChallengeMissionStartedPayload.h"
#include "game/shared/DPChallengeStartedPayload.h"
#include "game/shared/DeathmatchAutorespawnTimerUpdatePayload.h"
#include "game/shared/DeathmatchPlayerKillPayload.h"
#include "game/shared/DeathmatchTimerStartedPayload.h"
#include "game/shared/DefaultGameModeStats.h"
#include "game/shared/GameRoundStartedPayload.h"
#include "game/shared/PauseTutorialPayload.h"
#include "game/shared/Player.h"
#include "game/shared/PlayerIdPayload.h"
#include "game/shared/PostGameStartedPayload.h"
#include "game/shared/PostGameUpdatePayload.h"
#include "game/shared/RecordStream.h"
#include "game/shared/RoundProfileStatsPayload.h"
#include "game/shared/SpectateStateUpdatePayload.h"
#include "game/shared/TutorialStateUpdatePayload.h"
#include "game/shared/TutorialStateUpdateRequestPayload.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The round's payloads put on the wire the bytes their messages carried when each side wrote them
// field by field: a payload struct changes how the code reads, never what travels.

using tamsic::network::NetworkMessage;

namespace {

// One message made in two ways. The hand-written half is a function, so the test can hand it a
// fresh message with the same id.
struct WireCase {
    const char* name;
    NetworkMessage made;
    // The same message as the fields were written by hand.
    std::function<void(NetworkMessage&)> byHand;
};

std::vector<std::uint8_t> bytesOf(const NetworkMessage& message)
{
    // Takes the whole data, the padding bits of the last byte included, so stray bits there would
    // count as a difference too.
    return {message.getData(), message.getData() + message.getDataSize()};
}

std::vector<WireCase> roundCases()
{
    qv::RoundProfileStatsPayload profile;
    // Each slot gets its own value, so two records in the wrong order change the bytes.
    for (std::size_t i = 0; i < profile.records.size(); ++i)
        profile.records[i] = static_cast<float>(i) * 1.5f;
    return {
        {"round started", qv::makeMessage(qv::GameRoundStartedPayload{.seed = -123456, .joiningRunningRound = true}),
            [](NetworkMessage& m) {
                m.writeInt32(-123456);
                m.writeBool(true);
            }},
        {"spectate state",
            qv::makeMessage(qv::SpectateStateUpdatePayload{
                .gameModeType = 3, .modifiers = 5, .time = 7.5f, .limit = 6, .state = -1}),
            [](NetworkMessage& m) {
                // The small numbers travel as single bytes, while the modifiers take 32 bits. The
                // -1 shows that the state is allowed to be negative.
                m.writeInt8(3);
                m.writeInt32(5);
                m.writeFloat(7.5f);
                m.writeInt8(6);
                m.writeInt8(-1);
            }},
        {"chat to the host", qv::makeMessage(qv::ChatMessageRequestPayload{.text = L"hi \u00e9"}),
            [](NetworkMessage& m) { m.writeWString(L"hi \u00e9"); }},
        {"chat relayed", qv::makeMessage(qv::ChatMessagePayload{.sender = 200, .text = L"hello"}),
            [](NetworkMessage& m) {
                // 200 does not fit a signed byte, but its low eight bits are what travels, and
                // they are the same for a sender held as an unsigned number.
                m.writeInt8(200);
                m.writeWString(L"hello");
            }},
        {"bot added", qv::makeMessage(qv::AddBotInGamePayload{.difficulty = 2}),
            [](NetworkMessage& m) { m.writeInt32(2); }},
        {"post game started", qv::makeMessage(qv::PostGameStartedPayload{.remaining = 9.25f}),
            [](NetworkMessage& m) { m.writeFloat(9.25f); }},
        {"post game update", qv::makeMessage(qv::PostGameUpdatePayload{.remaining = 3.0f}),
            [](NetworkMessage& m) { m.writeFloat(3.0f); }},
        {"round records", qv::makeMessage(profile),
            [](NetworkMessage& m) {
                // The count is written out here and not taken from the payload, so a record added
                // to or removed from the payload fails this case.
                for (int i = 0; i < 20; ++i)
                    m.writeFloat(static_cast<float>(i) * 1.5f);
            }},
        {"match timer", qv::makeMessage(qv::DeathmatchTimerStartedPayload{.running = true, .time = 41.5f}),
            [](NetworkMessage& m) {
                m.writeBool(true);
                m.writeFloat(41.5f);
            }},
        {"kills", qv::makeMessage(qv::DeathmatchPlayerKillPayload{.id = 4, .kills = 12}),
            [](NetworkMessage& m) {
                m.writeInt8(4);
                m.writeInt32(12);
            }},
        {"respawned", qv::makeMessage(qv::DeathmatchPlayerRespawnedPayload{.id = 9}),
            [](NetworkMessage& m) { m.writeInt8(9); }},
        {"respawn countdown", qv::makeMessage(qv::DeathmatchAutorespawnTimerUpdatePayload{.seconds = -1}),
            [](NetworkMessage& m) { m.writeInt32(-1); }},
    };
}

// The challenge start as the host sends it to a dead player: his statistics update (round 2 of 3,
// his record and score pair), then every player's challenge score.
NetworkMessage challengeStarted()
{
    const qv::Player dead(L"Ann", 5, 1, qv::Player::Seat::Guest, qv::Player::Kind::Human);
    qv::DefaultGameModeStats stats;
    stats.addPlayer(dead);
    // The 3 is the number of rounds, and each startRound call moves the round on by one, which
    // gives the 2 and 3 at the head of the message.
    stats.startGame(3);
    stats.startRound();
    stats.startRound();
    // The scores include an id above 127 and a negative score, the two values most easily spoiled
    // by a wrong sign.
    return stats.challengeStartedMessage(dead.getId(), {{.id = 5, .score = 40}, {.id = 200, .score = -3}});
}

std::vector<WireCase> tutorialAndChallengeCases()
{
    return {
        {"challenge started", challengeStarted(),
            [](NetworkMessage& m) {
                m.writeInt32(2);
                m.writeInt32(3);
                m.writeInt8(5);
                m.writeWString(L"Ann");
                for (const std::int32_t field : {-1, -1, 0, 0})
                    m.writeInt32(field);
                m.writeBool(true);
                m.writeInt32(-1);
                m.writeInt32(0);
                // The scores are a list: a 32-bit count, then an id byte and a 32-bit score for
                // each player. From here on the fields do not start on whole bytes, because the
                // single bit above shifted them.
                m.writeInt32(2);
                m.writeInt8(5);
                m.writeInt32(40);
                m.writeInt8(200);
                m.writeInt32(-3);
            }},
        {"tutorial step", qv::makeMessage(qv::TutorialStateUpdateRequestPayload{.step = 13}),
            [](NetworkMessage& m) { m.writeInt32(13); }},
        {"tutorial code alone", qv::makeMessage(qv::TutorialStateUpdatePayload{.code = 3}),
            [](NetworkMessage& m) { m.writeInt32(3); }},
        {"tutorial first use", qv::makeMessage(qv::TutorialStateUpdatePayload{.code = 0, .type = 7, .perfectHit = true}),
            [](NetworkMessage& m) {
                // With code 0 the type and the hit flag follow. With code 3, in the case above,
                // the message ends after the code.
                m.writeInt32(0);
                m.writeInt32(7);
                m.writeBool(true);
            }},
        {"tutorial goes on", qv::makeMessage(qv::ContinueTutorialPayload{.botHit = true}),
            [](NetworkMessage& m) { m.writeBool(true); }},
        {"tutorial paused", qv::makeMessage(qv::PauseTutorialPayload{.paused = true}),
            [](NetworkMessage& m) { m.writeBool(true); }},
        {"challenge entered", qv::makeMessage(qv::DPChallengeStartedClientPayload{.id = 5}),
            [](NetworkMessage& m) { m.writeInt8(5); }},
        {"mission started",
            qv::makeMessage(qv::DPChallengeMissionStartedPayload{.missionType = 6, .value = 40, .resource = 2}),
            [](NetworkMessage& m) {
                // The type and the resource take 16 bits each, the value between them 32.
                m.writeInt16(6);
                m.writeInt32(40);
                m.writeInt16(2);
            }},
        {"mission completed", qv::makeMessage(qv::DPChallengeMissionCompletedPayload{.id = 3, .score = 17}),
            [](NetworkMessage& m) {
                m.writeInt8(3);
                m.writeInt32(17);
            }},
        {"mission combo",
            qv::makeMessage(qv::DPChallengeMissionPlayerComboPayload{.combos = 2,
                .lines = 5,
                .chainStep = 1,
                .progress = true,
                .lineProgress = false,
                .chained = true,
                .reset = false,
                .linesShown = true,
                .count = 9}),
            [](NetworkMessage& m) {
                m.writeInt32(2);
                m.writeInt32(5);
                m.writeInt32(1);
                // The flags travel as five single bits in the order of the payload's members. They
                // alternate, so two neighbours swapped would change the bytes. The count after
                // them starts in the middle of a byte.
                for (const bool flag : {true, false, true, false, true})
                    m.writeBool(flag);
                m.writeInt32(9);
            }},
        {"mission countdown", qv::makeMessage(qv::DPChallengeCountdownUpdatePayload{.seconds = 8}),
            [](NetworkMessage& m) { m.writeInt32(8); }},
    };
}

} // namespace

TEST(RoundPayloadWireTest, EachPayloadWritesTheBytesItsFieldsDidByHand)
{
    for (const auto& cases : {roundCases(), tutorialAndChallengeCases()})
        for (const WireCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Takes the id of the made message, so the two differ in nothing but the way their
            // fields were written.
            NetworkMessage byHand(c.made.getId());
            c.byHand(byHand);
            // A plain expectation, so the remaining cases still run after one fails, and the trace
            // names the case.
            EXPECT_EQ(bytesOf(c.made), bytesOf(byHand));
        }
}

namespace {

// Why a payload refuses the message the fields make, or "" when it takes it.
template <typename Payload>
std::string refusalOf(const std::function<void(NetworkMessage&)>& write)
{
    // The payload's own ID goes on the message, so a refusal comes from the fields and not from a
    // wrong message type.
    NetworkMessage message(Payload::ID);
    write(message);
    Payload payload;
    // The reason is returned as a string of its own, since the reader, the message and the payload
    // all end with this call.
    return qv::readMessage(message, payload).getReason();
}

std::function<void(NetworkMessage&)> spectate(std::int32_t mode, float time, std::int32_t state)
{
    // Captures by value, because the function is called after the parameters are gone. The
    // modifiers and the limit are fixed, which leaves mode, time and state as the values that rows
    // vary.
    return [=](NetworkMessage& m) {
        m.writeInt8(mode);
        m.writeInt32(0);
        m.writeFloat(time);
        m.writeInt8(6);
        m.writeInt8(state);
    };
}

} // namespace

TEST(RoundPayloadWireTest, ReadingRefusesWhatNoHostOrClientSends)
{
    using qv::SpectateStateUpdatePayload;
    // The reasons are worked out while the table is built. Several rows stand on either side of a
    // limit: mode 3 passes and 4 does not, state 12 passes and 13 does not, a time of 0 passes and
    // -0.5 does not, and difficulty 2 passes where 3 fails. A reason that begins with "cut short"
    // means that the message ended inside the named field: a single byte, for example, is too
    // little for the 32-bit difficulty.
    const struct {
        const char* name;
        std::string reason;
        std::string expected;
    } cases[] = {
        {"the tutorial's spectate state", refusalOf<SpectateStateUpdatePayload>(spectate(3, 0.0f, 12)), ""},
        {"a mode no mode has", refusalOf<SpectateStateUpdatePayload>(spectate(4, 1.0f, 0)), "game mode 4 out of range"},
        {"a state past the last", refusalOf<SpectateStateUpdatePayload>(spectate(0, 1.0f, 13)), "state 13 out of range"},
        {"a state before playing", refusalOf<SpectateStateUpdatePayload>(spectate(0, 1.0f, -2)), "state -2 out of range"},
        {"a time below zero", refusalOf<SpectateStateUpdatePayload>(spectate(0, -0.5f, 0)), "time below zero"},
        {"a hard bot", refusalOf<qv::AddBotInGamePayload>([](NetworkMessage& m) { m.writeInt32(2); }), ""},
        {"a fourth difficulty", refusalOf<qv::AddBotInGamePayload>([](NetworkMessage& m) { m.writeInt32(3); }),
            "difficulty 3 out of range"},
        {"a bot without a difficulty", refusalOf<qv::AddBotInGamePayload>([](NetworkMessage& m) { m.writeInt8(1); }),
            "cut short at difficulty"},
        {"a round record below zero",
            refusalOf<qv::RoundProfileStatsPayload>([](NetworkMessage& m) {
                // Just slot 11, counted from 0, is negative, so the name in the reason also shows
                // which record stands at that place.
                for (int i = 0; i < 20; ++i)
                    m.writeFloat(i == 11 ? -1.0f : 1.0f);
            }),
            "kills below 0"},
        {"a match timer below zero",
            refusalOf<qv::DeathmatchTimerStartedPayload>([](NetworkMessage& m) {
                // The timer is not running here, and a negative time is refused all the same.
                m.writeBool(false);
                m.writeFloat(-1.0f);
            }),
            "time below zero"},
        {"a mission type past the last",
            refusalOf<qv::DPChallengeMissionStartedPayload>([](NetworkMessage& m) {
                // 256 needs more than eight bits. A type narrowed to a byte before the check would
                // have become 0, and the reason could not name 256.
                m.writeInt16(256);
                m.writeInt32(0);
                m.writeInt16(0);
            }),
            "mission type 256 out of range"},
        {"a first use without its type",
            refusalOf<qv::TutorialStateUpdatePayload>([](NetworkMessage& m) { m.writeInt32(0); }), "cut short at type"},
        {"a challenge start cut inside its statistics",
            refusalOf<qv::DPChallengeStartedPayload>([](NetworkMessage& m) {
                // The statistics begin with two 32-bit numbers and an id. The message stops there,
                // so the name is the first field that finds nothing.
                m.writeInt32(1);
                m.writeInt32(3);
                m.writeInt8(5);
            }),
            "cut short at name"},
        {"more challenge scores than players",
            refusalOf<qv::DPChallengeStartedPayload>([](NetworkMessage& m) {
                // A default statistics part is written first, so that reading gets through it and
                // reaches the scores. The writer works on the same message, and the plain calls
                // below continue where it stopped.
                qv::RecordWriter stats(m);
                static_cast<void>(qv::PlayerStatsUpdateRecord<qv::RoundStatsForm::Default>{}.serialize(stats));
                m.writeInt32(7);
                // All seven entries are really there, so the list is refused for its count and not
                // for missing bytes.
                for (int i = 0; i < 7; ++i) {
                    m.writeInt8(i);
                    m.writeInt32(0);
                }
            }),
            "scores: a count of 7 is more than the record takes"},
        {"a relayed line without its text",
            refusalOf<qv::ChatMessagePayload>([](NetworkMessage& m) { m.writeInt8(1); }), "cut short at text"},
    };
    // The loop goes on after a mismatch, and the row's name tells which case it was.
    for (const auto& c : cases)
        EXPECT_EQ(c.reason, c.expected) << c.name;
}
