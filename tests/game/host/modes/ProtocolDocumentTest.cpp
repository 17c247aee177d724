#include "ModesTestSupport.h"

#include "engine/network/NetworkMessageNames.h"
#include "engine/session/SessionMessageIds.h"
#include "game/host/match/DPCMission.h"
#include "game/host/modes/DeathmatchGameModeServer.h"
#include "game/board/BoardScoreSettings.h"
#include "game/shared/AbilityPlayersRecord.h"
#include "game/shared/AbilityTargetRecord.h"
#include "game/shared/AddBotInGamePayload.h"
#include "game/shared/AddPoisonBlockPayload.h"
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
#include "game/shared/GameRoundEndedPayload.h"
#include "game/shared/GameRoundStartedPayload.h"
#include "game/shared/MaxNumPlayersChangedPayload.h"
#include "game/shared/MissileBoostStartedRecord.h"
#include "game/shared/MissileBoostUpdateRecord.h"
#include "game/shared/MissileSystemUpdatePayload.h"
#include "game/shared/MissileUpdate.h"
#include "game/shared/PauseTutorialPayload.h"
#include "game/shared/PlayerBoardActionPayload.h"
#include "game/shared/PlayerBoardAddStarsPayload.h"
#include "game/shared/PlayerChangeCityRequestPayload.h"
#include "game/shared/PlayerChangeReadyRequestPayload.h"
#include "game/shared/PlayerChangedCityPayload.h"
#include "game/shared/PlayerChangedReadyPayload.h"
#include "game/shared/PlayerFoeUpdatePayload.h"
#include "game/shared/PlayerHealthUpdatePayload.h"
#include "game/shared/PlayerIdPayload.h"
#include "game/shared/PlayerJoinAcceptedPayload.h"
#include "game/shared/PlayerJoinedPayload.h"
#include "game/shared/PlayerLeftPayload.h"
#include "game/shared/PlayerLockBoardPayload.h"
#include "game/shared/PlayerResourceAbilityRequestPayload.h"
#include "game/shared/PlayerResourceUpdatePayload.h"
#include "game/shared/PlayerShieldUpdatePayload.h"
#include "game/shared/PlayerStateUpdatePayload.h"
#include "game/shared/PlayerUnlockBoardPayload.h"
#include "game/shared/PostGameStartedPayload.h"
#include "game/shared/PostGameUpdatePayload.h"
#include "game/shared/PuzzleLockEndedRecord.h"
#include "game/shared/PuzzleLockStartedRecord.h"
#include "game/shared/PuzzleLockUpdateRecord.h"
#include "game/shared/RecordStream.h"
#include "game/shared/ReflectorStartedRecord.h"
#include "game/shared/ResourceAbilityHead.h"
#include "game/shared/ResourceKind.h"
#include "game/shared/RoundProfileStatsPayload.h"
#include "game/shared/SpectateStateUpdatePayload.h"
#include "game/shared/StarGeneratorEndedRecord.h"
#include "game/shared/StarGeneratorStartedRecord.h"
#include "game/shared/StarGeneratorUpdateRecord.h"
#include "game/shared/StarRainStartedPayload.h"
#include "game/shared/TimedAbilityStartedRecord.h"
#include "game/shared/TutorialStateUpdatePayload.h"
#include "game/shared/TutorialStateUpdateRequestPayload.h"
#include "support/GameDataFiles.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

// docs/protocol.md against the code: its lists name exactly the code's messages, and a deathmatch
// walked on loopback sends each match message from the side and in the phases its table gives.

using namespace modestest;
using qv::DeathmatchGameModeServer;
using qv::MatchPhase;
using qv::ServerPlayer;
using tamsic::network::MessageName;
using tamsic::network::NetworkMessage;

namespace {

// One row of a table of docs/protocol.md whose first cell is a message name.
struct DocumentRow {
    std::string name;
    // The cells by the table's column names.
    std::map<std::string, std::string> cells;
};

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> cellsOf(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream stream(line.substr(1));
    std::string cell;
    while (std::getline(stream, cell, '|'))
        cells.push_back(trimmed(cell));
    return cells;
}

// Every row of every table whose first cell is a name in backticks.
std::vector<DocumentRow> documentRows()
{
    const std::string text =
        testsupport::readDataFile((std::filesystem::path(QV_SOURCE_DIR) / "docs" / "protocol.md").string());
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);

    std::vector<DocumentRow> rows;
    std::vector<std::string> header;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind('|', 0) != 0) {
            header.clear();
            continue;
        }
        if (header.empty()) {
            header = cellsOf(lines[i]);
            ++i; // the separator line
            continue;
        }
        const std::vector<std::string> cells = cellsOf(lines[i]);
        if (cells.empty() || cells[0].size() < 3 || cells[0].front() != '`' || cells[0].back() != '`')
            continue;
        DocumentRow row{cells[0].substr(1, cells[0].size() - 2), {}};
        for (std::size_t c = 0; c < cells.size() && c < header.size(); ++c)
            row.cells[header[c]] = cells[c];
        rows.push_back(std::move(row));
    }
    return rows;
}

// The match's messages: the rows of the tables with a phase column.
std::vector<DocumentRow> matchRows()
{
    std::vector<DocumentRow> rows = documentRows();
    std::erase_if(rows, [](const DocumentRow& row) { return row.cells.count("Phases") == 0; });
    return rows;
}

std::multiset<std::string> namesOf(std::initializer_list<std::span<const MessageName>> lists)
{
    std::multiset<std::string> names;
    for (const auto list : lists)
        for (const MessageName& entry : list)
            names.insert(std::string(entry.name));
    return names;
}

// Names the page lists twice, lists without the code, or leaves out.
void expectSameNames(const char* what, const std::multiset<std::string>& listed, const std::multiset<std::string>& code)
{
    for (const std::string& name : listed) {
        EXPECT_EQ(listed.count(name), 1u) << "the page lists the " << what << " message " << name << " twice";
        EXPECT_EQ(code.count(name), 1u) << "the page lists " << name << ", no " << what << " message of the code";
    }
    for (const std::string& name : code)
        EXPECT_EQ(listed.count(name), 1u) << "the page does not list the " << what << " message " << name;
}

const std::map<std::string, MatchPhase> PHASES = {{"Lobby", MatchPhase::Lobby},
    {"InGame", MatchPhase::InGame}, {"RoundRecord", MatchPhase::RoundRecord}, {"PostGame", MatchPhase::PostGame}};

std::string phaseName(MatchPhase phase)
{
    for (const auto& [name, value] : PHASES)
        if (value == phase)
            return name;
    return "?";
}

// "any", or phase names separated by commas; an empty cell is none.
std::set<MatchPhase> phasesOf(const DocumentRow& row)
{
    const std::string cell = row.cells.at("Phases");
    if (cell == "any")
        return {MatchPhase::Lobby, MatchPhase::InGame, MatchPhase::RoundRecord, MatchPhase::PostGame};
    std::set<MatchPhase> phases;
    std::stringstream stream(cell);
    for (std::string word; std::getline(stream, word, ',');) {
        const auto found = PHASES.find(trimmed(word));
        EXPECT_NE(found, PHASES.end()) << row.name << ": no phase is called \"" << trimmed(word) << "\"";
        if (found != PHASES.end())
            phases.insert(found->second);
    }
    return phases;
}

bool sentBy(const DocumentRow& row, const std::string& side)
{
    return row.cells.at("From").find(side) != std::string::npos;
}

// The name of a match message's id.
std::string matchMessageName(std::uint32_t id)
{
    for (const auto list : {std::span<const MessageName>(qv::msg::GAME_MESSAGES),
             std::span<const MessageName>(qv::msg::DEATHMATCH_MESSAGES),
             std::span<const MessageName>(qv::msg::TUTORIAL_MESSAGES)})
        for (const MessageName& entry : list)
            if (entry.id == id)
                return std::string(entry.name);
    return "?";
}

// A payload or a record the code declares, by its message's name or the record's, with its fields as the
// describing stream lists them and the records they name.
struct Declared {
    std::string name;
    std::string fields;
    qv::RecordDescriber::NamedRecords records;
};

template <typename Payload>
Declared payload()
{
    Declared declared{matchMessageName(Payload::ID), {}, {}};
    declared.fields = qv::fieldsOf<Payload>(&declared.records);
    return declared;
}

template <typename Record>
Declared record()
{
    Declared declared{Record::NAME, {}, {}};
    declared.fields = qv::fieldsOf<Record>(&declared.records);
    return declared;
}

// Every payload the code declares; a message with one from each side lists both, the client's first.
const std::vector<Declared>& declaredPayloads()
{
    static const std::vector<Declared> payloads = {
        payload<qv::PlayerJoinAcceptedPayload>(),
        payload<qv::PlayerJoinedPayload>(),
        payload<qv::PlayerLeftPayload>(),
        payload<qv::PlayerKickRequestPayload>(),
        payload<qv::PlayerKickedPayload>(),
        payload<qv::PlayerChangeCityRequestPayload>(),
        payload<qv::PlayerChangedCityPayload>(),
        payload<qv::PlayerChangeReadyRequestPayload>(),
        payload<qv::PlayerChangedReadyPayload>(),
        payload<qv::AddBotInGamePayload>(),
        payload<qv::ChatMessageRequestPayload>(),
        payload<qv::ChatMessagePayload>(),
        payload<qv::SpectateStateUpdatePayload>(),
        payload<qv::GameRoundStartedPayload>(),
        payload<qv::RoundProfileStatsPayload>(),
        payload<qv::GameRoundEndedPayload>(),
        payload<qv::PostGameStartedPayload>(),
        payload<qv::PostGameUpdatePayload>(),
        payload<qv::DeathmatchTimerStartedPayload>(),
        payload<qv::DeathmatchPlayerKillPayload>(),
        payload<qv::DeathmatchPlayerRespawnedPayload>(),
        payload<qv::DeathmatchAutorespawnTimerUpdatePayload>(),
        payload<qv::TutorialStateUpdateRequestPayload>(),
        payload<qv::TutorialStateUpdatePayload>(),
        payload<qv::ContinueTutorialPayload>(),
        payload<qv::PauseTutorialPayload>(),
        payload<qv::DPChallengeStartedPayload>(),
        payload<qv::DPChallengeStartedClientPayload>(),
        payload<qv::DPChallengeMissionStartedPayload>(),
        payload<qv::DPChallengeMissionPlayerComboPayload>(),
        payload<qv::DPChallengeMissionCompletedPayload>(),
        payload<qv::DPChallengeCountdownUpdatePayload>(),
        payload<qv::MaxNumPlayersChangedPayload>(),
        payload<qv::PlayerHealthUpdatePayload>(),
        payload<qv::PlayerShieldUpdatePayload>(),
        payload<qv::PlayerResourceUpdatePayload>(),
        payload<qv::PlayerStateUpdatePayload>(),
        payload<qv::PlayerLockBoardPayload>(),
        payload<qv::PlayerResourceAbilityRequestPayload>(),
        payload<qv::PlayerUnlockBoardPayload>(),
        payload<qv::PlayerFoeUpdatePayload>(),
        payload<qv::PlayerBoardActionPayload>(),
        payload<qv::PlayerBoardAddStarsPayload>(),
        payload<qv::AddPoisonBlockPayload>(),
        payload<qv::FoeRepairBonusStartedPayload>(),
        payload<qv::StarRainStartedPayload>(),
        payload<qv::MissileSystemUpdatePayload>(),
        payload<qv::ResourceAbilityStartedHead>(),
        payload<qv::ResourceAbilityUpdateHead>(),
        payload<qv::ResourceAbilityEndedHead>(),
    };
    return payloads;
}

// The records that follow an ability message's head, which no payload names: each ability type's
// own fields.
const std::vector<Declared>& abilityRecords()
{
    static const std::vector<Declared> records = {record<qv::AbilityPlayersRecord>(), record<qv::AbilityTargetRecord>(),
        record<qv::TimedAbilityStartedRecord>(), record<qv::StarGeneratorStartedRecord>(),
        record<qv::StarGeneratorUpdateRecord>(), record<qv::StarGeneratorEndedRecord>(),
        record<qv::MissileBoostStartedRecord>(), record<qv::MissileBoostUpdateRecord>(),
        record<qv::ReflectorStartedRecord>(), record<qv::PuzzleLockStartedRecord>(),
        record<qv::PuzzleLockUpdateRecord>(), record<qv::PuzzleLockEndedRecord>(), record<qv::MissileUpdate>()};
    return records;
}

// Every record of the protocol by its name, with its fields: those the payloads name, the ability
// records, and those either names in turn.
std::map<std::string, std::string> everyRecord()
{
    std::map<std::string, std::string> records;
    for (const Declared& declared : declaredPayloads())
        records.insert(declared.records.begin(), declared.records.end());
    for (const Declared& declared : abilityRecords()) {
        records[declared.name] = declared.fields;
        records.insert(declared.records.begin(), declared.records.end());
    }
    return records;
}

// The field lists a cell gives: each text in backticks that holds a colon, in order.
std::vector<std::string> fieldListsOf(const std::string& cell)
{
    std::vector<std::string> lists;
    for (std::size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
        const std::size_t close = cell.find('`', open + 1);
        if (close == std::string::npos)
            break;
        const std::string text = cell.substr(open + 1, close - open - 1);
        if (text.find(':') != std::string::npos)
            lists.push_back(text);
        open = close + 1;
    }
    return lists;
}

// The messages the walk does not reach, each with the test that sends it.
const std::map<std::string, std::string> NOT_WALKED = {
    {"Game_GameRoundStartRequest", "MatchFlowTest (a single-player game's next round)"},
    {"Game_DPChallengeMissionPlayerCombo", "DPCMissionTest"},
    {"Game_DPChallengeEndWaitOver", "DefaultGameModeServerTest (the deathmatch has no round-end award)"},
    {"Game_DPChallengeResourceAwardStarted", "DefaultGameModeServerTest (the deathmatch has no round-end award)"},
    {"Tutorial_StateUpdate", "TutorialGameModeServerTest"},
    {"Tutorial_ContinueTutorial", "TutorialGameModeServerTest"},
    {"Tutorial_PauseTutorial", "TutorialGameModeServerTest and TutorialGameModeClientTest (the pause)"},
};

// A message seen on its way, with the match's phase then.
struct Sighting {
    std::string_view name;
    MatchPhase phase;
};

// The shipped rules with short waits: a plain missile's flight, the star rain, the round record and
// the post game.
struct WalkRules {
    WalkRules()
    {
        copyModeDataFiles();
        EXPECT_TRUE(rules.load("data/gameRules.cfg"));
        rules.setValue("MissileTravelTime", 3.0f);
        rules.setValue("StarRainInterval", 5.0f);
        rules.setValue("DeathmatchWinLoseScreenShowTime", 3.0f);
        rules.setValue("DeathmatchPostGameDuration", 5.0f);
        qv::loadBoardScoreSettings(rules);
    }
    tamsic::util::ConfigFile rules;
};

// A deathmatch on loopback, every match message each client receives and each one the host receives
// recorded with the host's phase.
struct Walk : WalkRules {
    Walk() : match(rules, 4, DeathmatchGameModeServer::MatchSetup{.matchTime = 40.0f})
    {
        forEachMessage([this](const MessageName& entry) {
            match.server.getSession()->addMessageHandler(entry.id, [this, entry](const NetworkMessage&) {
                toHost.push_back({entry.name, match.mode->getPhase()});
            });
        });
    }

    static void forEachMessage(const std::function<void(const MessageName&)>& act)
    {
        for (const auto list : {std::span<const MessageName>(qv::msg::GAME_MESSAGES),
                 std::span<const MessageName>(qv::msg::DEATHMATCH_MESSAGES),
                 std::span<const MessageName>(qv::msg::TUTORIAL_MESSAGES)})
            for (const MessageName& entry : list)
                act(entry);
    }

    // The host's step, then what it queued put on the wire at once, so each message reaches the
    // clients while the match is still in the phase the host sent it in; then each client's step.
    void step()
    {
        match.server.update(STEP);
        match.server.getSession()->update(0.0f);
        for (Client* client : match.clients)
            client->session.update(STEP);
    }
    // Until the condition holds, bounded by the shared wait limit: for what travels.
    bool pumpUntil(const std::function<bool()>& done)
    {
        return testsupport::pumpUntil({[this] { step(); }}, done);
    }
    // Until the condition holds, at most that much game time: for what the match's clock brings.
    bool advanceUntil(float seconds, const std::function<bool()>& done)
    {
        for (int i = 0; i < static_cast<int>(seconds / STEP) && !done(); ++i)
            step();
        return done();
    }

    // A client joins the way the game's does: the session, then fully connected once accepted.
    bool join(Client& client, const std::wstring& name, bool own = false)
    {
        forEachMessage([this, &client](const MessageName& entry) {
            client.session.addMessageHandler(entry.id, [this, entry](const NetworkMessage&) {
                toClients.push_back({entry.name, match.mode->getPhase()});
            });
        });
        match.clients.push_back(&client);
        client.beforeGoing = [this] { match.close(); };
        if (!client.session.join({.host = tamsic::network::NetworkAddress("127.0.0.1", match.port()),
                                  .playerName = name,
                                  .isHostPlayer = own}))
            return false;
        if (own)
            match.server.getSession()->setOwnClientAddress(client.session.getLocalAddress());
        if (!pumpUntil([&] { return client.last("Game_PlayerJoinAccepted") != nullptr; }))
            return false;
        client.send(qv::msg::Game_PlayerFullyConnected, [](NetworkMessage&) {});
        return pumpUntil([&] { return match.player(name) != nullptr; });
    }

    void ready(Client& client)
    {
        client.send(qv::msg::Game_PlayerChangeReadyRequest, [](NetworkMessage& m) { m.writeBool(true); });
    }

    bool start(Client& own)
    {
        ready(own);
        if (!pumpUntil([&] { return match.server.getHostPlayer() && match.server.getHostPlayer()->isReady(); }))
            return false;
        own.session.requestGameStart();
        return advanceUntil(10.0f, [&] { return match.mode->isRoundLive() && match.mode->isRoundRunning(); });
    }

    bool seen(std::string_view name) const
    {
        return std::any_of(toClients.begin(), toClients.end(), [name](const Sighting& s) { return s.name == name; });
    }

    ModeMatch<DeathmatchGameModeServer> match;
    std::vector<Sighting> toClients;
    std::vector<Sighting> toHost;
};

bool isActive(const ServerPlayer* player)
{
    return (player->getStateFlags() & qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS) == qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS;
}

// The lobby's requests and the host's answers: chat, a city, a bot added and kicked, the limit raised.
void walkTheLobby(Walk& walk, Client& own, Client& other)
{
    other.send(qv::msg::Game_ChatMessage, [](NetworkMessage& m) { m.writeWString(L"hello"); });
    other.send(qv::msg::Game_PlayerChangeCityRequest, [](NetworkMessage& m) { m.writeInt32(3); });
    own.send(qv::msg::Game_AddBotInGame, [](NetworkMessage& m) { m.writeInt32(0); });
    ASSERT_TRUE(walk.pumpUntil([&] { return walk.match.server.getNumPlayers() == 4; }));
    const std::uint8_t botId = walk.match.server.getPlayerAt(3)->getId();
    own.send(qv::msg::Game_PlayerKickRequest, [botId](NetworkMessage& m) { m.writeInt8(botId); });
    ASSERT_TRUE(walk.pumpUntil([&] { return walk.seen("Game_PlayerKicked") && walk.seen("Game_PlayerChangedCity"); }));
    walk.match.server.increaseMaxNumPlayers();
}

// A round: an ability, a board action, a kill into the challenge and its mission, a kill that
// respawns by itself, then the tie's sudden death ended by a kill between foes.
void walkTheRound(Walk& walk, Client& own, Client& other, Client& third)
{
    DeathmatchGameModeServer& mode = *walk.match.mode;
    ServerPlayer* const a = walk.match.player(L"Own");
    ServerPlayer* const b = walk.match.player(L"Other");
    ServerPlayer* const c = walk.match.player(L"Third");
    ASSERT_TRUE(walk.advanceUntil(10.0f, [&] { return isActive(a) && isActive(b) && isActive(c); }));

    // A plain missile, far from deadly, and a timed ability that ends by itself.
    a->setResource(qv::ResourceKind::Attack, 2000);
    a->setResource(qv::ResourceKind::Disrupt, 2000);
    for (const qv::ResourceKind kind : {qv::ResourceKind::Attack, qv::ResourceKind::Disrupt})
        own.send(qv::msg::Game_PlayerResourceAbilityRequest, [c, kind](NetworkMessage& m) {
            m.writeInt8(c->getId());
            m.writeInt8(qv::toWire(kind));
        });
    other.send(qv::msg::Game_PlayerBoardAction, [](NetworkMessage& m) { m.writeInt8(1); });
    ASSERT_TRUE(walk.advanceUntil(20.0f, [&] { return walk.seen("Game_PlayerResourceAbilityEnded"); }));

    // A foe's city destroyed (a repair for the attacker), into the challenge, its mission completed
    // at once: back in the round.
    ASSERT_TRUE(walk.advanceUntil(10.0f, [&] { return !b->isDead() && !c->isDead(); }));
    a->addFoe(b->getId());
    b->applyDamage(a->getId(), 1000);
    ASSERT_TRUE(walk.pumpUntil([&] { return other.last("Game_DPChallengeStarted") != nullptr; }));
    other.send(qv::msg::Game_DPChallengeStartedClient, [](NetworkMessage&) {});
    ASSERT_TRUE(walk.advanceUntil(10.0f, [&] { return b->isInDPC() && mode.getCurrentMission() != nullptr; }));
    // A living player's entry is refused.
    own.send(qv::msg::Game_DPChallengeStartedClient, [](NetworkMessage&) {});
    ASSERT_TRUE(walk.pumpUntil([&] { return own.last("Game_DPChallengeEntryRefused") != nullptr; }));
    mode.getCurrentMission()->onMissionComplete(b->getId());
    ASSERT_TRUE(walk.advanceUntil(10.0f, [&] { return !b->isDead(); }));

    // A kill that comes back by itself; the kills stand one to one.
    a->applyDamage(c->getId(), 1000);
    ASSERT_TRUE(walk.advanceUntil(15.0f, [&] { return !a->isDead(); }));

    // Time runs out on the tie: sudden death between the two, ended by a kill.
    ASSERT_TRUE(walk.advanceUntil(45.0f, [&] { return mode.isSuddenDeath(); }));
    own.send(qv::msg::Game_SuddenDeathStartedClient, [](NetworkMessage&) {});
    third.send(qv::msg::Game_SuddenDeathStartedClient, [](NetworkMessage&) {});
    ASSERT_TRUE(walk.pumpUntil([&] { return a->isFoe(c->getId()) && !a->isBoardLocked(); }));
    c->applyDamage(a->getId(), 1000);
    ASSERT_TRUE(walk.advanceUntil(5.0f, [&] { return mode.getPhase() == MatchPhase::RoundRecord; }));
}

} // namespace

TEST(ProtocolDocumentTest, ListsEveryMessageOfTheCodeOnceAndNoOther)
{
    const std::vector<DocumentRow> rows = documentRows();
    std::multiset<std::string> match;
    std::multiset<std::string> session;
    std::multiset<std::string> peer;
    for (const DocumentRow& row : rows) {
        if (row.cells.count("Phases") != 0)
            match.insert(row.name);
        else if (row.name.rfind("Session_", 0) == 0)
            session.insert(row.name);
        else if (row.cells.count("Made when") != 0)
            peer.insert(row.name);
    }
    expectSameNames("match", match,
        namesOf({qv::msg::GAME_MESSAGES, qv::msg::DEATHMATCH_MESSAGES, qv::msg::TUTORIAL_MESSAGES}));
    expectSameNames("session", session, namesOf({tamsic::session::msg::SESSION_MESSAGES}));
    expectSameNames("peer", peer, namesOf({tamsic::network::msg::NETWORK_MESSAGES}));

    const std::set<std::string> sides = {"host", "client", "client, host", "none"};
    for (const DocumentRow& row : matchRows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sides.count(row.cells.at("From")), 1u) << "From: " << row.cells.at("From");
        EXPECT_EQ(phasesOf(row).empty(), row.cells.at("From") == "none");
    }
    for (const auto& [name, test] : NOT_WALKED)
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const DocumentRow& row) { return row.name == name; }))
            << name << " is no message of the page";
}

// Each payload the code declares is the one its row gives, field by field, and a row gives no field
// list the code does not declare; each record a payload names (within its records too) or an ability
// message carries is the one the records' tables give, and they give no other.
TEST(ProtocolDocumentTest, EachDeclaredPayloadAndRecordIsTheOneItsRowGives)
{
    std::map<std::string, std::vector<std::string>> code;
    for (const Declared& declared : declaredPayloads()) {
        std::vector<std::string>& lists = code[declared.name];
        // A payload without fields has no list; its row says "nothing".
        if (!declared.fields.empty())
            lists.push_back(declared.fields);
    }
    std::set<std::string> rowsSeen;
    for (const DocumentRow& row : matchRows()) {
        SCOPED_TRACE(row.name);
        const std::vector<std::string> listed = fieldListsOf(row.cells.at("Payload and meaning"));
        const auto declared = code.find(row.name);
        if (declared == code.end()) {
            EXPECT_TRUE(listed.empty()) << "the page gives fields the code does not declare: " << listed.front();
            continue;
        }
        rowsSeen.insert(row.name);
        EXPECT_EQ(listed, declared->second);
        if (declared->second.empty()) {
            EXPECT_TRUE(row.cells.at("Payload and meaning").starts_with("nothing"));
        }
    }
    for (const auto& [name, fields] : code)
        EXPECT_EQ(rowsSeen.count(name), 1u) << name << " has no row on the page";

    // The records' tables give each record a payload or an ability message holds, and no other.
    std::map<std::string, std::string> rows;
    for (const DocumentRow& row : documentRows())
        if (row.cells.count("Fields") != 0)
            rows[row.name] = row.cells.at("Fields");
    const std::map<std::string, std::string> records = everyRecord();
    for (const auto& [name, fields] : records) {
        SCOPED_TRACE(name);
        const auto row = rows.find(name);
        if (row == rows.end()) {
            ADD_FAILURE() << "the page has no row for the record";
            continue;
        }
        EXPECT_EQ(fieldListsOf(row->second), std::vector<std::string>{fields});
    }
    for (const auto& [name, fields] : rows)
        EXPECT_EQ(records.count(name), 1u) << "the page gives the record " << name << ", which nothing carries";
}

TEST(ProtocolDocumentTest, AWalkedDeathmatchSendsEachMessageFromItsSideInItsPhases)
{
    Walk walk;
    Client own;
    Client other;
    Client third;
    Client late;
    Client later;
    ASSERT_TRUE(walk.join(own, L"Own", true));
    ASSERT_TRUE(walk.join(other, L"Other"));
    ASSERT_TRUE(walk.join(third, L"Third"));
    walkTheLobby(walk, own, other);
    if (HasFatalFailure())
        return;
    walk.ready(other);
    walk.ready(third);
    ASSERT_TRUE(walk.start(own));

    walkTheRound(walk, own, other, third);
    if (HasFatalFailure())
        return;

    // A late player joins during the round record and leaves in the post game; the game ends and
    // goes back to the lobby.
    ASSERT_TRUE(walk.join(late, L"Late"));
    ASSERT_TRUE(walk.advanceUntil(10.0f, [&] { return walk.match.mode->getPhase() == MatchPhase::PostGame; }));
    late.session.leave();
    ASSERT_TRUE(walk.advanceUntil(10.0f, [&] { return walk.match.mode->getPhase() == MatchPhase::Lobby; }));

    // A second game: a player joins the running round and readies into it; the host player ends it.
    ASSERT_TRUE(walk.start(own));
    ASSERT_TRUE(walk.join(later, L"Later"));
    walk.ready(later);
    ASSERT_TRUE(walk.pumpUntil([&] { return later.last("Game_GameRoundCountDownStarted") != nullptr; }));
    own.send(qv::msg::Game_GameRestartRequest, [](NetworkMessage&) {});
    ASSERT_TRUE(walk.advanceUntil(20.0f, [&] { return walk.match.mode->getPhase() == MatchPhase::Lobby; }));
    walk.advanceUntil(0.5f, [] { return false; });

    for (const DocumentRow& row : matchRows()) {
        SCOPED_TRACE(row.name);
        const std::set<MatchPhase> phases = phasesOf(row);
        const bool walked = NOT_WALKED.count(row.name) == 0;
        for (const auto& [side, sightings] :
            {std::pair{std::string("host"), &walk.toClients}, std::pair{std::string("client"), &walk.toHost}}) {
            std::set<MatchPhase> seenIn;
            for (const Sighting& sighting : *sightings)
                if (sighting.name == row.name)
                    seenIn.insert(sighting.phase);
            if (!sentBy(row, side)) {
                EXPECT_TRUE(seenIn.empty()) << "sent by the " << side << ", which the page does not list";
                continue;
            }
            for (const MatchPhase phase : seenIn)
                EXPECT_EQ(phases.count(phase), 1u) << "sent by the " << side << " in " << phaseName(phase)
                                                   << ", a phase the page does not list";
            if (walked) {
                EXPECT_FALSE(seenIn.empty()) << "never sent by the " << side << " in the walk";
            }
        }
    }
}
