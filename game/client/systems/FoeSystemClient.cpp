/*
 * Turns two kinds of host message into changes on the cities: one shows or hides a foe or
 * contender mark, the other starts a repair visual. The visuals are created once and then move
 * between m_pool and m_active, which is keyed by player id. A repair message takes one out of the
 * pool, update puts it back when it is done, and clearVisuals puts all of them back at once.
 */
#include "game/client/systems/FoeSystemClient.h"

#include "engine/core/Log.h"
#include "engine/network/NetworkMessage.h"
#include "game/client/core/GameClient.h"
#include "game/client/systems/FoeRepairVisual.h"
#include "game/context/GameContext.h"
#include "game/shared/GameMessages.h"
#include "game/shared/PlayerFoeUpdatePayload.h"
#include "game/shared/PlayerIdPayload.h"
#include "game/shared/RecordStream.h"
#include "game/client/world/City.h"
#include "game/client/world/Globe.h"

namespace qv {

using tamsic::network::NetworkMessage;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// The payload of a message from the host; false, with one line naming the handler and why, when it
// is cut short or holds what the client cannot take.
template <typename Payload>
bool readFoeMessage(const NetworkMessage& message, Payload& payload, const char* handler)
{
    const RecordReader reader = readMessage(message, payload);
    if (reader.isCutShort())
        log(LogLevel::Warning, "FoeSystemClient::", handler, "() - short message dropped");
    else if (!reader.isValid())
        log(LogLevel::Warning, "FoeSystemClient::", handler, "() - ", reader.getReason(), ", message dropped");
    return reader.isValid();
}

} // namespace

FoeSystemClient::FoeSystemClient(GameContext& context, Globe& globe, FoeRepairVisualizer& repairs)
    : GameSystemClient(*context.m_gameClient), m_context(&context), m_globe(&globe),
      m_handlerToken(std::make_shared<FoeSystemClient*>(this))
{
    for (std::size_t i = 0; i < VISUAL_COUNT; ++i)
        m_pool.push_back(std::make_shared<FoeRepairVisual>(context, repairs));
    // The handlers hold only a weak pointer, so a message that arrives after the system is
    // destroyed finds nothing to lock and is ignored. Capturing the shared pointer itself would
    // keep the token alive and leave it pointing at a dead system.
    const std::weak_ptr<FoeSystemClient*> token = m_handlerToken;
    getClient().addMessageHandler(msg::Game_FoeRepairBonusStarted, [token](const NetworkMessage& message) {
        if (const auto system = token.lock())
            (*system)->onFoeRepairBonusStarted(message);
    });
    getClient().addMessageHandler(msg::Game_PlayerFoeUpdate, [token](const NetworkMessage& message) {
        if (const auto system = token.lock())
            (*system)->onPlayerFoeUpdate(message);
    });
}

// The leased effects go back to their pool.
FoeSystemClient::~FoeSystemClient()
{
    clearVisuals();
}

void FoeSystemClient::stop()
{
    GameSystemClient::stop();
    clearVisuals();
}

void FoeSystemClient::update(float dt)
{
    GameSystemClient::update(dt);
    for (auto it = m_active.begin(); it != m_active.end();) {
        FoeRepairVisual& visual = *it->second;
        visual.update(dt);
        if (!visual.isDone()) {
            ++it;
            continue;
        }
        // A finished visual still holds its lease, so it is stopped before it waits in the pool;
        // otherwise an idle visual would keep an effect from the others.
        visual.stop();
        m_pool.push_back(it->second);
        // erase returns the next entry, which is why only the branch above advances the iterator.
        it = m_active.erase(it);
    }
}

void FoeSystemClient::preTick()
{
    for (const auto& [id, visual] : m_active)
        visual->preTick();
}

void FoeSystemClient::render(float alpha, float elapsed)
{
    for (const auto& [id, visual] : m_active)
        visual->render(elapsed, alpha);
}

void FoeSystemClient::clearVisuals()
{
    for (auto& [id, visual] : m_active) {
        // reset rather than stop, since these visuals may be cut off midway and their time and
        // done flag must not linger.
        visual->reset();
        m_pool.push_back(visual);
    }
    m_active.clear();
}

City* FoeSystemClient::findCity(std::uint8_t playerId, const char* handler) const
{
    if (getClient().getPlayerById(playerId) == nullptr) {
        log(LogLevel::Warning, "FoeSystemClient::", handler, "() - unknown player ", static_cast<int>(playerId),
            ", message dropped");
        return nullptr;
    }
    return m_globe->getCityOfPlayer(playerId);
}

void FoeSystemClient::onPlayerFoeUpdate(const NetworkMessage& message)
{
    // Checked before reading, so without a local player even a malformed message is passed over
    // without a log line.
    if (getClient().getLocalPlayer() == nullptr)
        return;
    PlayerFoeUpdatePayload update;
    // NO_PLAYER is dropped quietly here, before findCity could warn about an unknown player.
    if (!readFoeMessage(message, update, "onPlayerFoeUpdate") || update.id == NO_PLAYER)
        return;
    City* const city = findCity(update.id, "onPlayerFoeUpdate");
    if (city == nullptr)
        return;
    // foes picks which mark is meant, and added whether it is shown or hidden.
    if (update.foes)
        update.added ? city->showFoe() : city->hideFoe();
    else
        update.added ? city->showContender() : city->hideContender();
}

void FoeSystemClient::onFoeRepairBonusStarted(const NetworkMessage& message)
{
    FoeRepairBonusStartedPayload bonus;
    if (!readFoeMessage(message, bonus, "onFoeRepairBonusStarted"))
        return;
    const std::uint8_t playerId = bonus.id;
    City* const city = findCity(playerId, "onFoeRepairBonusStarted");
    // All checks come before a visual leaves the pool. For a player who already has one, emplace
    // would insert nothing, and the visual taken out would be lost to both containers.
    if (city == nullptr || m_pool.empty() || m_active.count(playerId) != 0)
        return;
    std::shared_ptr<FoeRepairVisual> visual = m_pool.front();
    m_pool.pop_front();
    visual->start(city->getNode(), FoeRepairVisual::Sound::Play);
    m_active.emplace(playerId, std::move(visual));
}

} // namespace qv
