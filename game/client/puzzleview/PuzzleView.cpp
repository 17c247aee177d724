/*
 * Connects the puzzle model, its board and the player's controller to what is seen and heard of
 * the puzzle. Their signals reach the handlers here, which pass the work to helpers for blocks,
 * marker, snap, sounds, particles and HUD; the step and render calls then advance and draw what
 * those helpers hold. The current content set is the main shared state: while it is null,
 * update(), render() and added blocks do nothing. attachBoard() gives the layout the board's size
 * and onRoundStarted() places the look by that layout, so a new board has to be attached first.
 */
#include "game/client/puzzleview/PuzzleView.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/graphics/RenderMode.h"
#include "engine/graphics/RenderStates.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/ModelEntity.h"
#include "game/context/GameContext.h"
#include "game/shared/Player.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/board/Board.h"
#include "game/client/puzzleview/BoardBlocks.h"
#include "game/client/puzzleview/BoardSounds.h"
#include "game/client/puzzleview/BoardViewBounds.h"
#include "game/client/puzzleview/GfxBlockElement.h"
#include "game/client/puzzleview/LineComboModels.h"
#include "game/client/puzzleview/PuzzleContentSet.h"
#include "game/client/puzzleview/PuzzleHud.h"
#include "game/client/puzzleview/PuzzleController.h"
#include "game/client/puzzleview/PuzzleLooks.h"
#include "game/client/puzzleview/ResourceBursts.h"
#include "game/client/puzzleview/SelectionMarker.h"
#include "game/client/puzzleview/SnapAnimation.h"
#include "game/client/puzzleview/StarRegions.h"

#include <cmath>

namespace qv {

using tamsic::scene::ModelEntity;
using tamsic::util::Vector3;
using tamsic::scene::Playback;
using tamsic::util::LogLevel;
using tamsic::util::finiteOr;

namespace {

// Without rules the defaults of Settings stand. Otherwise each value is read with the matching
// default from the untouched copy d as its fallback and a range from BoardViewBounds.
PuzzleView::Settings readSettings(const tamsic::util::ConfigFile* rules)
{
    PuzzleView::Settings s;
    if (!rules)
        return s;
    const PuzzleView::Settings d;
    s.placement.scale = readRuleSetting(*rules, "BoardScale", d.placement.scale, BoardViewBounds::SCALE);
    s.placement.offset = readRuleSetting(*rules, "BoardOffset", d.placement.offset, BoardViewBounds::OFFSET);
    s.moveSnapTime = readRuleSetting(*rules, "BoardMoveSnapTime", d.moveSnapTime, BoardViewBounds::SECONDS);
    s.moveSnapAcceleration =
        readRuleSetting(*rules, "BoardMoveSnapAcceleration", d.moveSnapAcceleration, BoardViewBounds::POWER);
    return s;
}

// Row is also the answer when there is no controller or no drag. The handlers that start a snap
// therefore get the right axis only while the controller still reports its column drag at the
// moment it sends the signal.
SnapAnimation::Axis dragAxisOf(const PuzzleController* controller)
{
    return controller && controller->isColumnDragActive() ? SnapAnimation::Axis::Column : SnapAnimation::Axis::Row;
}

} // namespace

// The order of the members matters: the settings feed the layout and the snap, and the looks load
// their particle pools through the bursts, so both must be built before their users. The star
// regions and line combos receive a loader that goes through m_looks, which must be there whenever
// they call it.
PuzzleView::PuzzleView(PuzzleModel& model, GameContext& context)
    : m_model(&model),
      m_context(&context),
      m_settings(readSettings(context.m_gameRules)),
      m_layout(m_settings.placement),
      m_bursts(std::make_unique<ResourceBursts>(context)),
      m_looks(std::make_unique<PuzzleLooks>(context, *m_bursts)),
      m_blocks(std::make_unique<BoardBlocks>(context)),
      m_sounds(std::make_unique<BoardSounds>(context)),
      m_marker(std::make_unique<SelectionMarker>()),
      m_starRegions(std::make_unique<StarRegions>([this](const std::string& file) { return m_looks->loadModel(file); })),
      m_lineCombos(std::make_unique<LineComboModels>([this](const std::string& file) { return m_looks->loadModel(file); })),
      m_hud(std::make_unique<PuzzleHud>(context.m_guiSystem)),
      m_snap(std::make_unique<SnapAnimation>(
          SnapAnimation::Settings{.time = m_settings.moveSnapTime, .acceleration = m_settings.moveSnapAcceleration}))
{
    m_modelConnections.push_back(model.resourcesChanged.connect(
        [this](std::int32_t attack, std::int32_t boost, std::int32_t defense, std::int32_t disrupt) {
            onResourcesChanged(attack, boost, defense, disrupt);
        }));
    m_modelConnections.push_back(model.boardLockChanged.connect([this](std::int32_t axis) { onBoardLockChanged(axis); }));
    // The render system may be absent, and then there is no reset to listen for. After a device
    // reset the blocks are given the current set's textures again.
    if (tamsic::graphics::RenderSystem* renderSystem = context.m_renderSystem) {
        m_renderConnections.push_back(renderSystem->deviceReset.connect([this] { reapplyTextures(); }));
    }
    m_boostModel = m_looks->loadModel("puzzle_boost.bpm");
    // Runs last because it calls into nearly every helper. It leaves the view hidden and without a
    // content set until a round or a look switch picks one.
    clearBlocks();
}

PuzzleView::~PuzzleView()
{
    // The handlers capture this, so the connections go first and no signal can reach a view that
    // is half torn down. The particles are returned while the looks and the bursts both still
    // exist.
    m_controllerConnections.clear();
    m_boardConnections.clear();
    m_modelConnections.clear();
    m_renderConnections.clear();
    for (const std::shared_ptr<PuzzleContentSet>& set : {m_looks->getNormal(), m_looks->getDPC()})
        m_bursts->returnAll(*set);
}

const std::shared_ptr<PuzzleContentSet>& PuzzleView::getNormalSet() const { return m_looks->getNormal(); }

const std::shared_ptr<PuzzleContentSet>& PuzzleView::getDPCSet() const { return m_looks->getDPC(); }

std::shared_ptr<GfxBlockElement> PuzzleView::getVisual(const std::shared_ptr<BlockElement>& element) const
{
    return m_blocks->getVisual(element);
}

std::size_t PuzzleView::getVisualCount() const { return m_blocks->getVisuals().size(); }

std::size_t PuzzleView::getPoolSize(BlockKind kind) const { return m_blocks->getPoolSize(kind); }

std::size_t PuzzleView::getLineSetSize() const { return m_blocks->getLineSet().size(); }

std::size_t PuzzleView::getFallingCount() const { return m_blocks->getFallingCount(); }

std::size_t PuzzleView::getStarRegionCount() const { return m_starRegions->size(); }

std::string PuzzleView::getMarkerAnimation() const { return m_marker->getAnimation(); }

bool PuzzleView::isLocked() const { return m_marker->isLocked(); }

std::int32_t PuzzleView::getLockAxisShown() const { return m_marker->getLockAxisShown(); }

std::size_t PuzzleView::getActiveLineComboCount() const { return m_lineCombos->getActive().size(); }

const std::vector<std::shared_ptr<ModelEntity>>& PuzzleView::getActiveLineCombos() const
{
    return m_lineCombos->getActive();
}

float PuzzleView::getDisplayedOffset() const { return m_snap->getDisplayedOffset(); }

bool PuzzleView::isSnapRunning() const { return m_snap->isRunning(); }

// ---------------------------------------------------------------------------------------------------
// Game operations

void PuzzleView::setController(PuzzleController* controller)
{
    // Clearing first keeps the old controller from reaching this view, and keeps a second call
    // with the same controller from connecting each handler twice. Null detaches: the marker is
    // told as well, and update() then does nothing.
    m_controllerConnections.clear();
    m_controller = controller;
    m_marker->setController(controller);
    if (!controller)
        return;
    m_controllerConnections.push_back(controller->grabbed.connect([this] { onGrabbed(); }));
    m_controllerConnections.push_back(controller->lineSelected.connect(
        [this](std::int32_t index, Board::Axis axis) { onLineSelected(index, axis); }));
    m_controllerConnections.push_back(controller->dragDirection.connect(
        [this](Board::Step step, PuzzleController::MoveSound sound) { onDragDirection(step, sound); }));
    m_controllerConnections.push_back(controller->snap.connect(
        [this](PuzzleController::Snap how, float from, float to) { onSnap(how, from, to); }));
    m_controllerConnections.push_back(controller->moveReleased.connect(
        [this](float lastOffset, float offset) { onMoveReleased(lastOffset, offset); }));
    m_controllerConnections.push_back(controller->selectionMoved.connect(
        [this](std::int32_t, std::int32_t) { m_sounds->play("/global/sfx/puzzle/PuzzleMarkerMove"); }));
    m_controllerConnections.push_back(
        controller->lockedMoveRejected.connect([this] { m_sounds->play("/global/sfx/rsa/PuzzleLockRowLocked"); }));
    m_controllerConnections.push_back(
        controller->cellCrossed.connect([this] { m_sounds->play("/global/sfx/puzzle/PuzzleRowMouseMove"); }));
}

void PuzzleView::attachBoard()
{
    // The old board's signals are dropped even when the model has no board now; in that case the
    // layout keeps its previous size.
    m_boardConnections.clear();
    const std::shared_ptr<Board> board = m_model->getBoard();
    if (!board)
        return;
    m_layout.setSize(board->getWidth(), board->getHeight());
    // Both sides are widened before the product, so it is not formed in 32 bits. A board of 8 by
    // 12 asks for 96.
    m_blocks->grow(static_cast<std::size_t>(board->getWidth()) * static_cast<std::size_t>(board->getHeight()));
    m_boardConnections.push_back(board->elementAdded.connect([this](const Board::ElementPtr& e) { onElementAdded(e); }));
    m_boardConnections.push_back(board->elementRemoved.connect([this](const Board::ElementPtr& e) { onElementRemoved(e); }));
    m_boardConnections.push_back(
        board->elementLanded.connect([this](const Board::ElementPtr&) { m_sounds->play("/global/sfx/puzzle/PuzzleFillDrop"); }));
    m_boardConnections.push_back(board->elementFalling.connect(
        [this](const Board::ElementPtr& e, std::int32_t distance) { onElementFalling(e, distance); }));
    m_boardConnections.push_back(
        board->starRegionAdded.connect(
            [this](std::int32_t x, std::int32_t y) { m_starRegions->add(x, y, m_currentSet.get(), m_layout); }));
    m_boardConnections.push_back(board->starRegionCompleted.connect(
        [this](std::int32_t x, std::int32_t y, std::int32_t) { m_starRegions->complete(x, y); }));
    m_boardConnections.push_back(board->combosExploded.connect(
        [this](const Board::ComboList& combos, std::int32_t chain) { onCombosExploded(combos, chain); }));
}

void PuzzleView::onRoundStarted()
{
    // Has to come first, since it drops the current set and would undo the choice made below. It
    // also restarts the movies but leaves the HUD's faded flag alone, which is why resetFade()
    // follows.
    clearBlocks();
    m_sounds->allowPoisonHighlight();
    m_hud->resetFade();
    setCurrentSet(m_looks->getNormal());
    setupContent(localCity());
    m_marker->play("inactive", Playback::Loop);
}
void PuzzleView::reset()
{
    // Stops what is in motion but, unlike clearBlocks(), keeps the block visuals, the content set,
    // the star regions and the visibility, so the board can go on being drawn.
    m_blocks->dropLine();
    m_blocks->stopFalls();
    m_snap->stop();
    m_sounds->silence();
    m_marker->unlock();
    m_fresh = false;
    if (m_currentSet)
        m_bursts->returnAll(*m_currentSet);
}
void PuzzleView::clearBlocks()
{
    // From here on there is no current set to ask for its particles, so the pools of both looks
    // are emptied by name further down. That also covers particles left over from either look.
    setCurrentSet(nullptr);
    m_fresh = false;
    m_blocks->clear();
    m_snap->stop();
    m_hud->restartAll();
    m_marker->clear();
    m_spawnSound = true;
    m_sounds->silence();
    m_starRegions->clear();
    m_bursts->returnAll(*m_looks->getNormal());
    m_bursts->returnAll(*m_looks->getDPC());
    m_lineCombos->clear();
    m_visible = false;
}

// Both pointers change together here so that the marker does not go on using a look the view has
// left. The marker gets a raw pointer; the sets themselves are owned by m_looks for the life of
// the view.
void PuzzleView::setCurrentSet(const std::shared_ptr<PuzzleContentSet>& set)
{
    m_currentSet = set;
    m_marker->setLook(set.get());
}
void PuzzleView::switchSet(const std::shared_ptr<PuzzleContentSet>& set, std::int32_t city)
{
    m_blocks->dropLine();
    m_snap->stop();
    // The particles belong to the set that spawned them, so they must go back before the pointer
    // changes. Afterwards returnAll() would be given the new set and the old particles would stay
    // out.
    if (m_currentSet)
        m_bursts->returnAll(*m_currentSet);
    setCurrentSet(set);
    setupContent(city);
}
void PuzzleView::activateDPC() { switchSet(m_looks->getDPC(), 0); }

void PuzzleView::deactivateDPC()
{
    tamsic::util::log(LogLevel::Trace, "PuzzleView::deactivateDPC()");
    // The switch comes before the amounts are sent, because onResourcesChanged() chooses the bar's
    // look from the current set. While the challenge set was still current, the attack amount
    // would go out as a score.
    switchSet(m_looks->getNormal(), localCity());
    m_hud->restartResourceBar();
    m_hud->resetFade();
    const Player* player = m_model->getLocalPlayer();
    if (!player)
        return;
    // The bar has just been restarted, so the amounts are sent at once and do not wait for the
    // next change in the model.
    onResourcesChanged(player->getResource(ResourceKind::Attack), player->getResource(ResourceKind::Boost),
                       player->getResource(ResourceKind::Defense), player->getResource(ResourceKind::Disrupt));
}

std::int32_t PuzzleView::localCity() const
{
    const Player* player = m_model->getLocalPlayer();
    return player ? player->getCity() : 0;
}

bool PuzzleView::isLocalPlayerInDPC() const
{
    const Player* player = m_model->getLocalPlayer();
    return player && player->isInDPC();
}

void PuzzleView::setupContent(std::int32_t city)
{
    if (!m_currentSet || !m_looks->place(*m_currentSet, city, m_layout))
        return;
    layoutResourceBar();
    reapplyTextures();
}
void PuzzleView::reapplyTextures()
{
    // A device reset can arrive between rounds, when there is no set.
    if (m_currentSet)
        m_blocks->setTextures(m_currentSet->blockTextures);
}
// ---------------------------------------------------------------------------------------------------
// Layout

Vector3 PuzzleView::cellToWorld(std::int32_t x, std::int32_t y) const { return m_layout.cellToWorld(x, y); }

Vector3 PuzzleView::cellLocalPosition(float x, float y) const { return m_layout.cellLocalPosition(x, y); }

std::vector<float> PuzzleView::lineDrawPlaces(std::int32_t place, float start, float offset, std::int32_t length)
{
    return BoardLayout::lineDrawPlaces(place, start, offset, length);
}

// ---------------------------------------------------------------------------------------------------
// Board signals

void PuzzleView::onElementAdded(const std::shared_ptr<BlockElement>& element)
{
    // Without a set the block gets no visual at all, and the spawn sound plays only when add()
    // reports success.
    if (!m_currentSet || !m_blocks->add(element, m_currentSet->currentFrame, m_layout, m_fresh))
        return;
    if (m_spawnSound)
        m_sounds->play("global/sfx/puzzle/BlockSpawn");
}
void PuzzleView::onElementRemoved(const std::shared_ptr<BlockElement>& element) { m_blocks->remove(element); }
void PuzzleView::onElementFalling(const std::shared_ptr<BlockElement>& element, std::int32_t distance)
{
    m_blocks->startFalling(element, distance);
}
void PuzzleView::onCombosExploded(const std::vector<BoardCombo>& combos, std::int32_t chain)
{
    // The explosion ends the drag: the selected line, running falls and the snap are all dropped
    // before any feedback is worked out.
    m_blocks->dropLine();
    m_blocks->stopFalls();
    m_snap->stop();
    std::int64_t exploded = 0;
    for (const BoardCombo& combo : combos)
        exploded += combo.size;
    // A clear means that the sizes of the combos add up to every cell of the board in the first
    // step of a chain. On an 8 by 12 board, combos of 40 and 56 give 96 and count; the same sizes
    // at chain 1 do not. The sum and the product are both 64-bit. Without the chain movie, the
    // explosion takes the ordinary path below.
    const bool boardCleared = m_hud->getChainCombo() && !combos.empty() && combos.front().chain == 0 &&
                              exploded == static_cast<std::int64_t>(m_layout.getWidth()) * m_layout.getHeight();
    if (boardCleared) {
        m_sounds->play("/global/sfx/puzzle/BoardClear");
        m_hud->showBoardCleared();
        // A clear replaces the usual feedback, so no combo sound, particles, line combos or combo
        // count follow.
        return;
    }
    const std::int32_t comboCount = static_cast<std::int32_t>(combos.size());
    // Chain 2 plays the chain sound with "Chain" at 2, whatever the number of combos. Chain 0 with
    // three combos plays the combo sound with "ComboSize" at 3.
    if (chain > 0)
        m_sounds->play("/global/sfx/puzzle/ChainCombo", "Chain", static_cast<float>(chain));
    else
        m_sounds->play("/global/sfx/puzzle/PuzzleCombo", "ComboSize", static_cast<float>(comboCount));
    for (const BoardCombo& combo : combos)
        for (const std::shared_ptr<BlockElement>& element : combo.elements) {
            if (!element)
                continue;
            if (element->isStar())
                m_sounds->play("/global/sfx/puzzle/StarSegmentTransformed");
            spawnResourceParticles(*element);
        }
    PuzzleHud::LineCombo lineCombo = PuzzleHud::LineCombo::None;
    for (const BoardCombo& combo : combos)
        for (const ComboLine& line : combo.lines) {
            m_sounds->play("/global/sfx/puzzle/LineCombo", "Chain", static_cast<float>(chain));
            // Each line gets its own sound and model, but the HUD only learns that there was at
            // least one.
            lineCombo = PuzzleHud::LineCombo::Made;
            showLineCombo(line.isRow ? Board::Axis::Row : Board::Axis::Column, line.index);
        }
    m_hud->showCombos(comboCount, chain, lineCombo);
}

void PuzzleView::showLineCombo(Board::Axis axis, std::int32_t index)
{
    if (!m_currentSet)
        return;
    const bool row = axis == Board::Axis::Row;
    const Vector3 k = m_layout.blockScale();
    // Finds the middle of the line. With a width of 8 the cells run from 0 to 7, and 8 / 2 - 0.5 =
    // 3.5 lies halfway between cells 3 and 4. The index fixes the other coordinate.
    const Vector3 place =
        row ? cellLocalPosition(static_cast<float>(m_layout.getWidth()) / 2.0f - 0.5f, static_cast<float>(index))
            : cellLocalPosition(static_cast<float>(index), static_cast<float>(m_layout.getHeight()) / 2.0f - 0.5f);
    m_lineCombos->show(m_currentSet->currentFrame, {place.x, place.y, place.z + k.x}, m_layout.overlayScale(),
                      row ? BoardLayout::quarterTurnAboutZ() : tamsic::util::Quaternion{});
}
void PuzzleView::spawnResourceParticles(const BlockElement& element)
{
    if (!m_currentSet)
        return;
    // Only poison has a fresh variant; other kinds use their own pool whatever the flag says.
    const bool fresh = element.getKind() == BlockKind::Poison && m_fresh;
    const std::int32_t key = fresh ? ResourceBursts::FRESH_POISON_KEY : toWire(element.getKind());
    m_bursts->spawn(*m_currentSet, key,
                   cellLocalPosition(static_cast<float>(element.getX()), static_cast<float>(element.getY())),
                   m_layout.blockScale());
}

// ---------------------------------------------------------------------------------------------------
// Controller signals

void PuzzleView::onGrabbed()
{
    m_sounds->play("/global/sfx/puzzle/PuzzleRowGrab");
    m_marker->onGrabbed();
}
void PuzzleView::onLineSelected(std::int32_t index, Board::Axis axis)
{
    // The previous line and its snap must be gone before the new line is selected, or the new
    // blocks would take over an offset that belongs to the old ones. Without a board nothing is
    // selected, but the old line is still let go.
    m_snap->stop();
    m_blocks->dropLine();
    if (const std::shared_ptr<Board> board = m_model->getBoard())
        m_blocks->selectLine(*board, index, axis, m_layout);
    refreshComboFlags();
}
void PuzzleView::onDragDirection(Board::Step step, PuzzleController::MoveSound sound)
{
    if (sound == PuzzleController::MoveSound::Play)
        m_sounds->startRowMove();
    m_snap->stop();
    // Starts the shown offset where the controller's drag is now. A missing controller or a
    // non-finite offset counts as 0.
    m_snap->jumpTo(m_controller ? finiteOr(m_controller->getOffset(), 0.0f) : 0.0f);
    m_marker->onDragDirection(step);
}
void PuzzleView::onSnap(PuzzleController::Snap how, float from, float to)
{
    m_sounds->stopRowMove();
    // Only an animated snap of a selected line between finite ends is started; in the other cases
    // the sound still stops and the marker is still told.
    if (how == PuzzleController::Snap::Animate && !m_blocks->getLineSet().empty() && std::isfinite(from) && std::isfinite(to))
        m_snap->startSnap(from, to, dragAxisOf(m_controller));
    if (m_controller && (m_controller->isColumnDragActive() || m_controller->isRowDragActive()))
        updateComboPreview();
    m_marker->onSnap();
}

void PuzzleView::onMoveReleased(float lastOffset, float offset)
{
    m_snap->stop();
    if (!m_blocks->getLineSet().empty() && std::isfinite(lastOffset) && std::isfinite(offset)) {
        m_sounds->play("/global/sfx/puzzle/PuzzleRowPlace");
        // The line is not dropped here. Its blocks stay in the line set while the release runs,
        // and update() lets them go when the snap reports ReleaseLanded.
        m_snap->startRelease(lastOffset, offset, dragAxisOf(m_controller));
    }
    m_marker->onMoveReleased();
}

void PuzzleView::updateArrows() { m_marker->updateArrows(); }
void PuzzleView::onBoardLockChanged(std::int32_t axis) { m_marker->onBoardLockChanged(axis); }
// ---------------------------------------------------------------------------------------------------
// Steps

void PuzzleView::preUpdate()
{
    // The frame, particles and marker model belong to the set and are skipped without one; line
    // combos, blocks and the snap are stepped regardless.
    if (m_currentSet) {
        if (m_currentSet->currentFrame)
            m_currentSet->currentFrame->update();
        m_bursts->preUpdate(*m_currentSet);
        if (m_currentSet->marker)
            m_currentSet->marker->update();
    }
    m_lineCombos->preUpdate();
    m_blocks->preUpdate();
    m_snap->beginStep();
}

void PuzzleView::update(float dt)
{
    // A NaN or infinite step is refused before it can be added to the clocks and positions the
    // helpers keep, where it would stay.
    if (!m_currentSet || !m_controller || !std::isfinite(dt))
        return;
    // The snap moves first so that a line that lands is released before placeResting(), and its
    // blocks can be placed with the resting ones in this same step.
    if (m_snap->advance(dt, finiteOr(m_controller->getOffset(), 0.0f)) == SnapAnimation::Event::ReleaseLanded)
        m_blocks->dropLine();
    m_blocks->placeResting(m_layout);
    m_blocks->placeFalling(m_layout);
    const std::shared_ptr<Board> board = m_model->getBoard();
    // Repeated on each step because the offset changes while the player drags, and with it the
    // combos the move would make. An active board is left alone.
    if ((m_controller->isColumnDragActive() || m_controller->isRowDragActive()) && board && !board->isActive())
        updateComboPreview();
    m_blocks->update(dt, board.get(), isLocalPlayerInDPC());
    m_lineCombos->advance(dt);
    m_marker->update(dt);
    m_bursts->advance(*m_currentSet, dt);
    m_blocks->advanceFalls(dt, board.get());
    if (m_currentSet->frameIdle)
        m_currentSet->frameIdle->addTime(dt);
    // Asked last, so the sound follows the combo state that this step has just worked out.
    m_sounds->updatePoisonHighlight(m_blocks->isPoisonInCombo());
}
void PuzzleView::updateComboPreview()
{
    const std::shared_ptr<Board> board = m_model->getBoard();
    // onSnap() calls this without looking at the board, so the tests are made here too. A layout
    // without cells has no line to shift.
    if (!board || board->isActive() || !m_controller || m_layout.getWidth() <= 0 || m_layout.getHeight() <= 0)
        return;
    // Row is the fallback and not a sign of a row drag, so callers first check that one of the two
    // drags is active.
    const Board::Axis drag = m_controller->isColumnDragActive() ? Board::Axis::Column : Board::Axis::Row;
    m_blocks->previewCombos(*board, drag, m_controller->getOffset(), m_layout);
}
void PuzzleView::refreshComboFlags()
{
    if (const std::shared_ptr<Board> board = m_model->getBoard())
        m_blocks->refreshComboFlags(*board);
}
// ---------------------------------------------------------------------------------------------------
// Drawing

void PuzzleView::render(float dt, float alpha)
{
    if (!m_visible || !m_currentSet || !std::isfinite(alpha))
        return;
    const tamsic::util::Matrix4& view = m_context->m_viewMatrix;
    const tamsic::util::Matrix4& projection = m_context->m_projectionMatrix;
    const bool dragging = m_controller && (m_controller->isColumnDragActive() || m_controller->isRowDragActive());
    // During a drag, or while a line is selected, the combo flags come from the preview of the
    // shifted line. Refreshing them from the board as it stands would overwrite that preview, so
    // it is done only when neither applies.
    if (!m_controller || (m_blocks->getLineSet().empty() && !dragging))
        refreshComboFlags();
    // The blocks and the selected line are clipped to the board, since a shifted line can reach
    // past its edge. The test is switched off again before the frame, stars, line combos and
    // marker, which may extend beyond that rectangle.
    applyScissor();
    m_blocks->renderResting(dt, alpha, view, projection);
    m_blocks->renderFalling(dt, alpha, view, projection);
    renderSelectedLine(dt, alpha, view, projection);
    if (tamsic::graphics::RenderStates* states = m_context->m_renderSystem->getRenderStates())
        states->disableScissorTest();
    if (m_currentSet->currentFrame)
        m_currentSet->currentFrame->render(dt, alpha, view, projection);
    m_starRegions->render(dt, alpha, view, projection);
    m_lineCombos->render(dt, alpha, view, projection);
    m_marker->render(dt, alpha, view, projection, m_layout);
}

std::optional<BoardLayout::ScreenRect> PuzzleView::getScreenRect() const
{
    // A hidden view has no rectangle, and without a render system there is no screen size to
    // project onto.
    if (!m_visible || m_context->m_renderSystem == nullptr)
        return std::nullopt;
    const tamsic::graphics::RenderMode& mode = m_context->m_renderSystem->getRenderMode();
    return m_layout.screenRect(m_context->m_viewMatrix, m_context->m_projectionMatrix, static_cast<float>(mode.width),
                               static_cast<float>(mode.height));
}

void PuzzleView::applyScissor()
{
    tamsic::graphics::RenderStates* states = m_context->m_renderSystem->getRenderStates();
    if (!states)
        return;
    if (const std::optional<BoardLayout::ScreenRect> rect = getScreenRect())
        states->setScissorRect((*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]);
}
void PuzzleView::renderSelectedLine(float dt, float alpha, const tamsic::util::Matrix4& view,
                                    const tamsic::util::Matrix4& projection)
{
    if (m_blocks->getLineSet().empty() || !m_controller)
        return;
    const float d = m_snap->getDisplayedOffsetAt(alpha);
    // After a release the controller may no longer report the drag while the animation is still
    // running, so the snap's own axis is asked as well. Without it a released column would be
    // drawn as a row.
    const bool columns = m_controller->isColumnDragActive() || m_snap->isRunningAlong(SnapAnimation::Axis::Column);
    for (const auto& [weakElement, visual] : m_blocks->getLineSet()) {
        const std::shared_ptr<BlockElement> element = weakElement.lock();
        // The line set holds its elements weakly, so a block that has since been destroyed is
        // passed over.
        if (!element)
            continue;
        // The coordinate that runs along the line: y in a column, x in a row. The other one stays
        // fixed while the line shifts.
        const std::int32_t place = columns ? element->getY() : element->getX();
        // A block can have more than one place, as when it leaves at one end and comes in at the
        // other. The one visual is then moved and drawn once for each place, and keeps the last
        // position.
        for (const float at : lineDrawPlaces(place, m_snap->getStart(), d, columns ? m_layout.getHeight() : m_layout.getWidth())) {
            visual->setPosition(columns ? cellLocalPosition(static_cast<float>(element->getX()), at)
                                        : cellLocalPosition(at, static_cast<float>(element->getY())));
            visual->render(dt, alpha, view, projection);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// HUD

void PuzzleView::onResourcesChanged(std::int32_t attack, std::int32_t boost, std::int32_t defense,
                                    std::int32_t disrupt)
{
    // Without a current set the bar shows the four plain amounts.
    const auto look = m_currentSet && m_currentSet == m_looks->getDPC() ? PuzzleHud::BarLook::ChallengeScore
                                                               : PuzzleHud::BarLook::Resources;
    // The rule is read only for the challenge score, with 3 as the fallback; the plain look
    // ignores this time.
    float decreaseTime = 3.0f;
    if (look == PuzzleHud::BarLook::ChallengeScore && m_context->m_gameRules)
        decreaseTime = readRuleSetting(*m_context->m_gameRules, "DPCDecreaseLOIScoreTime", 3.0f,
                                             SettingRange::NotNegative);
    m_hud->showResources(attack, boost, defense, disrupt, look, decreaseTime);
}

void PuzzleView::layoutResourceBar() { m_hud->layoutResourceBar(); }

void PuzzleView::fadeOutResourceBar(float time) { m_hud->fadeOutResourceBar(time); }

void PuzzleView::fadeInResourceBar(float time) { m_hud->fadeInResourceBar(time); }

void PuzzleView::setNumMissileBoostsLeft(std::int32_t count) { m_hud->setNumMissileBoostsLeft(count); }

void PuzzleView::setHudFrozen(bool frozen) { m_hud->setFrozen(frozen); }

void PuzzleView::renderHud()
{
    if (!m_visible || !m_currentSet)
        return;
    // Only the resource bar is placed on each frame. The two feedback movies keep the place they
    // got at construction or at the last resize.
    layoutResourceBar();
    m_hud->render();
}

} // namespace qv
