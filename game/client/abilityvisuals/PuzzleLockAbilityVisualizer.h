#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Matrix4.h"
#include "game/client/abilityvisuals/AbilityModelPart.h"
#include "game/client/abilityvisuals/AbilityPool.h"
#include "game/client/abilityvisuals/AbilityTarget.h"
#include "game/client/abilityvisuals/AbilityUser.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tamsic::gui {
class GUI;
}

namespace tamsic::scene {
class Entity;
}

namespace qv {

class AbilityClientContext;
class AbilityVisualPools;
class AbilityModelPart;
class PuzzleController;
class PuzzleModel;
class PuzzleView;

// A puzzle lock. On the locked player's own screen it is an icon beside his selected cell that
// counts down the blocks still to clear; over any other player's city it is a lock that shows how far
// its player got and breaks when the lock ends.
class PuzzleLockAbilityVisualizer {
public:
    static constexpr std::size_t POOL_SIZE = 6;
    static constexpr const char* MOVIE = "data/gui/PuzzleLock.gfx";

    // How the lock ended: its player cleared the blocks, or its time ran out.
    enum class LockEnd : std::uint8_t { TimeOver, Solved };

    // The visual leases its part from the pools and shows their icon, and the pools outlive it.
    PuzzleLockAbilityVisualizer(AbilityClientContext& context, AbilityVisualPools& pools,
                                PuzzleController* controller, PuzzleView* view, PuzzleModel& model, std::int32_t instanceId,
                                const std::shared_ptr<tamsic::scene::Entity>& city, std::int32_t required,
                                std::int32_t axis, AbilityTarget target, AbilityUser user);
    ~PuzzleLockAbilityVisualizer();

    PuzzleLockAbilityVisualizer(const PuzzleLockAbilityVisualizer&) = delete;
    PuzzleLockAbilityVisualizer& operator=(const PuzzleLockAbilityVisualizer&) = delete;

    // Fills the pool with lock parts, as many as it holds.
    static void fillPool(AbilityVisualPools& pools, const AbilityClientContext& context);
    // The icon the locked player sees, hidden; none without the GUI system or the movie.
    static std::unique_ptr<tamsic::gui::GUI> loadIcon(const AbilityClientContext& context);
    // The lock's idle clip for the progress made: "idle1" (none) to "idle4" (all); empty when the
    // required count gives no measure.
    static std::string idleClipFor(std::int32_t required, std::int32_t progress);

    void setPuzzleController(PuzzleController* controller) { m_controller = controller; }
    void onLockActivated(std::int32_t axis);
    void onLockUpdate(std::int32_t required, std::int32_t progress, AbilityUser user);
    void end(LockEnd how);

    void update(float dt);
    void preUpdate();
    void render(float elapsed, float alpha, const tamsic::util::Matrix4& view, const tamsic::util::Matrix4& projection);
    void renderHud(float elapsed);

    std::int32_t getInstanceId() const { return m_instanceId; }
    bool isDone() const { return m_done; }
    bool isActivated() const { return m_activated; }
    std::int32_t getAxis() const { return m_axis; }
    const std::shared_ptr<AbilityModelPart>& getPart() const { return m_part.item(); }
    tamsic::gui::GUI* getMovie() const { return m_icon; }

private:
    void placeIcon();
    void setIconCount(std::int32_t count) const;

    AbilityClientContext& m_context;
    PuzzleController* m_controller;
    PuzzleView* m_view;
    std::int32_t m_instanceId;
    AbilityPool<AbilityModelPart>::Lease m_part;
    tamsic::util::Connection m_lockConnection;
    std::int32_t m_required;
    std::int32_t m_progress = 0;
    std::int32_t m_axis;
    bool m_targetIsLocal;
    tamsic::gui::GUI* m_icon;
    bool m_activated = false;
    bool m_done = false;
};

} // namespace qv
