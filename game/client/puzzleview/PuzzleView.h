#pragma once

#include "engine/media/SoundEvent.h"
#include "engine/core/Connection.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Playback.h"
#include "game/board/BlockElement.h"
#include "game/board/Board.h"
#include "game/client/puzzleview/BlockVisualPool.h"
#include "game/client/puzzleview/LineComboModels.h"
#include "game/client/puzzleview/PuzzleContentSet.h"
#include "game/client/puzzleview/PuzzleController.h"
#include "game/client/puzzleview/PuzzleHud.h"
#include "game/client/puzzleview/ResourceBursts.h"
#include "game/client/puzzleview/SnapAnimation.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::scene {
class AnimationState;
class Entity;
class ModelEntity;
} // namespace tamsic::scene

namespace qv {

class BlockElement;
class GameContext;
class GfxBlockElement;
class PuzzleModel;
struct BoardCombo;

// The local player's board in 3-D in front of the world camera: the puzzle frame of the player's
// city, one block visual per block (from the block pool), the grabbed line sliding with wrap-around
// (eased by the snap animation), falling blocks, line-combo and star-region models, the selection
// marker with its row and column highlights, the resource bursts of exploded blocks, the board's
// sounds and the three HUD movies over it. It has a normal look, chosen by the city, and the
// dead-puzzler look.
class PuzzleView {
public:
    static constexpr float BOARD_DEPTH = -160.0f;
    static constexpr float HIGHLIGHT_DEPTH = -159.5f;
    static constexpr float MARKER_DEPTH = -159.35f;

    struct Settings {
        float boardScale = 6.5f;
        float boardOffset = -5.0f;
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
    void updateArrows();
    void onBoardLockChanged(std::int32_t axis);
    tamsic::util::Vector3 cellToWorld(std::int32_t x, std::int32_t y) const;
    // The frame-local position of a (fractional) cell.
    tamsic::util::Vector3 cellLocalPosition(float x, float y) const;

    // HUD.
    void onResourcesChanged(std::int32_t attack, std::int32_t boost, std::int32_t defense, std::int32_t disrupt);
    void fadeOutResourceBar(float time) { m_hud.fadeOutResourceBar(time); }
    void fadeInResourceBar(float time) { m_hud.fadeInResourceBar(time); }
    void setNumMissileBoostsLeft(std::int32_t count) { m_hud.setNumMissileBoostsLeft(count); }
    void setHudFrozen(bool frozen) { m_hud.setFrozen(frozen); }
    void layoutResourceBar();
    void renderHud();

    // The rows (or columns) a block of the dragged line is drawn at: its place shifted by the snap
    // start and the displayed offset, wrapped onto the line, and first a copy one length earlier
    // while it straddles the far edge.
    static std::vector<float> lineDrawPlaces(std::int32_t place, float start, float offset, std::int32_t length);

    // For tests and the game modes.
    const Settings& getSettings() const { return m_settings; }
    PuzzleHud& getHud() { return m_hud; }
    const std::shared_ptr<PuzzleContentSet>& getCurrentSet() const { return m_currentSet; }
    const std::shared_ptr<PuzzleContentSet>& getNormalSet() const { return m_normalSet; }
    const std::shared_ptr<PuzzleContentSet>& getDPCSet() const { return m_dpcSet; }
    std::shared_ptr<GfxBlockElement> getVisual(const std::shared_ptr<BlockElement>& element) const;
    std::size_t getVisualCount() const { return m_visuals.size(); }
    std::size_t getPoolSize(BlockKind kind) const { return m_blockPool.getSize(kind); }
    std::size_t getLineSetSize() const { return m_lineSet.size(); }
    std::size_t getFallingCount() const { return m_falling.size(); }
    std::size_t getActiveLineComboCount() const { return m_lineCombos.getActive().size(); }
    const std::vector<std::shared_ptr<tamsic::scene::ModelEntity>>& getActiveLineCombos() const
    {
        return m_lineCombos.getActive();
    }
    std::size_t getStarRegionCount() const { return m_starRegions.size(); }
    // The marker's animation, or empty.
    std::string getMarkerAnimation() const;
    bool isLocked() const { return m_locked; }
    std::int32_t getLockAxisShown() const { return m_lockAxisShown; }
    float getDisplayedOffset() const { return m_snap.getDisplayedOffset(); }
    bool isSnapRunning() const { return m_snap.isRunning(); }

private:
    struct Falling {
        std::weak_ptr<BlockElement> element;
        std::weak_ptr<GfxBlockElement> visual;
        float age = 0.0f;
        float progress = 0.0f;
        std::int32_t startRow = 0;
        std::int32_t endRow = 0;
    };
    struct StarRegion {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::shared_ptr<tamsic::scene::ModelEntity> model;
    };
    using VisualMap = std::map<std::weak_ptr<BlockElement>, std::shared_ptr<GfxBlockElement>,
                               std::owner_less<std::weak_ptr<BlockElement>>>;

    std::shared_ptr<PuzzleContentSet> createNormalSet();
    std::shared_ptr<PuzzleContentSet> createDPCSet();
    void loadPuzzleFrame(PuzzleContentSet& set, std::int32_t city, const std::string& file);
    void loadSelection(PuzzleContentSet& set, const std::string& marker, const std::string& highlight);
    void loadBlockTextures(PuzzleContentSet& set, BlockKind kind, const std::string& texture,
                           const std::string& alternate);
    std::shared_ptr<tamsic::scene::ModelEntity> loadModel(const std::string& file) const;
    void setupContent(std::int32_t city);
    void switchSet(const std::shared_ptr<PuzzleContentSet>& set, std::int32_t city);
    void reapplyTextures();
    std::int32_t localCity() const;
    bool isLocalPlayerInDPC() const;

    void onElementAdded(const std::shared_ptr<BlockElement>& element);
    void onElementRemoved(const std::shared_ptr<BlockElement>& element);
    void onElementFalling(const std::shared_ptr<BlockElement>& element, std::int32_t distance);
    void onStarRegionAdded(std::int32_t x, std::int32_t y);
    void onStarRegionCompleted(std::int32_t x, std::int32_t y);
    void onCombosExploded(const std::vector<BoardCombo>& combos, std::int32_t chain);
    void spawnResourceParticles(const BlockElement& element);
    void showLineCombo(Board::Axis axis, std::int32_t index);

    void onGrabbed();
    void onLineSelected(std::int32_t index, Board::Axis axis);
    void onDragDirection(Board::Step step, PuzzleController::MoveSound sound);
    void onSnap(PuzzleController::Snap how, float from, float to);
    void onMoveReleased(float lastOffset, float offset);

    SnapAnimation::Axis dragAxis() const;
    void playMarker(const std::string& name, tamsic::scene::Playback playback);
    void updateMarker(float dt);
    void updateFalling(float dt);
    void updateVisuals(float dt);
    void updatePoisonHighlight();
    void updateComboPreview();
    void refreshComboFlags();
    bool isGroupSpawned(const BlockElement& element) const;
    bool isInLineSet(const std::shared_ptr<BlockElement>& element) const;
    bool isFalling(const std::shared_ptr<BlockElement>& element) const;
    void placeResting();
    void placeFalling();
    void renderSelectedLine(float dt, float alpha, const tamsic::util::Matrix4& view, const tamsic::util::Matrix4& projection);
    void renderSelection(float dt, float alpha, const tamsic::util::Matrix4& view, const tamsic::util::Matrix4& projection);
    void applyScissor(const tamsic::util::Matrix4& view, const tamsic::util::Matrix4& projection);
    void playSound(const std::string& path, const char* parameter = nullptr, float value = 0.0f) const;
    tamsic::util::Vector3 blockScale() const;

    PuzzleModel* m_model;
    PuzzleController* m_controller = nullptr;
    GameContext* m_context;
    Settings m_settings;
    ResourceBursts m_bursts;
    BlockVisualPool m_blockPool;
    VisualMap m_visuals;
    VisualMap m_lineSet;
    std::vector<Falling> m_falling;
    tamsic::util::ConnectionList m_modelConnections;
    tamsic::util::ConnectionList m_boardConnections;
    tamsic::util::ConnectionList m_controllerConnections;
    tamsic::util::ConnectionList m_renderConnections;
    std::int32_t m_lockAxisShown = 0;
    std::vector<StarRegion> m_starRegions;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    LineComboModels m_lineCombos;
    bool m_spawnSound = true;
    std::shared_ptr<PuzzleContentSet> m_normalSet;
    std::shared_ptr<PuzzleContentSet> m_dpcSet;
    std::shared_ptr<PuzzleContentSet> m_currentSet;
    std::shared_ptr<tamsic::scene::AnimationState> m_markerAnimation;
    PuzzleHud m_hud;
    tamsic::SoundEvent m_rowMoveSound;
    tamsic::SoundEvent m_poisonHighlightSound;
    bool m_poisonHighlightPlaying = false;
    bool m_locked = false;
    bool m_visible = false;
    SnapAnimation m_snap;
    bool m_fresh = false;
    bool m_poisonHighlightAllowed = false;
    std::shared_ptr<tamsic::scene::ModelEntity> m_boostModel; // keeps "puzzle_boost.bpm" cached
};

} // namespace qv
