#pragma once

#include "game/client/abilityvisuals/AbilityClientContext.h"

namespace qv {

class City;
class GameClient;
class GameContext;
class GameView;
class Globe;

// The ability presentation's view of the running game: the engine systems, rules, user settings,
// input gate, cursor and camera of the game context; the players and the host link of the context's
// game client; the islands and cities of the game view's globe. Each part is looked up at every
// use, so the client and the globe may come and go while this lives.
class GameAbilityClientContext : public AbilityClientContext {
public:
    // Without a game view there is no globe: islands are the globe slots themselves and no player
    // has a city. That is all the pools need while they load, before any game.
    explicit GameAbilityClientContext(GameContext& context, GameView* gameView = nullptr);

    const tamsic::util::ConfigFile& getRules() const override;
    tamsic::media::InputSystem* getInputSystem() const override;
    tamsic::media::SoundSystem* getSoundSystem() const override;
    tamsic::media::MusicSystem* getMusicSystem() const override;
    tamsic::gui::GUISystem* getGuiSystem() const override;
    tamsic::graphics::RenderSystem* getRenderSystem() const override;
    tamsic::particles::ParticleSystemEngine* getParticleEngine() const override;
    tamsic::resources::ResourceManager* getResourceManager() const override;

    bool isMouseControllerDisabled() const override;
    bool isGamePadRumbleEnabled() const override;
    std::int32_t getFlippedMouseButtons() const override;
    tamsic::util::Signal<>& inputSettingsChanged() override;

    bool isGameInputEnabled() const override;
    tamsic::util::Matrix4 getViewMatrix() const override;
    tamsic::util::Matrix4 getProjectionMatrix() const override;
    void setViewMatrix(const tamsic::util::Matrix4& view) override;
    void showAimCursor() override;

    Player* getLocalPlayer() const override;
    Player* getPlayerById(std::uint8_t id) const override;
    Player* getPlayerByGlobeSlot(std::int32_t globeSlot) const override;
    void sendToHost(const tamsic::network::NetworkMessage& message) override;
    void addMessageHandler(std::uint32_t id, MessageHandler handler) override;

    std::int32_t getIslandIndex(std::int32_t globeSlot) const override;
    std::int32_t getGlobeSlot(std::int32_t islandIndex) const override;
    tamsic::util::Vector3 getGlobePosition() const override;
    std::shared_ptr<tamsic::scene::Entity> getCityNode(std::uint8_t playerId) const override;
    void onCityMissileHit(std::uint8_t playerId, std::int32_t damage) override;
    void playCityKillEffect(std::uint8_t playerId) override;

private:
    GameClient* getClient() const;
    Globe* getGlobe() const;
    City* getCity(std::uint8_t playerId) const;

    GameContext& m_context;
    GameView* m_gameView;
};

} // namespace qv
