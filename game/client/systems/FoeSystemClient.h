#pragma once

#include "game/shared/GameSystemClient.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

class City;
class FoeRepairVisual;
class FoeRepairVisualizer;
class GameContext;
class Globe;

// The client half of the foe system: marks the local player's foes and contenders on their cities'
// panels and plays a repair visual over a city the host's foe repair bonus heals. Six visuals take
// turns; a repair for a city that already shows one, or while all six play, is not shown.
class FoeSystemClient : public GameSystemClient {
public:
    static constexpr std::size_t VISUAL_COUNT = 6;
    static constexpr std::uint8_t NO_PLAYER = 0xFF;

    // The context's game client must be there; the globe and the repairs outlive the system.
    FoeSystemClient(GameContext& context, Globe& globe, FoeRepairVisualizer& repairs);
    ~FoeSystemClient() override;

    void stop() override;
    void update(float dt) override;
    void preTick() override;
    void render(float alpha, float elapsed) override;

    void clearVisuals();

    std::size_t getPoolSize() const { return m_pool.size(); }
    const std::map<std::uint8_t, std::shared_ptr<FoeRepairVisual>>& getActiveVisuals() const { return m_active; }

private:
    void onPlayerFoeUpdate(const tamsic::network::NetworkMessage& message);
    void onFoeRepairBonusStarted(const tamsic::network::NetworkMessage& message);
    // The listed player's city, or none: an unknown player gets a Warning line, a player without a
    // city (one whose city this globe does not show) is passed over quietly.
    City* findCity(std::uint8_t playerId, const char* handler) const;

    GameContext* m_context;
    Globe* m_globe;
    std::deque<std::shared_ptr<FoeRepairVisual>> m_pool;
    std::map<std::uint8_t, std::shared_ptr<FoeRepairVisual>> m_active;
    // The client's handlers reach the system through this while it lives.
    std::shared_ptr<FoeSystemClient*> m_handlerToken;
};

} // namespace qv
