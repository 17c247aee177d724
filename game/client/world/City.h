#pragma once

#include "engine/media/SoundEvent.h"
#include "engine/core/Connection.h"
#include "engine/core/Timer.h"
#include "engine/scene/Entity.h"
#include "game/client/world/PlayerSide.h"
#include "game/ui/ScreenCommands.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace tamsic::gui {
class GUI;
}

namespace tamsic::particles {
class Effect;
struct EffectDef;
} // namespace tamsic::particles

namespace tamsic::scene {
class AnimationState;
class ModelEntity;
class ModelMesh;
} // namespace tamsic::scene

namespace qv {

class CityModelAnimationController;
class CityShield;
class DPCDeadCityHalo;
class GameContext;
class Player;
struct CityPrecache;

// One player's city on the globe: its animated models, the tombstone that replaces it when the
// player is killed, the shield dome, the dead-puzzler halo, its named and fixed effects and the
// small panel movie beside it that shows the player's name, health, shield and markers.
class City {
public:
    static constexpr float OFF = -1.0f;
    static constexpr float SPAWN_DURATION = 2.0f;
    static constexpr float TOMBSTONE_FADE_START = 4.0f;
    // The panel's movie.
    static constexpr const char* HUD_MOVIE = "data/gui/CityInfo.gfx";

    // Throws std::runtime_error when a model of the definition cannot be created.
    City(GameContext& context, Player& player, int globeSlot, int islandIndex, const CityPrecache& precache);
    ~City();
    City(const City&) = delete;
    City& operator=(const City&) = delete;

    void setPlayer(Player& player);
    Player* getPlayer() const { return m_player; }
    // Only the local player's city answers the sound commands of its panel; a new city is another's.
    void setSide(PlayerSide side) { m_side = side; }
    int getGlobeSlot() const { return m_globeSlot; }
    int getIslandIndex() const { return m_islandIndex; }
    const std::shared_ptr<CityModelAnimationController>& getAnimationController() const { return m_animationController; }
    std::shared_ptr<tamsic::scene::ModelEntity> findModel(const std::string& name) const;
    std::shared_ptr<tamsic::particles::Effect> findEffect(const std::string& name) const;

    void update(float dt);
    void preTick();
    void render(float elapsed, float alpha);
    void renderShield(float elapsed, float alpha);
    void renderHud(float elapsed);

    void showContender();
    void hideContender();
    void showFoe();
    void hideFoe();
    void showHud();
    void hideHud();
    void showSuddenDeath();
    void hideSuddenDeath();
    void showDPCLoi();
    void hideDPCLoi();
    void increaseDPCScore(int amount);
    void decreaseDPCScore(float duration);
    void resetDPCScore();
    void updateKillScore(int kills);
    void updatePlayerName(const std::wstring& name);
    void setPaused(bool paused);
    void setHudPosition(int loiIndex);
    // Moves the panel from its own place by that much of the screen's width and height, while something
    // that must not be covered stands there; (0, 0) puts it home again.
    void setHudOffset(float x, float y);
    std::pair<float, float> getHudOffset() const { return {m_hudOffsetX, m_hudOffsetY}; }
    void setLatePlayer() { m_latePlayer = true; }
    void clearLatePlayer() { m_latePlayer = false; }

    void startTombstoneTransform(float duration);
    void resetTombstoneTransform();
    // Visible: the city fades into a ghost and gets its halo. Hidden: the transform runs its time
    // while the city is drawn as it is.
    enum class GhostVisibility : std::uint8_t { Hidden, Visible };
    // The first appearance of a city, or its return after a death.
    enum class SpawnKind : std::uint8_t { Spawn, Resurrection };

    void startGhostTransform(GhostVisibility visibility, float duration);
    void stopGhostTransform();
    void playSpawnEffect(SpawnKind kind);
    void onMissileHit(int damage);
    void playKillEffect();

    const std::shared_ptr<tamsic::scene::Entity>& getNode() const { return m_node; }
    const std::shared_ptr<tamsic::gui::GUI>& getHud() const { return m_hud; }
    const std::shared_ptr<CityShield>& getShield() const { return m_shield; }
    const std::shared_ptr<DPCDeadCityHalo>& getHalo() const { return m_halo; }
    const std::shared_ptr<tamsic::scene::ModelEntity>& getTombstoneModel() const { return m_tombstoneModel; }
    const std::shared_ptr<tamsic::scene::ModelEntity>& getEmblemModel() const { return m_emblemModel; }
    const std::shared_ptr<tamsic::particles::Effect>& getSpawnEffect() const { return m_spawnEffect; }
    const std::shared_ptr<tamsic::particles::Effect>& getResEffect() const { return m_resEffect; }
    const std::shared_ptr<tamsic::particles::Effect>& getFoeEffect() const { return m_foeEffect; }
    const std::shared_ptr<tamsic::particles::Effect>& getContenderEffect() const { return m_contenderEffect; }
    const std::shared_ptr<tamsic::particles::Effect>& getDeathExplosionEffect() const { return m_deathExplosionEffect; }
    const std::map<std::string, std::shared_ptr<tamsic::particles::Effect>>& getEffects() const { return m_effects; }
    bool isTombstoneDone() const { return m_tombstoneDone; }
    float getTombstoneAlpha() const;
    float getBlinkAmount() const { return m_blinkAmount; }
    float getGhostAmount() const { return m_ghostAmount; }
    float getSpawnAmount() const { return m_spawnAmount; }

    // The panel's commands that read an argument: how far the dead-puzzler score has run down.
    static const ScreenCommands<City>& hudCommands();

private:
    template <typename... Values>
    void invokeHud(const std::string& method, const std::string& format, const Values&... values)
    {
        if (m_hud)
            invokeHudMethod(method, format, values...);
    }
    template <typename... Values>
    void invokeHudMethod(const std::string& method, const std::string& format, const Values&... values);

    void createModels(const CityPrecache& precache);
    void createTombstone(const CityPrecache& precache);
    void createEffects(const CityPrecache& precache);
    std::shared_ptr<tamsic::particles::Effect> createFixedEffect(const tamsic::particles::EffectDef& definition);
    void onHealthChanged(Player& player, int change);
    void onShieldChanged(Player& player, int change);
    void onHudCommand(const std::string& command, const std::string& argument);
    // Scales the panel for the screen's size and, once the globe has given it a place, centres it there.
    void layoutHud();
    void onRenderMesh(const std::string& modelName, const std::shared_ptr<tamsic::scene::ModelMesh>& mesh) const;
    void onRenderTombstoneMesh(const std::shared_ptr<tamsic::scene::ModelMesh>& mesh) const;
    void updateTombstone(float dt);
    void updateBlink(float dt);
    void stopNamedEffects();
    void playSound(const std::string& path, const std::string& parameter, float value) const;
    float ruleValue(const std::string& key, float defaultValue) const;

    // Declared first so that they go last: the controller and the halo point into them.
    std::shared_ptr<tamsic::scene::Entity> m_node;
    std::map<std::string, std::pair<std::shared_ptr<tamsic::scene::ModelEntity>, float>> m_models;
    std::map<std::string, std::shared_ptr<tamsic::particles::Effect>> m_effects;
    std::shared_ptr<CityModelAnimationController> m_animationController;
    std::shared_ptr<tamsic::gui::GUI> m_hud;
    std::shared_ptr<CityShield> m_shield;
    Player* m_player = nullptr;
    PlayerSide m_side = PlayerSide::Other;
    GameContext* m_context;
    tamsic::util::ConnectionList m_connections;
    tamsic::util::Connection m_screenConnection;
    // The place round the globe the panel stands at, from the local player's view.
    static constexpr int NO_LOI = -1;
    int m_loiIndex = NO_LOI;
    float m_hudOffsetX = 0.0f;
    float m_hudOffsetY = 0.0f;
    float m_ghostTime = OFF;
    float m_ghostDuration = 0.0f;
    bool m_ghostVisible = false;
    float m_ghostAmount = 0.0f;
    std::shared_ptr<DPCDeadCityHalo> m_halo;
    std::shared_ptr<tamsic::scene::ModelEntity> m_tombstoneModel;
    std::shared_ptr<tamsic::scene::AnimationState> m_tombstoneAnimation;
    std::shared_ptr<tamsic::scene::ModelEntity> m_emblemModel;
    std::shared_ptr<tamsic::scene::AnimationState> m_emblemAnimation;
    bool m_tombstoneDone = false;
    float m_tombstoneTime = OFF;
    float m_tombstoneDuration = 0.0f;
    std::shared_ptr<tamsic::particles::Effect> m_tombstoneTransitionEffect;
    float m_spawnTime = OFF;
    float m_spawnDuration = SPAWN_DURATION;
    float m_spawnAmount = 0.0f;
    tamsic::util::Timer m_blinkTimer;
    float m_blinkAmount = 0.0f;
    std::shared_ptr<tamsic::particles::Effect> m_deathExplosionEffect;
    std::shared_ptr<tamsic::particles::Effect> m_killEffect;
    std::shared_ptr<tamsic::particles::Effect> m_contenderEffect;
    std::shared_ptr<tamsic::particles::Effect> m_foeEffect;
    std::shared_ptr<tamsic::particles::Effect> m_spawnEffect;
    std::shared_ptr<tamsic::particles::Effect> m_resEffect;
    tamsic::media::SoundEvent m_dpcResourceSound;
    bool m_dpcTimeActive = false;
    int m_globeSlot;
    int m_islandIndex;
    bool m_latePlayer = false;
};

} // namespace qv
