/*
 * Answers questions about the running game by looking up the shared context, its client and the
 * view's globe at each call, so a system replaced in the context is seen the next time someone
 * asks. Player lookups and messages go through getClient, while city, slot and position lookups go
 * through getGlobe, and either may come back null. Those paths then return null or a neutral
 * value, or do nothing, so calls made before a client or globe exists are harmless here but may
 * have no effect.
 */
#include "game/client/modes/GameAbilityClientContext.h"

#include "engine/core/ConfigFile.h"
#include "game/client/core/GameClient.h"
#include "game/context/CursorType.h"
#include "game/context/GameContext.h"
#include "game/context/UserSettings.h"
#include "game/shared/Player.h"
#include "game/ui/Cursor.h"
#include "game/client/world/City.h"
#include "game/client/world/GameView.h"
#include "game/client/world/Globe.h"

namespace qv {
namespace {

// What a context without settings reads: the settings a new user starts with.
const UserSettings& defaultSettings()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const UserSettings settings;
    return settings;
}

} // namespace

// Nothing is looked up yet. A null gameView is accepted and leaves the globe and city lookups with
// their fallbacks; a given one must stay alive while those lookups are used.
GameAbilityClientContext::GameAbilityClientContext(GameContext& context, GameView* gameView)
    : m_context(context), m_gameView(gameView)
{
}

const tamsic::util::ConfigFile& GameAbilityClientContext::getRules() const
{
    // Static because a reference to it is returned: an ordinary local would be gone by the time
    // the caller reads it.
    static const tamsic::util::ConfigFile NO_RULES;
    return m_context.m_gameRules != nullptr ? *m_context.m_gameRules : NO_RULES;
}

tamsic::media::InputSystem* GameAbilityClientContext::getInputSystem() const { return m_context.m_inputSystem; }
tamsic::media::SoundSystem* GameAbilityClientContext::getSoundSystem() const { return m_context.m_soundSystem; }
tamsic::media::MusicSystem* GameAbilityClientContext::getMusicSystem() const { return m_context.m_musicSystem; }
tamsic::gui::GUISystem* GameAbilityClientContext::getGuiSystem() const { return m_context.m_guiSystem; }
tamsic::graphics::RenderSystem* GameAbilityClientContext::getRenderSystem() const { return m_context.m_renderSystem; }

tamsic::particles::ParticleSystemEngine* GameAbilityClientContext::getParticleEngine() const
{
    return m_context.m_particleSystemEngine;
}

tamsic::resources::ResourceManager* GameAbilityClientContext::getResourceManager() const { return m_context.m_resourceManager; }

bool GameAbilityClientContext::isMouseControllerDisabled() const
{
    const UserSettings* const settings = m_context.m_userSettings;
    return (settings != nullptr ? *settings : defaultSettings()).m_mouseControllerDisabled;
}

bool GameAbilityClientContext::isGamePadRumbleEnabled() const
{
    const UserSettings* const settings = m_context.m_userSettings;
    return (settings != nullptr ? *settings : defaultSettings()).m_gamePadRumbleEnabled;
}

std::int32_t GameAbilityClientContext::getFlippedMouseButtons() const
{
    const UserSettings* const settings = m_context.m_userSettings;
    // Turns the flag into a number: set gives 1, clear gives 0.
    return (settings != nullptr ? *settings : defaultSettings()).m_flippedMouseButtons ? 1 : 0;
}

tamsic::util::Signal<>& GameAbilityClientContext::inputSettingsChanged() { return m_context.m_inputSettingsChanged; }

bool GameAbilityClientContext::isGameInputEnabled() const { return m_context.m_gameInputEnabled; }
tamsic::util::Matrix4 GameAbilityClientContext::getViewMatrix() const { return m_context.m_viewMatrix; }
tamsic::util::Matrix4 GameAbilityClientContext::getProjectionMatrix() const { return m_context.m_projectionMatrix; }
// Writes to the context itself. The matrix getters return copies, so changing their result does
// not move the view; it has to be passed back here.
void GameAbilityClientContext::setViewMatrix(const tamsic::util::Matrix4& view) { m_context.m_viewMatrix = view; }

void GameAbilityClientContext::showAimCursor()
{
    if (m_context.m_cursor)
        m_context.m_cursor->setType(CursorType::Aim);
}

// The pointer is only lent: fetch it again when needed instead of storing it, since the context
// may let go of the client.
GameClient* GameAbilityClientContext::getClient() const { return m_context.m_gameClient.get(); }

Player* GameAbilityClientContext::getLocalPlayer() const
{
    GameClient* const client = getClient();
    return client != nullptr ? client->getLocalPlayer() : nullptr;
}

Player* GameAbilityClientContext::getPlayerById(std::uint8_t id) const
{
    GameClient* const client = getClient();
    return client != nullptr ? client->getPlayerById(id) : nullptr;
}

Player* GameAbilityClientContext::getPlayerByGlobeSlot(std::int32_t globeSlot) const
{
    GameClient* const client = getClient();
    return client != nullptr ? client->getPlayerByGlobeSlot(globeSlot) : nullptr;
}

void GameAbilityClientContext::sendToHost(const tamsic::network::NetworkMessage& message)
{
    // Without a client the message is dropped, not queued, and the caller is not told.
    if (GameClient* const client = getClient())
        client->send(message, GameClient::SEND_MODE);
}

void GameAbilityClientContext::addMessageHandler(std::uint32_t id, MessageHandler handler)
{
    // Registration needs a client at this moment. Without one the handler is discarded and not
    // added later, so call this after the client has been set.
    if (GameClient* const client = getClient())
        client->addMessageHandler(id, std::move(handler));
}

// Null has two causes, no view or a view that holds no globe yet.
Globe* GameAbilityClientContext::getGlobe() const { return m_gameView != nullptr ? m_gameView->getGlobe().get() : nullptr; }

City* GameAbilityClientContext::getCity(std::uint8_t playerId) const
{
    Globe* const globe = getGlobe();
    return globe != nullptr ? globe->getCityOfPlayer(playerId) : nullptr;
}

std::int32_t GameAbilityClientContext::getIslandIndex(std::int32_t globeSlot) const
{
    Globe* const globe = getGlobe();
    // Without a globe, slots and islands share their numbers: slot 3 gives island 3, and
    // getGlobeSlot turns 3 back into 3, so a round trip still agrees.
    return globe != nullptr ? globe->getIslandIndex(globeSlot) : globeSlot;
}

std::int32_t GameAbilityClientContext::getGlobeSlot(std::int32_t islandIndex) const
{
    Globe* const globe = getGlobe();
    return globe != nullptr ? globe->getGlobeSlot(islandIndex) : islandIndex;
}

tamsic::util::Vector3 GameAbilityClientContext::getGlobePosition() const
{
    Globe* const globe = getGlobe();
    // The fallback is an ordinary vector, so a caller cannot tell a missing globe from one at that
    // position; check getGlobe where it matters.
    return globe != nullptr ? globe->getPosition() : tamsic::util::Vector3{};
}

std::shared_ptr<tamsic::scene::Entity> GameAbilityClientContext::getCityNode(std::uint8_t playerId) const
{
    // The result can be an empty pointer and must be tested before use. While held, it keeps the
    // node alive.
    City* const city = getCity(playerId);
    return city != nullptr ? city->getNode() : nullptr;
}

void GameAbilityClientContext::onCityMissileHit(std::uint8_t playerId, std::int32_t damage)
{
    // A missing city skips the hit, and the damage is not kept for later.
    if (City* const city = getCity(playerId))
        city->onMissileHit(damage);
}

void GameAbilityClientContext::playCityKillEffect(std::uint8_t playerId)
{
    if (City* const city = getCity(playerId))
        city->playKillEffect();
}

} // namespace qv
