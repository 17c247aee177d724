#include "game/client/modes/ChallengeMissions.h"

#include "engine/core/Log.h"
#include "engine/network/NetworkMessage.h"
#include "game/client/core/GameClient.h"
#include "game/client/modes/HostMessageReader.h"
#include "game/client/modes/ModePlayers.h"
#include "game/client/systems/DPCHud.h"
#include "game/client/world/City.h"
#include "game/shared/Player.h"

namespace qv {

using tamsic::network::NetworkMessage;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// Mission types, combo sizes and flags the challenge's messages carry fit these bounds.
constexpr std::int32_t MAX_MISSION_TYPE = 255;

} // namespace

ChallengeMissions::ChallengeMissions(const ModePlayers& players, std::shared_ptr<DPCHud> hud, Hooks hooks)
    : m_players(&players), m_hud(std::move(hud)), m_hooks(std::move(hooks))
{
}

void ChallengeMissions::onMissionStarted(const NetworkMessage& message) const
{
    HostMessageReader reader(message);
    const std::int32_t type = reader.readInt16();
    const std::int32_t first = reader.readInt32();
    const std::int32_t second = reader.readInt16();
    if (!reader.check("DefaultGameModeClient::onDPCMissionStarted()"))
        return;
    if (type < 0 || type > MAX_MISSION_TYPE) {
        log(LogLevel::Error, "DefaultGameModeClient::onDPCMissionStarted() - dropped mission type ", type);
        return;
    }
    if (!m_hud)
        return;
    m_hud->setMission(type, first, second);
    m_hud->emptyComboList();
}

void ChallengeMissions::onMissionCompleted(const NetworkMessage& message)
{
    HostMessageReader reader(message);
    const std::uint8_t id = reader.readUInt8();
    const std::int32_t score = reader.readInt32();
    if (!reader.check("DefaultGameModeClient::onDPCMissionCompleted()"))
        return;
    GameClient* const client = m_players->getClient();
    Player* const player = client ? client->getPlayerById(id) : nullptr;
    City* const city = player ? m_players->getCityOfPlayer(*player) : nullptr;
    if (city == nullptr || !m_hud)
        return;
    m_hud->missionCompleted(m_players->islandIndexOf(*player));
    city->increaseDPCScore(score);
    if (m_players->isLocalPlayer(*player) && player->isInDPC()) {
        m_hooks.playSound("global/sfx/dpc/WinMission");
        m_completed = true;
    }
}

void ChallengeMissions::onMissionEnded()
{
    if (m_hooks.roundRunning() && !m_completed && m_players->localPlayerHas(PLAYER_STATE_IN_DPC))
        m_hooks.playSound("global/sfx/dpc/LoseMission");
    if (m_hud)
        m_hud->missionEnded();
    m_completed = false;
}

void ChallengeMissions::onPlayerCombo(const NetworkMessage& message) const
{
    HostMessageReader reader(message);
    const std::int32_t a = reader.readInt32();
    const std::int32_t b = reader.readInt32();
    const std::int32_t c = reader.readInt32();
    DPCHud::ComboReport report;
    report.progress = reader.readBool();
    report.lineProgress = reader.readBool();
    report.chained = reader.readBool();
    report.reset = reader.readBool();
    report.linesShown = reader.readBool();
    const std::int32_t last = reader.readInt32();
    if (!reader.check("DefaultGameModeClient::onDPCMissionPlayerCombo()") || !m_hud)
        return;
    m_hud->onPlayerCombo(a, b, c, report, last);
}

void ChallengeMissions::onCountdownUpdate(const NetworkMessage& message) const
{
    HostMessageReader reader(message);
    const std::int32_t seconds = reader.readInt32();
    if (!reader.check("DefaultGameModeClient::onDPCCountdownUpdate()"))
        return;
    if (m_hud && m_players->localPlayerHas(PLAYER_STATE_IN_DPC))
        m_hud->updateMissionTimer(seconds);
}

} // namespace qv
