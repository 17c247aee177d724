#pragma once

#include "engine/scene/Entity.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace tamsic::scene {
class ModelEntity;
class ModelMesh;
} // namespace tamsic::scene

namespace qv {

class GameContext;

// The dome around a city while its player has shield points: it spawns, idles, flashes when hit
// and dies away, with a sound on rising and falling.
class CityShield {
public:
    static constexpr int STATE_OFF = 0;
    static constexpr int STATE_SPAWN = 1;
    static constexpr int STATE_IDLE = 2;
    static constexpr int STATE_DIE = 3;

    // Loads the six shared dome models once. They stay in the model cache of the resource manager
    // that loaded them, so a later manager (a new run in the same process) loads its own.
    static void loadResources(const GameContext& context);

    explicit CityShield(GameContext& context);
    ~CityShield();
    CityShield(const CityShield&) = delete;
    CityShield& operator=(const CityShield&) = delete;

    void addModel(int state, const std::shared_ptr<tamsic::scene::ModelEntity>& model);
    void setState(int state);
    // Whether the dome falls with its sound or without one.
    enum class Sound : std::uint8_t { Silent, Play };

    void raise();
    void lower(Sound sound);
    bool isActive() const { return m_state != STATE_OFF; }
    void onHit();

    void update(float dt);
    void preTick();
    void render(float elapsed, float alpha);

    const std::shared_ptr<tamsic::scene::Entity>& getNode() const { return m_node; }
    int getState() const { return m_state; }
    float getHitFactor() const { return m_hitFactor; }
    float getDieTime() const { return m_dieTime; }
    float getAlphaAmount() const;

private:
    void onRenderMesh(const std::shared_ptr<tamsic::scene::ModelMesh>& mesh) const;
    void playSound(const std::string& path) const;

    GameContext* m_context;
    std::shared_ptr<tamsic::scene::Entity> m_node;
    int m_state = STATE_OFF;
    std::multimap<int, std::shared_ptr<tamsic::scene::ModelEntity>> m_stateModels;
    float m_dieTime = 0.0f;
    float m_hitFactor = 0.0f;
    float m_time = 0.0f;
};

} // namespace qv
