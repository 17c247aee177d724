#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Vector3.h"
#include "game/board/BlockElement.h"
#include "game/board/Board.h"
#include "game/client/puzzleview/BoardLayout.h"
#include "game/client/puzzleview/PuzzleController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::scene {
class ModelEntity;
}

namespace qv {

class BlockElement;
class BoardBlocks;
class BoardSounds;
class GameContext;
class GfxBlockElement;
class LineComboModels;
class PuzzleHud;
class PuzzleLooks;
class PuzzleModel;
class ResourceBursts;
class SelectionMarker;
class SnapAnimation;
class StarRegions;
struct BoardCombo;
struct PuzzleContentSet;

// The local player's board in 3-D in front of the world camera: the puzzle frame of the player's
// city, one block visual per block (from the block pool), the grabbed line sliding with wrap-around
// (eased by the snap animation), falling blocks, line-combo and star-region models, the selection
// marker with its row and column highlights, the resource bursts of exploded blocks, the board's
// sounds and the three HUD movies over it. It has a normal look, chosen by the city, and the
// dead-puzzler look. Its parts: the board's layout (BoardLayout), the two looks (PuzzleLooks), the
// block visuals (BoardBlocks), the selection marker (SelectionMarker), the star regions (StarRegions)
// and the board's sounds (BoardSounds).
class PuzzleView {
public:
    static constexpr float BOARD_DEPTH = BoardLayout::BOARD_DEPTH;

    struct Settings {
        // Also where the mouse controller finds the board under the cursor.
        BoardPlacement placement;
        float moveSnapTime = 0.2f;
        float moveSnapAcceleration = 2.0f;
    };

    // Both must outlive the view.
    PuzzleView(PuzzleModel& model, GameContext& context);
    ~PuzzleView();

    PuzzleView(const PuzzleView&) = delete;
    PuzzleView& operator=(const PuzzleView&) = delete;

    // Null drops the controller; the controller must outlive its time here.
    void setController(PuzzleController* controller);
    // Takes the board's size and signals; the block pools grow to the board's cell count here,
    // outside the round, so a larger board never runs out of visuals.
    void attachBoard();
    void onRoundStarted();
    void reset();
    void clearBlocks();
    void clearBlocksNow() { clearBlocks(); }
    void activateDPC();
    void deactivateDPC();
    void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }
    void enableSpawnSound() { m_spawnSound = true; }
    void disableSpawnSound() { m_spawnSound = false; }
    void preUpdate();
    void update(float dt);
    void render(float dt, float alpha);
    // Where the board stands on the screen through the camera the game draws it with; none while the
    // view is hidden or the camera does not show the board's corners.
    std::optional<BoardLayout::ScreenRect> getScreenRect() const;
    void updateArrows();
    void onBoardLockChanged(std::int32_t axis);
    tamsic::util::Vector3 cellToWorld(std::int32_t x, std::int32_t y) const;
    // The frame-local position of a (fractional) cell.
    tamsic::util::Vector3 cellLocalPosition(float x, float y) const;

    // HUD.
    void onResourcesChanged(std::int32_t attack, std::int32_t boost, std::int32_t defense, std::int32_t disrupt);
    void fadeOutResourceBar(float time);
    void fadeInResourceBar(float time);
    void setNumMissileBoostsLeft(std::int32_t count);
    void setHudFrozen(bool frozen);
    void layoutResourceBar();
    void renderHud();

    // The rows (or columns) a block of the dragged line is drawn at: its place shifted by the snap
    // start and the displayed offset, wrapped onto the line, and first a copy one length earlier
    // while it straddles the far edge.
    static std::vector<float> lineDrawPlaces(std::int32_t place, float start, float offset, std::int32_t length);

    // For tests and the game modes.
    const Settings& getSettings() const { return m_settings; }
    PuzzleHud& getHud() { return *m_hud; }
    const std::shared_ptr<PuzzleContentSet>& getCurrentSet() const { return m_currentSet; }
    const std::shared_ptr<PuzzleContentSet>& getNormalSet() const;
    const std::shared_ptr<PuzzleContentSet>& getDPCSet() const;
    std::shared_ptr<GfxBlockElement> getVisual(const std::shared_ptr<BlockElement>& element) const;
    std::size_t getVisualCount() const;
    std::size_t getPoolSize(BlockKind kind) const;
    std::size_t getLineSetSize() const;
    std::size_t getFallingCount() const;
    std::size_t getActiveLineComboCount() const;
    const std::vector<std::shared_ptr<tamsic::scene::ModelEntity>>& getActiveLineCombos() const;
    std::size_t getStarRegionCount() const;
    // The marker's animation, or empty.
    std::string getMarkerAnimation() const;
    bool isLocked() const;
    std::int32_t getLockAxisShown() const;
    float getDisplayedOffset() const;
    bool isSnapRunning() const;

private:
    void setCurrentSet(const std::shared_ptr<PuzzleContentSet>& set);
    void setupContent(std::int32_t city);
    void switchSet(const std::shared_ptr<PuzzleContentSet>& set, std::int32_t city);
    void reapplyTextures();
    std::int32_t localCity() const;
    bool isLocalPlayerInDPC() const;

    void onElementAdded(const std::shared_ptr<BlockElement>& element);
    void onElementRemoved(const std::shared_ptr<BlockElement>& element);
    void onElementFalling(const std::shared_ptr<BlockElement>& element, std::int32_t distance);
    void onCombosExploded(const std::vector<BoardCombo>& combos, std::int32_t chain);
    void spawnResourceParticles(const BlockElement& element);
    void showLineCombo(Board::Axis axis, std::int32_t index);

    void onGrabbed();
    void onLineSelected(std::int32_t index, Board::Axis axis);
    void onDragDirection(Board::Step step, PuzzleController::MoveSound sound);
    void onSnap(PuzzleController::Snap how, float from, float to);
    void onMoveReleased(float lastOffset, float offset);

    void updateComboPreview();
    void refreshComboFlags();
    void renderSelectedLine(float dt, float alpha, const tamsic::util::Matrix4& view, const tamsic::util::Matrix4& projection);
    void applyScissor();

    PuzzleModel* m_model;
    PuzzleController* m_controller = nullptr;
    GameContext* m_context;
    Settings m_settings;
    BoardLayout m_layout;
    std::unique_ptr<ResourceBursts> m_bursts;
    std::unique_ptr<PuzzleLooks> m_looks;
    std::unique_ptr<BoardBlocks> m_blocks;
    std::unique_ptr<BoardSounds> m_sounds;
    std::unique_ptr<SelectionMarker> m_marker;
    std::unique_ptr<StarRegions> m_starRegions;
    tamsic::util::ConnectionList m_modelConnections;
    tamsic::util::ConnectionList m_boardConnections;
    tamsic::util::ConnectionList m_controllerConnections;
    tamsic::util::ConnectionList m_renderConnections;
    std::unique_ptr<LineComboModels> m_lineCombos;
    bool m_spawnSound = true;
    std::shared_ptr<PuzzleContentSet> m_currentSet;
    std::unique_ptr<PuzzleHud> m_hud;
    bool m_visible = false;
    std::unique_ptr<SnapAnimation> m_snap;
    bool m_fresh = false;
    std::shared_ptr<tamsic::scene::ModelEntity> m_boostModel; // keeps "puzzle_boost.bpm" cached
};

} // namespace qv
