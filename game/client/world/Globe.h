#pragma once

#include "engine/core/Vector3.h"
#include "game/client/world/CityPrecache.h"
#include "game/client/world/PlayerSide.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::scene {
class Entity;
class ModelEntity;
class ModelMesh;
} // namespace tamsic::scene

namespace qv {

class City;
class GameContext;
class Player;

// The planet in the middle of the match: globe, halo, clouds, islands and fog, and up to six cities,
// one per globe slot. The island ring turns so that the local player's city faces the camera, and
// everything a city needs is read once up front so that building one during a match loads nothing.
class Globe {
public:
    static constexpr int SLOT_COUNT = 6;

    // Throws std::runtime_error "Could not load globe model!" without "globe.bpm".
    explicit Globe(GameContext& context);
    ~Globe();
    Globe(const Globe&) = delete;
    Globe& operator=(const Globe&) = delete;

    void update(float dt);
    void preTick();
    void render(float elapsed, float alpha);
    void renderCityShields(float elapsed, float alpha);
    void renderCityHuds(float elapsed);

    void addCity(Player& player);
    // The caller, who knows the game client, tells which player is the local one.
    void onPlayerJoined(Player& player, PlayerSide side);
    // Turns the city node so that the local player's city faces the camera and places every panel;
    // onPlayerJoined calls it for the local player. The turn adds to the current one,
    // so it happens once per game, until reset.
    void placeLocalPlayer(const Player& player);
    void removeCity(Player& player);
    void clearCities();
    City* getCity(unsigned index) const;
    City* getCityOfPlayer(std::uint8_t playerId) const;

    int getIslandIndex(int globeSlot) const;
    int getGlobeSlot(int islandIndex) const;

    void showCityHuds();
    void hideCityHuds();
    void showFog() { m_fogEnabled = true; }
    void hideFog() { m_fogEnabled = false; }
    bool isFogEnabled() const { return m_fogEnabled; }
    void reset();
    tamsic::util::Vector3 getPosition() const;

    void precacheModel(const std::string& name);
    std::shared_ptr<tamsic::scene::ModelEntity> setIslands(const std::string& name);
    void setIslandsModel(const std::string& name);
    // Throws std::runtime_error when the city's definition file does not parse.
    void precacheCity(int cityId);
    void precacheCities();
    bool hasCityPrecache(int cityId) const { return m_cityPrecache.count(cityId) != 0; }

    const std::shared_ptr<tamsic::scene::Entity>& getRootNode() const { return m_rootNode; }
    const std::shared_ptr<tamsic::scene::Entity>& getCityNode() const { return m_cityNode; }
    const std::shared_ptr<tamsic::scene::ModelEntity>& getFogModel() const { return m_fogModel; }
    const std::shared_ptr<tamsic::scene::ModelEntity>& getIslandsModel() const { return m_islandsModel; }
    int getLocalGlobeSlot() const { return m_localGlobeSlot; }
    bool isLocalPlayerPlaced() const { return m_localPlayerPlaced; }
    float getTime() const { return m_time; }

private:
    // False, after an Error line, for a slot no city can stand in.
    static bool isValidSlot(int globeSlot, const char* caller);
    void placeCityHuds();
    void onRenderMesh(const std::shared_ptr<tamsic::scene::ModelMesh>& mesh) const;

    GameContext* m_context;
    std::shared_ptr<tamsic::scene::Entity> m_rootNode;
    std::shared_ptr<tamsic::scene::Entity> m_cityNode;
    std::shared_ptr<tamsic::scene::ModelEntity> m_globeModel;
    std::shared_ptr<tamsic::scene::ModelEntity> m_haloModel;
    std::shared_ptr<tamsic::scene::ModelEntity> m_haloCloudsModel;
    std::shared_ptr<tamsic::scene::ModelEntity> m_movingCloudsModel;
    std::shared_ptr<tamsic::scene::ModelEntity> m_islandsModel;
    std::shared_ptr<tamsic::scene::ModelEntity> m_fogModel;
    std::vector<std::shared_ptr<City>> m_cities;
    // Only compared, never followed: the player may be gone by the time its city is removed.
    const Player* m_localPlayer = nullptr;
    float m_time = 0.0f;
    int m_localGlobeSlot = 0;
    bool m_cityHudsVisible = true;
    bool m_fogEnabled = false;
    bool m_localPlayerPlaced = false;
    std::map<std::string, std::shared_ptr<tamsic::scene::ModelEntity>> m_models;
    std::map<int, CityPrecache> m_cityPrecache;
};

} // namespace qv
