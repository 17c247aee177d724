#pragma once

#include "engine/media/SoundEvent.h"
#include "engine/core/Connection.h"
#include "game/client/abilityvisuals/AbilityPool.h"
#include "game/client/abilityvisuals/AbilityTarget.h"
#include "game/client/abilityvisuals/AbilityUser.h"
#include "game/shared/GameModeType.h"
#include "game/shared/GameSystemClient.h"
#include "game/shared/ResourceAbilityType.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tamsic::network {
class NetworkMessage;
}

namespace tamsic::particles {
class Effect;
}

namespace qv {

class AbilityClientContext;
class AbilityMessageReader;
class AbilityVisualPools;
class BlackHoleAbilityVisualizer;
class MissileReflectorAbilityVisualizer;
class MissileVisualizerManager;
class PowerUpAbilityVisualizer;
class PuzzleController;
class PuzzleLockAbilityVisualizer;
class PuzzleModel;
class PuzzleView;
class RadarJamAbilityVisualizer;
class ResourceAbilityMenu;
class TargetingSystem;

// The client's side of the resource abilities: it turns the host's ability messages into sounds, the
// ability visuals, the missiles, the radar's entries and the changes of the local board, and owns the
// menu with which the local player spends his resources. Every rule is the host's; this only shows.
class ResourceAbilitySystemClient : public GameSystemClient {
public:
    static constexpr const char* DISRUPT_EFFECT = "data/effects/disrupt_effect.pe";
    static constexpr std::size_t DISRUPT_POOL_SIZE = 10;
    // The music parameter that tells the score the local player has joined in.
    static constexpr std::int32_t ABILITY_USED_MUSIC_PARAMETER = 2;

    // The model, controller and view are the local player's; the controller may be null. Every
    // visual leases from the pools, which outlive the system.
    ResourceAbilitySystemClient(AbilityClientContext& context, AbilityVisualPools& pools, GameClient& client,
                                PuzzleModel& model, PuzzleController* controller, PuzzleView* view,
                                GameModeType gameModeType);
    ~ResourceAbilitySystemClient() override;

    void setPuzzleController(PuzzleController* controller);
    void setMenuBlocked(bool blocked);
    bool isMenuOpen() const;
    void setGuiFrozen(bool frozen);

    void stop() override;
    void setRunning() override;
    void update(float dt) override;
    void preTick() override;
    void render(float alpha, float elapsed) override;
    // The puzzle lock's icon, once for each lock on the local board; the radar and the menus are
    // pieces of the mode's HUD of their own.
    void renderPuzzleLocks(float elapsed) const;

    void onAbilityStarted(const tamsic::network::NetworkMessage& message);
    void onAbilityUpdate(const tamsic::network::NetworkMessage& message);
    void onAbilityEnded(const tamsic::network::NetworkMessage& message);
    // The launcher's globe slot of a missile a black hole swallowed.
    void onMissileSwallowed(std::int32_t globeSlot);

    const std::shared_ptr<TargetingSystem>& getTargetingSystem() const { return m_targetingSystem; }
    const std::shared_ptr<MissileVisualizerManager>& getMissileVisualizerManager() const { return m_missiles; }
    const std::shared_ptr<ResourceAbilityMenu>& getMenu() const { return m_menu; }
    const std::vector<std::shared_ptr<PuzzleLockAbilityVisualizer>>& getPuzzleLockVisuals() const { return m_puzzleLocks; }
    const std::vector<std::shared_ptr<MissileReflectorAbilityVisualizer>>& getReflectorVisuals() const { return m_reflectors; }
    const std::vector<std::shared_ptr<BlackHoleAbilityVisualizer>>& getBlackHoleVisuals() const { return m_blackHoles; }
    const std::vector<std::shared_ptr<RadarJamAbilityVisualizer>>& getRadarJamVisuals() const { return m_radarJams; }
    const std::vector<std::shared_ptr<PowerUpAbilityVisualizer>>& getPowerUpVisuals() const { return m_powerUps; }
    std::size_t getRunningThunderCount() const { return m_thunders.size(); }
    bool isAbilityUsed() const { return m_abilityUsed; }
    bool isMenuBlocked() const { return m_menuBlocked; }

    // Fills the pools of the abilities whose visuals draw from one, by the table of the abilities'
    // visuals.
    static void fillVisualPools(AbilityVisualPools& pools, const AbilityClientContext& context);

private:
    // Reads the head and says, with one line, why a message is dropped; false then.
    bool isReadable(const AbilityMessageReader& reader, const char* message) const;
    bool isLocal(std::uint8_t playerId) const;
    AbilityUser userOf(std::uint8_t senderId) const;
    // Who started an ability and on whom, as the visuals of its start need it.
    struct StartedAbility {
        std::int32_t instance = 0;
        AbilityUser user = AbilityUser::Other;
        AbilityTarget target = AbilityTarget::Other;
    };
    // The sender and the target every Started message names (an ability on its sender names him twice).
    struct StartedPlayers {
        std::uint8_t sender = 0;
        std::uint8_t target = 0;
    };
    // Reads a Started message through its ability's record; false when it does not read whole.
    using ReadStarted = bool (*)(AbilityMessageReader&, StartedPlayers&);
    // A start visual runs only once its message read whole, so reading its record again cannot fail.
    using StartVisual = void (ResourceAbilitySystemClient::*)(AbilityMessageReader&, const StartedAbility&);
    using ChangeVisual = void (ResourceAbilitySystemClient::*)(AbilityMessageReader&, std::int32_t instance);
    // What the client shows of one ability type beside its missiles, the radar and the board: the pool
    // its visual draws from, and what its Started, Update and Ended messages do (null: nothing). A new
    // ability adds its row to visualRows().
    struct VisualRow {
        ResourceAbilityType type;
        ReadStarted readStarted;
        void (*fillPool)(AbilityVisualPools&, const AbilityClientContext&);
        StartVisual start;
        ChangeVisual update;
        ChangeVisual end;
    };
    static constexpr std::array<VisualRow, RESOURCE_ABILITY_TYPE_COUNT> visualRows();
    // The row of a readable message's type.
    static const VisualRow& visualRow(const AbilityMessageReader& reader);
    template <typename Started>
    static bool readStartedPlayers(AbilityMessageReader& reader, StartedPlayers& players);

    void startStarGenerator(AbilityMessageReader& reader, const StartedAbility& started);
    void startMissileBoost(AbilityMessageReader& reader, const StartedAbility& started);
    void startMissileZapper(AbilityMessageReader& reader, const StartedAbility& started);
    // A power-up and a black hole start alike: a timed visual over the target's city, kept in the
    // member Visuals names.
    template <auto Visuals>
    void startTimedCityVisual(AbilityMessageReader& reader, const StartedAbility& started);
    void startReflector(AbilityMessageReader& reader, const StartedAbility& started);
    void startRadarJam(AbilityMessageReader& reader, const StartedAbility& started);
    void startPuzzleLock(AbilityMessageReader& reader, const StartedAbility& started);
    void updateMissile(AbilityMessageReader& reader, std::int32_t instance);
    void updateStarGenerator(AbilityMessageReader& reader, std::int32_t instance);
    void updateMissileBoost(AbilityMessageReader& reader, std::int32_t instance);
    void updatePowerUp(AbilityMessageReader& reader, std::int32_t instance);
    void updateRadarJam(AbilityMessageReader& reader, std::int32_t instance);
    void updatePuzzleLock(AbilityMessageReader& reader, std::int32_t instance);
    void updateBlackHole(AbilityMessageReader& reader, std::int32_t instance);
    void endStarGenerator(AbilityMessageReader& reader, std::int32_t instance);
    void endMissileBoost(AbilityMessageReader& reader, std::int32_t instance);
    // The visual of that instance in the member Visuals names ends.
    template <auto Visuals>
    void endCityVisual(AbilityMessageReader& reader, std::int32_t instance);
    void endPuzzleLock(AbilityMessageReader& reader, std::int32_t instance);
    void playDisruptThunder(std::uint8_t targetId);
    void clear();

    AbilityClientContext& m_context;
    AbilityVisualPools& m_pools;
    GameModeType m_gameModeType;
    PuzzleModel& m_model;
    PuzzleController* m_controller;
    PuzzleView* m_view;
    std::vector<std::shared_ptr<PuzzleLockAbilityVisualizer>> m_puzzleLocks;
    std::vector<std::shared_ptr<MissileReflectorAbilityVisualizer>> m_reflectors;
    std::vector<std::shared_ptr<BlackHoleAbilityVisualizer>> m_blackHoles;
    std::vector<std::shared_ptr<RadarJamAbilityVisualizer>> m_radarJams;
    std::vector<std::shared_ptr<PowerUpAbilityVisualizer>> m_powerUps;
    std::vector<AbilityPool<tamsic::particles::Effect>::Lease> m_thunders;
    tamsic::media::SoundEvent m_starGeneratorSound;
    std::shared_ptr<ResourceAbilityMenu> m_menu;
    std::shared_ptr<TargetingSystem> m_targetingSystem;
    std::shared_ptr<MissileVisualizerManager> m_missiles;
    bool m_abilityUsed = false;
    bool m_menuBlocked = false;
    tamsic::util::ConnectionList m_connections;
    // The session keeps the message handlers for as long as it lives; they reach this system only
    // while it lives.
    std::shared_ptr<ResourceAbilitySystemClient*> m_self;
};

} // namespace qv
