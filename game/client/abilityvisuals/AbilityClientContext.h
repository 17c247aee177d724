#pragma once

#include "engine/core/Matrix4.h"
#include "engine/core/Signal.h"
#include "engine/core/Vector3.h"
#include "engine/network/SendMode.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tamsic::media {
class InputSystem;
class MusicSystem;
class SoundSystem;
} // namespace tamsic::media

namespace tamsic::resources {
class ResourceManager;
}

namespace tamsic::util {
class ConfigFile;
}

namespace tamsic::particles {
class ParticleSystemEngine;
}

namespace tamsic::graphics {
class RenderSystem;
} // namespace tamsic::graphics

namespace tamsic::gui {
class GUISystem;
}

namespace tamsic::network {
class NetworkMessage;
}

namespace tamsic::scene {
class Entity;
}

namespace qv {

class Player;

// What the client's ability presentation needs of the running game: the engine systems, the rules,
// the user's control settings, the game-input gate and camera, the match's players and the way to the
// host, and the globe's islands and cities. The play state provides it over the game context and the
// globe; tests script it.
class AbilityClientContext {
public:
    using MessageHandler = std::function<void(const tamsic::network::NetworkMessage&)>;

    virtual ~AbilityClientContext() = default;

    virtual const tamsic::util::ConfigFile& getRules() const = 0;
    // Each may be null: what needs it is then skipped.
    virtual tamsic::media::InputSystem* getInputSystem() const = 0;
    virtual tamsic::media::SoundSystem* getSoundSystem() const = 0;
    virtual tamsic::media::MusicSystem* getMusicSystem() const = 0;
    virtual tamsic::gui::GUISystem* getGuiSystem() const = 0;
    // What the missiles are drawn with; without all three no missile is shown.
    virtual tamsic::graphics::RenderSystem* getRenderSystem() const = 0;
    virtual tamsic::particles::ParticleSystemEngine* getParticleEngine() const = 0;
    virtual tamsic::resources::ResourceManager* getResourceManager() const = 0;

    // The user's control settings, and the signal raised after they were applied.
    virtual bool isMouseControllerDisabled() const = 0;
    virtual bool isGamePadRumbleEnabled() const = 0;
    virtual std::int32_t getFlippedMouseButtons() const = 0;
    virtual tamsic::util::Signal<>& inputSettingsChanged() = 0;

    // False while a popup or the pause menu holds the input.
    virtual bool isGameInputEnabled() const = 0;
    virtual tamsic::util::Matrix4 getViewMatrix() const = 0;
    virtual tamsic::util::Matrix4 getProjectionMatrix() const = 0;
    virtual void setViewMatrix(const tamsic::util::Matrix4& view) = 0;
    // The aim cursor while pointing at a player who can be attacked.
    virtual void showAimCursor() = 0;

    // The match's players as the game client knows them; none when unknown.
    virtual Player* getLocalPlayer() const = 0;
    virtual Player* getPlayerById(std::uint8_t id) const = 0;
    virtual Player* getPlayerByGlobeSlot(std::int32_t globeSlot) const = 0;
    virtual void sendToHost(const tamsic::network::NetworkMessage& message) = 0;
    virtual void addMessageHandler(std::uint32_t id, MessageHandler handler) = 0;

    // The globe: islands numbered from the local player's (island 0), its centre in the world, and
    // the cities shown for players (null when the player has none).
    virtual std::int32_t getIslandIndex(std::int32_t globeSlot) const = 0;
    virtual std::int32_t getGlobeSlot(std::int32_t islandIndex) const = 0;
    virtual tamsic::util::Vector3 getGlobePosition() const = 0;
    virtual std::shared_ptr<tamsic::scene::Entity> getCityNode(std::uint8_t playerId) const = 0;
    // The city's reactions to a hit on it and to a kill made from it.
    virtual void onCityMissileHit(std::uint8_t playerId, std::int32_t damage) = 0;
    virtual void playCityKillEffect(std::uint8_t playerId) = 0;
};

// The sound events the presentation plays once: fetched by path at each use and started at once.
void playSound(const AbilityClientContext& context, const std::string& path);

} // namespace qv
