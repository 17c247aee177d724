#include "game/client/puzzleview/PuzzleView.h"

#include "engine/media/SoundSystem.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/graphics/RenderMode.h"
#include "engine/graphics/RenderStates.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Texture2D.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/Model.h"
#include "engine/scene/ModelEntity.h"
#include "game/context/GameContext.h"
#include "game/shared/Player.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/board/Board.h"
#include "game/client/puzzleview/ComboPreview.h"
#include "game/shared/RuleSetting.h"
#include "game/client/puzzleview/GfxBlockElement.h"
#include "game/client/puzzleview/PuzzleController.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace qv {

using tamsic::util::Vector3;
using tamsic::scene::AnimationState;
using tamsic::scene::ModelEntity;
using tamsic::scene::Playback;
using tamsic::util::LogLevel;
using tamsic::util::finiteOr;

namespace {

constexpr float FRAME_AUTHORED_SIZE = 8.0f;
constexpr float OVERLAY_SCALE = 1.05f;
constexpr float HALF_TURN = 3.14159265f;
constexpr float QUARTER_TURN = HALF_TURN / 2.0f;

PuzzleView::Settings readSettings(const tamsic::util::ConfigFile* rules)
{
    PuzzleView::Settings s;
    if (!rules)
        return s;
    const PuzzleView::Settings d;
    s.boardScale = readRuleSetting(*rules, "BoardScale", d.boardScale, SettingRange::Finite);
    s.boardOffset = readRuleSetting(*rules, "BoardOffset", d.boardOffset, SettingRange::Finite);
    s.moveSnapTime = readRuleSetting(*rules, "BoardMoveSnapTime", d.moveSnapTime, SettingRange::Positive);
    s.moveSnapAcceleration =
        readRuleSetting(*rules, "BoardMoveSnapAcceleration", d.moveSnapAcceleration, SettingRange::Positive);
    return s;
}

float wrap(float value, float length)
{
    if (length <= 0.0f)
        return 0.0f;
    float wrapped = std::fmod(value, length);
    if (wrapped < 0.0f)
        wrapped += length;
    return wrapped >= length ? 0.0f : wrapped;
}

tamsic::util::Quaternion quarterTurnAboutZ()
{
    return tamsic::util::quaternionFromAxisAngle({0.0f, 0.0f, 1.0f}, QUARTER_TURN);
}

std::shared_ptr<AnimationState> playClip(const std::shared_ptr<ModelEntity>& model, const std::string& name,
                                         Playback playback)
{
    if (!model)
        return nullptr;
    model->disableAllAnimations();
    std::shared_ptr<AnimationState> state = model->getAnimationState(name);
    if (!state)
        return nullptr;
    state->setEnabled(true);
    state->setLoop(playback == Playback::Loop);
    state->setTime(0.0f);
    return state;
}

} // namespace

PuzzleView::PuzzleView(PuzzleModel& model, GameContext& context)
    : m_model(&model),
      m_context(&context),
      m_settings(readSettings(context.m_gameRules)),
      m_bursts(context),
      m_blockPool(context),
      m_lineCombos([this](const std::string& file) { return loadModel(file); }),
      m_hud(context.m_guiSystem),
      m_snap({.time = m_settings.moveSnapTime, .acceleration = m_settings.moveSnapAcceleration})
{
    m_normalSet = createNormalSet();
    m_dpcSet = createDPCSet();
    m_modelConnections.push_back(model.resourcesChanged.connect(
        [this](std::int32_t attack, std::int32_t boost, std::int32_t defense, std::int32_t disrupt) {
            onResourcesChanged(attack, boost, defense, disrupt);
        }));
    m_modelConnections.push_back(model.boardLockChanged.connect([this](std::int32_t axis) { onBoardLockChanged(axis); }));
    if (tamsic::graphics::RenderSystem* renderSystem = context.m_renderSystem) {
        m_renderConnections.push_back(renderSystem->deviceReset.connect([this] { reapplyTextures(); }));
    }
    if (context.m_soundSystem)
        context.m_soundSystem->getEvent("/global/sfx/puzzle/PuzzleRowMove", m_rowMoveSound);
    m_boostModel = loadModel("puzzle_boost.bpm");
    clearBlocks();
}

PuzzleView::~PuzzleView()
{
    m_controllerConnections.clear();
    m_boardConnections.clear();
    m_modelConnections.clear();
    m_renderConnections.clear();
    for (const std::shared_ptr<PuzzleContentSet>& set : {m_normalSet, m_dpcSet})
        m_bursts.returnAll(*set);
}

std::shared_ptr<ModelEntity> PuzzleView::loadModel(const std::string& file) const
{
    if (!m_context->m_renderSystem || !m_context->m_resourceManager)
        return nullptr;
    return tamsic::scene::createModelEntity(file, *m_context->m_renderSystem, *m_context->m_resourceManager,
                                            tamsic::scene::ModelCopy::Shared);
}

std::shared_ptr<PuzzleContentSet> PuzzleView::createNormalSet()
{
    auto set = std::make_shared<PuzzleContentSet>();
    loadPuzzleFrame(*set, 0, "PirateShip_PuzzleFrame.bpm");
    loadPuzzleFrame(*set, 1, "HauntedHouse_PuzzleFrame.bpm");
    loadSelection(*set, "puzzle_marker.bpm", "puzzle_selection_highlight.bpm");
    m_bursts.loadPool(*set, toWire(BlockKind::Attack), "resource_particles_attack.ps");
    m_bursts.loadPool(*set, toWire(BlockKind::Defense), "resource_particles_defense.ps");
    m_bursts.loadPool(*set, toWire(BlockKind::Boost), "resource_particles_boost.ps");
    m_bursts.loadPool(*set, toWire(BlockKind::Disrupt), "resource_particles_disrupt.ps");
    loadBlockTextures(*set, BlockKind::Attack, "puzzle_block_attack.dds", "puzzle_block_attack_highlight.dds");
    loadBlockTextures(*set, BlockKind::Defense, "puzzle_block_defense.dds", "puzzle_block_defense_highlight.dds");
    loadBlockTextures(*set, BlockKind::Boost, "puzzle_block_boost.dds", "puzzle_block_boost_highlight.dds");
    loadBlockTextures(*set, BlockKind::Disrupt, "puzzle_block_disrupt.dds", "puzzle_block_disrupt_highlight.dds");
    return set;
}

std::shared_ptr<PuzzleContentSet> PuzzleView::createDPCSet()
{
    auto set = std::make_shared<PuzzleContentSet>();
    loadPuzzleFrame(*set, 0, "puzzle_frame_dpc.bpm");
    loadSelection(*set, "puzzle_dpc_selection_frame.bpm", "puzzle_dpc_selection_highlight.bpm");
    m_bursts.loadPool(*set, toWire(BlockKind::Attack), "resource_particles_dpc_bat.ps");
    m_bursts.loadPool(*set, toWire(BlockKind::Defense), "resource_particles_dpc_skull.ps");
    m_bursts.loadPool(*set, toWire(BlockKind::Boost), "resource_particles_dpc_bones.ps");
    m_bursts.loadPool(*set, toWire(BlockKind::Disrupt), "resource_particles_dpc_casket.ps");
    m_bursts.loadPool(*set, toWire(BlockKind::Poison), "resource_particles_dpc_poison.ps");
    m_bursts.loadPool(*set, ResourceBursts::FRESH_POISON_KEY, "resource_particles_dpc_fresh.ps");
    loadBlockTextures(*set, BlockKind::Attack, "puzzle_block_dpc_bat.dds", "puzzle_block_dpc_bat_highlight.dds");
    loadBlockTextures(*set, BlockKind::Defense, "puzzle_block_dpc_skull.dds", "puzzle_block_dpc_skull_highlight.dds");
    loadBlockTextures(*set, BlockKind::Boost, "puzzle_block_dpc_bones.dds", "puzzle_block_dpc_bones_highlight.dds");
    loadBlockTextures(*set, BlockKind::Disrupt, "puzzle_block_dpc_spider.dds", "puzzle_block_dpc_spider_highlight.dds");
    loadBlockTextures(*set, BlockKind::Poison, "poison_block.dds", "fresh_block.dds");
    return set;
}

void PuzzleView::loadPuzzleFrame(PuzzleContentSet& set, std::int32_t city, const std::string& file)
{
    std::shared_ptr<ModelEntity> frame = loadModel(file);
    if (!frame) {
        tamsic::util::log(LogLevel::Error, "PuzzleView::loadPuzzleFrame() - Unable to load puzzle frame: ", file);
        return;
    }
    set.frames[city] = frame;
}

void PuzzleView::loadSelection(PuzzleContentSet& set, const std::string& marker, const std::string& highlight)
{
    set.marker = loadModel(marker);
    set.columnHighlight = loadModel(highlight);
    set.rowHighlight = loadModel(highlight);
}

void PuzzleView::loadBlockTextures(PuzzleContentSet& set, BlockKind kind, const std::string& texture,
                                   const std::string& alternate)
{
    if (!m_context->m_resourceManager)
        return;
    tamsic::ResourceFolder<tamsic::graphics::Texture2D>& folder = m_context->m_resourceManager->getTexture2DFolder();
    set.blockTextures[kind] = {folder.get(texture).lock(), folder.get(alternate).lock()};
}

std::shared_ptr<GfxBlockElement> PuzzleView::getVisual(const std::shared_ptr<BlockElement>& element) const
{
    const auto found = m_visuals.find(element);
    return found == m_visuals.end() ? nullptr : found->second;
}

// ---------------------------------------------------------------------------------------------------
// Game operations

void PuzzleView::setController(PuzzleController* controller)
{
    m_controllerConnections.clear();
    m_controller = controller;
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
        [this](std::int32_t, std::int32_t) { playSound("/global/sfx/puzzle/PuzzleMarkerMove"); }));
    m_controllerConnections.push_back(
        controller->lockedMoveRejected.connect([this] { playSound("/global/sfx/rsa/PuzzleLockRowLocked"); }));
    m_controllerConnections.push_back(
        controller->cellCrossed.connect([this] { playSound("/global/sfx/puzzle/PuzzleRowMouseMove"); }));
}

void PuzzleView::attachBoard()
{
    m_boardConnections.clear();
    const std::shared_ptr<Board> board = m_model->getBoard();
    if (!board)
        return;
    m_width = board->getWidth();
    m_height = board->getHeight();
    m_blockPool.grow(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
    m_boardConnections.push_back(board->elementAdded.connect([this](const Board::ElementPtr& e) { onElementAdded(e); }));
    m_boardConnections.push_back(board->elementRemoved.connect([this](const Board::ElementPtr& e) { onElementRemoved(e); }));
    m_boardConnections.push_back(
        board->elementLanded.connect([this](const Board::ElementPtr&) { playSound("/global/sfx/puzzle/PuzzleFillDrop"); }));
    m_boardConnections.push_back(board->elementFalling.connect(
        [this](const Board::ElementPtr& e, std::int32_t distance) { onElementFalling(e, distance); }));
    m_boardConnections.push_back(
        board->starRegionAdded.connect([this](std::int32_t x, std::int32_t y) { onStarRegionAdded(x, y); }));
    m_boardConnections.push_back(board->starRegionCompleted.connect(
        [this](std::int32_t x, std::int32_t y, std::int32_t) { onStarRegionCompleted(x, y); }));
    m_boardConnections.push_back(board->combosExploded.connect(
        [this](const Board::ComboList& combos, std::int32_t chain) { onCombosExploded(combos, chain); }));
}

void PuzzleView::onRoundStarted()
{
    clearBlocks();
    m_poisonHighlightAllowed = true;
    m_hud.resetFade();
    m_currentSet = m_normalSet;
    setupContent(localCity());
    playMarker("inactive", Playback::Loop);
}

void PuzzleView::reset()
{
    m_lineSet.clear();
    m_falling.clear();
    m_snap.stop();
    m_rowMoveSound.stop();
    m_poisonHighlightSound.stop();
    m_poisonHighlightPlaying = false;
    m_locked = false;
    m_fresh = false;
    m_poisonHighlightAllowed = false;
    if (m_currentSet)
        m_bursts.returnAll(*m_currentSet);
}

void PuzzleView::clearBlocks()
{
    m_currentSet = nullptr;
    m_fresh = false;
    for (const auto& [element, visual] : m_visuals) {
        visual->stopStarEffect();
        visual->getNode()->setParent(nullptr);
        m_blockPool.giveBack(visual);
    }
    m_visuals.clear();
    m_lineSet.clear();
    m_falling.clear();
    m_snap.stop();
    m_hud.restartAll();
    m_lockAxisShown = 0;
    m_spawnSound = true;
    m_poisonHighlightSound.stop();
    m_poisonHighlightPlaying = false;
    m_poisonHighlightAllowed = false;
    m_starRegions.clear();
    m_bursts.returnAll(*m_normalSet);
    m_bursts.returnAll(*m_dpcSet);
    m_lineCombos.clear();
    m_rowMoveSound.stop();
    m_locked = false;
    m_visible = false;
}

void PuzzleView::switchSet(const std::shared_ptr<PuzzleContentSet>& set, std::int32_t city)
{
    m_lineSet.clear();
    m_snap.stop();
    if (m_currentSet)
        m_bursts.returnAll(*m_currentSet);
    m_currentSet = set;
    setupContent(city);
}

void PuzzleView::activateDPC() { switchSet(m_dpcSet, 0); }

void PuzzleView::deactivateDPC()
{
    tamsic::util::log(LogLevel::Trace, "PuzzleView::deactivateDPC()");
    switchSet(m_normalSet, localCity());
    m_hud.restartResourceBar();
    m_hud.resetFade();
    const Player* player = m_model->getLocalPlayer();
    if (!player)
        return;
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
    if (!m_currentSet)
        return;
    PuzzleContentSet& set = *m_currentSet;
    auto frame = set.frames.find(city);
    if (frame == set.frames.end()) {
        tamsic::util::log(LogLevel::Error, "PuzzleView::setupContent() - cant find puzzle frame for city: ", city);
        // Keeping the previous frame leaves nothing to draw on before the look has shown one.
        if (set.currentFrame || set.frames.empty())
            return;
        frame = set.frames.begin();
    }
    const float s = m_settings.boardScale;
    const float o = m_settings.boardOffset;
    const float width = static_cast<float>(m_width);
    const float height = static_cast<float>(m_height);
    set.currentFrame = frame->second;
    set.currentFrame->setPosition({0.0f, o, BOARD_DEPTH});
    set.currentFrame->setScale({width * s / FRAME_AUTHORED_SIZE, height * s / FRAME_AUTHORED_SIZE, 1.0f});
    set.frameIdle = playClip(set.currentFrame, "idle", Playback::Loop);
    if (set.rowHighlight) {
        set.rowHighlight->setInterpolated(false);
        set.rowHighlight->setPosition({0.0f, o, BOARD_DEPTH});
        set.rowHighlight->setScale({s, width * s, 1.0f});
        set.rowHighlight->setOrientation(quarterTurnAboutZ());
    }
    if (set.columnHighlight) {
        set.columnHighlight->setPosition({0.0f, o, BOARD_DEPTH});
        set.columnHighlight->setScale({s, height * s, 1.0f});
    }
    if (set.marker) {
        set.marker->setScale({s, s, 1.0f});
        set.marker->setPosition({0.0f, o, BOARD_DEPTH});
    }
    layoutResourceBar();
    reapplyTextures();
}

void PuzzleView::reapplyTextures()
{
    if (!m_currentSet)
        return;
    const std::map<BlockKind, BlockTextures>& textures = m_currentSet->blockTextures;
    m_blockPool.setTextures(textures);
    for (const auto& [element, visual] : m_visuals)
        visual->setTextures(BlockVisualPool::texturesOf(textures, visual->getKind()));
}

// ---------------------------------------------------------------------------------------------------
// Layout

Vector3 PuzzleView::cellToWorld(std::int32_t x, std::int32_t y) const
{
    const float s = m_settings.boardScale;
    return {s * (static_cast<float>(x) + 0.5f) - static_cast<float>(m_width) * s / 2.0f,
            static_cast<float>(m_height) * s / 2.0f - s * (static_cast<float>(y) + 0.5f) + m_settings.boardOffset,
            s / 2.0f + BOARD_DEPTH};
}

// The frame is scaled to the board on each axis, so a cell is s over that axis' frame scale: 8 / W
// across and 8 / H down, which keeps blocks square on a board that is not.
Vector3 PuzzleView::blockScale() const
{
    const float across = m_width > 0 ? FRAME_AUTHORED_SIZE / static_cast<float>(m_width) : 0.0f;
    const float down = m_height > 0 ? FRAME_AUTHORED_SIZE / static_cast<float>(m_height) : 0.0f;
    return {across, down, 1.0f};
}

Vector3 PuzzleView::cellLocalPosition(float x, float y) const
{
    const Vector3 k = blockScale();
    return {finiteOr((x + 0.5f - static_cast<float>(m_width) / 2.0f) * k.x, 0.0f),
            finiteOr((static_cast<float>(m_height) / 2.0f - 0.5f - y) * k.y, 0.0f), 0.0f};
}

std::vector<float> PuzzleView::lineDrawPlaces(std::int32_t place, float start, float offset, std::int32_t length)
{
    if (length <= 0)
        return {};
    const float lengthF = static_cast<float>(length);
    const float shifted = wrap(static_cast<float>(place) + finiteOr(start, 0.0f), lengthF);
    const float drawn = wrap(shifted + finiteOr(offset, 0.0f), lengthF);
    if (drawn > lengthF - 1.0f)
        return {drawn - lengthF, drawn};
    return {drawn};
}

// ---------------------------------------------------------------------------------------------------
// Board signals

void PuzzleView::onElementAdded(const std::shared_ptr<BlockElement>& element)
{
    if (!m_currentSet)
        return;
    std::shared_ptr<GfxBlockElement> visual = m_blockPool.take(element->getKind());
    if (!visual)
        return;
    visual->spawn(element);
    visual->getNode()->setParent(m_currentSet->currentFrame);
    const Vector3 place = cellLocalPosition(static_cast<float>(element->getX()), static_cast<float>(element->getY()));
    visual->setPosition({place.x, place.y, place.z + 2.0f * m_settings.boardScale});
    visual->setScale(blockScale());
    visual->setFresh(m_fresh);
    m_visuals[element] = visual;
    if (m_spawnSound)
        playSound("global/sfx/puzzle/BlockSpawn");
}

void PuzzleView::onElementRemoved(const std::shared_ptr<BlockElement>& element)
{
    const auto found = m_visuals.find(element);
    if (found == m_visuals.end())
        return;
    const std::shared_ptr<GfxBlockElement> visual = found->second;
    visual->onRemoved();
    visual->getNode()->setParent(nullptr);
    m_blockPool.giveBack(visual);
    m_visuals.erase(found);
    m_lineSet.erase(element);
}

void PuzzleView::onElementFalling(const std::shared_ptr<BlockElement>& element, std::int32_t distance)
{
    Falling record;
    record.element = element;
    record.visual = getVisual(element);
    record.startRow = element->getY();
    record.endRow = element->getY() + distance;
    m_falling.push_back(record);
}

void PuzzleView::onStarRegionAdded(std::int32_t x, std::int32_t y)
{
    std::shared_ptr<ModelEntity> model = loadModel("puzzle_boost.bpm");
    if (model && m_currentSet) {
        model->setInterpolated(false);
        model->setParent(m_currentSet->currentFrame);
        const Vector3 k = blockScale();
        model->setScale({OVERLAY_SCALE * k.x, OVERLAY_SCALE * k.y, 1.0f});
        const Vector3 place = cellLocalPosition(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        model->setPosition({place.x, place.y, place.z + k.x});
    }
    m_starRegions.push_back({x, y, model});
}

void PuzzleView::onStarRegionCompleted(std::int32_t x, std::int32_t y)
{
    std::erase_if(m_starRegions, [x, y](const StarRegion& region) { return region.x == x && region.y == y; });
}

void PuzzleView::onCombosExploded(const std::vector<BoardCombo>& combos, std::int32_t chain)
{
    m_lineSet.clear();
    m_falling.clear();
    m_snap.stop();
    std::int64_t exploded = 0;
    for (const BoardCombo& combo : combos)
        exploded += combo.size;
    const bool boardCleared = m_hud.getChainCombo() && !combos.empty() && combos.front().chain == 0 &&
                              exploded == static_cast<std::int64_t>(m_width) * m_height;
    if (boardCleared) {
        playSound("/global/sfx/puzzle/BoardClear");
        m_hud.showBoardCleared();
        return;
    }
    const std::int32_t comboCount = static_cast<std::int32_t>(combos.size());
    if (chain > 0)
        playSound("/global/sfx/puzzle/ChainCombo", "Chain", static_cast<float>(chain));
    else
        playSound("/global/sfx/puzzle/PuzzleCombo", "ComboSize", static_cast<float>(comboCount));
    for (const BoardCombo& combo : combos)
        for (const std::shared_ptr<BlockElement>& element : combo.elements) {
            if (!element)
                continue;
            if (element->isStar())
                playSound("/global/sfx/puzzle/StarSegmentTransformed");
            spawnResourceParticles(*element);
        }
    PuzzleHud::LineCombo lineCombo = PuzzleHud::LineCombo::None;
    for (const BoardCombo& combo : combos)
        for (const ComboLine& line : combo.lines) {
            playSound("/global/sfx/puzzle/LineCombo", "Chain", static_cast<float>(chain));
            lineCombo = PuzzleHud::LineCombo::Made;
            showLineCombo(line.isRow ? Board::Axis::Row : Board::Axis::Column, line.index);
        }
    m_hud.showCombos(comboCount, chain, lineCombo);
}

void PuzzleView::showLineCombo(Board::Axis axis, std::int32_t index)
{
    if (!m_currentSet)
        return;
    const bool row = axis == Board::Axis::Row;
    const Vector3 k = blockScale();
    const Vector3 place =
        row ? cellLocalPosition(static_cast<float>(m_width) / 2.0f - 0.5f, static_cast<float>(index))
            : cellLocalPosition(static_cast<float>(index), static_cast<float>(m_height) / 2.0f - 0.5f);
    m_lineCombos.show(m_currentSet->currentFrame, {place.x, place.y, place.z + k.x},
                      {OVERLAY_SCALE * k.x, OVERLAY_SCALE * k.y, 1.0f}, row ? quarterTurnAboutZ() : tamsic::util::Quaternion{});
}

void PuzzleView::spawnResourceParticles(const BlockElement& element)
{
    if (!m_currentSet)
        return;
    const bool fresh = element.getKind() == BlockKind::Poison && m_fresh;
    const std::int32_t key = fresh ? ResourceBursts::FRESH_POISON_KEY : toWire(element.getKind());
    m_bursts.spawn(*m_currentSet, key,
                   cellLocalPosition(static_cast<float>(element.getX()), static_cast<float>(element.getY())),
                   blockScale());
}

// ---------------------------------------------------------------------------------------------------
// Controller signals

void PuzzleView::onGrabbed()
{
    playSound("/global/sfx/puzzle/PuzzleRowGrab");
    if (!m_locked)
        playMarker("activate", Playback::Once);
}

void PuzzleView::onLineSelected(std::int32_t index, Board::Axis axis)
{
    const bool isRow = axis == Board::Axis::Row;
    m_snap.stop();
    m_lineSet.clear();
    const std::shared_ptr<Board> board = m_model->getBoard();
    if (board) {
        const std::int32_t length = isRow ? m_width : m_height;
        for (std::int32_t i = 0; i < length; ++i) {
            const Board::ElementPtr element = isRow ? board->getElement(i, index) : board->getElement(index, i);
            if (!element)
                continue;
            if (const std::shared_ptr<GfxBlockElement> visual = getVisual(element))
                m_lineSet[element] = visual;
        }
    }
    refreshComboFlags();
}

void PuzzleView::onDragDirection(Board::Step step, PuzzleController::MoveSound sound)
{
    if (sound == PuzzleController::MoveSound::Play)
        m_rowMoveSound.start();
    m_snap.stop();
    m_snap.jumpTo(m_controller ? finiteOr(m_controller->getOffset(), 0.0f) : 0.0f);
    if (m_locked || !m_controller)
        return;
    if (m_controller->isColumnDragActive())
        playMarker(step == Board::Step::Forward ? "adown" : "aup", Playback::Once);
    else if (m_controller->isRowDragActive())
        playMarker(step == Board::Step::Forward ? "aright" : "aleft", Playback::Once);
}

void PuzzleView::onSnap(PuzzleController::Snap how, float from, float to)
{
    m_rowMoveSound.stop();
    if (how == PuzzleController::Snap::Animate && !m_lineSet.empty() && std::isfinite(from) && std::isfinite(to))
        m_snap.startSnap(from, to, dragAxis());
    if (m_controller && (m_controller->isColumnDragActive() || m_controller->isRowDragActive()))
        updateComboPreview();
    if (!m_locked && getMarkerAnimation() != "inactive")
        playMarker("active", Playback::Loop);
}

void PuzzleView::onMoveReleased(float lastOffset, float offset)
{
    m_snap.stop();
    if (!m_lineSet.empty() && std::isfinite(lastOffset) && std::isfinite(offset)) {
        playSound("/global/sfx/puzzle/PuzzleRowPlace");
        m_snap.startRelease(lastOffset, offset, dragAxis());
    }
    if (!m_locked)
        playMarker("inactive", Playback::Loop);
}

SnapAnimation::Axis PuzzleView::dragAxis() const
{
    return m_controller && m_controller->isColumnDragActive() ? SnapAnimation::Axis::Column : SnapAnimation::Axis::Row;
}

void PuzzleView::updateArrows()
{
    m_locked = false;
    m_lockAxisShown = 0;
    std::string name = "inactive";
    if (m_controller) {
        const float offset = m_controller->getOffset();
        if (m_controller->isColumnDragActive())
            name = offset < 0.0f ? "up" : offset > 0.0f ? "down" : "active";
        else if (m_controller->isRowDragActive())
            name = offset < 0.0f ? "left" : offset > 0.0f ? "right" : "active";
    } else {
        name = getMarkerAnimation();
        if (name.empty())
            return;
    }
    playMarker(name, Playback::Loop);
}

void PuzzleView::onBoardLockChanged(std::int32_t axis)
{
    if (axis == LOCK_AXIS_NONE) {
        updateArrows();
        return;
    }
    m_locked = true;
    if (axis == m_lockAxisShown)
        return;
    const bool switching = m_lockAxisShown != 0;
    m_lockAxisShown = axis;
    if (axis == LOCK_AXIS_ROWS)
        playMarker(switching ? "rotateleft" : "activatelockup", Playback::Once);
    else
        playMarker(switching ? "rotateright" : "activatelockside", Playback::Once);
}

void PuzzleView::playMarker(const std::string& name, Playback playback)
{
    if (!m_currentSet || !m_currentSet->marker)
        return;
    m_markerAnimation = playClip(m_currentSet->marker, name, playback);
}

std::string PuzzleView::getMarkerAnimation() const
{
    return m_markerAnimation ? m_markerAnimation->getName() : std::string();
}

// ---------------------------------------------------------------------------------------------------
// Steps

void PuzzleView::preUpdate()
{
    if (m_currentSet) {
        if (m_currentSet->currentFrame)
            m_currentSet->currentFrame->update();
        m_bursts.preUpdate(*m_currentSet);
        if (m_currentSet->marker)
            m_currentSet->marker->update();
    }
    m_lineCombos.preUpdate();
    for (const auto& [element, visual] : m_visuals)
        visual->preUpdate();
    m_snap.beginStep();
}

void PuzzleView::update(float dt)
{
    if (!m_currentSet || !m_controller || !std::isfinite(dt))
        return;
    if (m_snap.advance(dt, finiteOr(m_controller->getOffset(), 0.0f)) == SnapAnimation::Event::ReleaseLanded)
        m_lineSet.clear();
    placeResting();
    placeFalling();
    const std::shared_ptr<Board> board = m_model->getBoard();
    if ((m_controller->isColumnDragActive() || m_controller->isRowDragActive()) && board && !board->isActive())
        updateComboPreview();
    updateVisuals(dt);
    m_lineCombos.advance(dt);
    updateMarker(dt);
    m_bursts.advance(*m_currentSet, dt);
    updateFalling(dt);
    if (m_currentSet->frameIdle)
        m_currentSet->frameIdle->addTime(dt);
    updatePoisonHighlight();
}

void PuzzleView::updateVisuals(float dt)
{
    const std::shared_ptr<Board> board = m_model->getBoard();
    const bool boardActive = board && board->isActive();
    const std::int32_t comboSize = board ? board->getNumElementsToCombo() : 0;
    const bool inDPC = isLocalPlayerInDPC();
    for (const auto& [weakElement, visual] : m_visuals) {
        const std::shared_ptr<BlockElement> element = weakElement.lock();
        if (!element)
            continue;
        bool starCombo = false;
        if (!isInLineSet(element))
            if (const std::shared_ptr<BlockGroup> group = element->getGroup())
                starCombo = static_cast<std::int32_t>(group->size()) >= comboSize &&
                            std::any_of(group->begin(), group->end(),
                                        [](const std::shared_ptr<BlockElement>& member) { return member->isStar(); });
        visual->setStarComboEnabled(starCombo);
        visual->update(dt, {.boardActive = boardActive, .groupSpawned = isGroupSpawned(*element), .inDPC = inDPC});
    }
}

bool PuzzleView::isGroupSpawned(const BlockElement& element) const
{
    const std::shared_ptr<BlockGroup> group = element.getGroup();
    if (!group)
        return true;
    for (const std::shared_ptr<BlockElement>& member : *group) {
        const std::shared_ptr<GfxBlockElement> visual = getVisual(member);
        if (visual && !visual->isSpawnDone())
            return false;
    }
    return true;
}

bool PuzzleView::isInLineSet(const std::shared_ptr<BlockElement>& element) const
{
    return m_lineSet.count(element) != 0;
}

bool PuzzleView::isFalling(const std::shared_ptr<BlockElement>& element) const
{
    return std::any_of(m_falling.begin(), m_falling.end(),
                       [&element](const Falling& record) { return record.element.lock() == element; });
}

void PuzzleView::placeResting()
{
    for (const auto& [weakElement, visual] : m_visuals) {
        const std::shared_ptr<BlockElement> element = weakElement.lock();
        if (!element) {
            tamsic::util::log(LogLevel::Error, "PuzzleView::renderStaticElements(), could not lock block");
            continue;
        }
        if (isInLineSet(element) || isFalling(element))
            continue;
        visual->setPosition(cellLocalPosition(static_cast<float>(element->getX()), static_cast<float>(element->getY())));
    }
}

void PuzzleView::placeFalling()
{
    for (const Falling& record : m_falling) {
        const std::shared_ptr<BlockElement> element = record.element.lock();
        const std::shared_ptr<GfxBlockElement> visual = record.visual.lock();
        if (!element || !visual) {
            tamsic::util::log(LogLevel::Error, "PuzzleView::updateFallingElementTransforms(), could not lock block");
            continue;
        }
        const float p = record.progress;
        const float row = (1.0f - p) * static_cast<float>(record.startRow) + p * static_cast<float>(record.endRow);
        visual->setPosition(cellLocalPosition(static_cast<float>(element->getX()), row));
    }
}

void PuzzleView::updateMarker(float dt)
{
    if (!m_markerAnimation)
        return;
    m_markerAnimation->addTime(dt);
    if (!m_markerAnimation->hasEnded())
        return;
    const std::string name = m_markerAnimation->getName();
    const bool mouse = m_controller && m_controller->getType() == PuzzleController::TYPE_MOUSE;
    static const std::map<std::string, std::string> NEXT = {
        {"activate", "active"}, {"aup", "up"}, {"adown", "down"}, {"aleft", "left"}, {"aright", "right"}};
    const auto next = NEXT.find(name);
    if (next != NEXT.end())
        playMarker(next->second, Playback::Loop);
    else if (name == "activatelockside" || name == "rotateright")
        playMarker(mouse ? "mouseplside" : "lockside", Playback::Loop);
    else if (name == "activatelockup" || name == "rotateleft")
        playMarker(mouse ? "mouseplup" : "lockup", Playback::Loop);
}

void PuzzleView::updateFalling(float dt)
{
    const std::shared_ptr<Board> board = m_model->getBoard();
    const float fallTime = board ? board->getFallSpeed() : 0.0f;
    for (auto it = m_falling.begin(); it != m_falling.end();) {
        it->age += dt;
        const float duration = fallTime * static_cast<float>(it->endRow - it->startRow);
        // A fall of no rows (or no fall time) lands at once.
        const float share = duration > 0.0f ? it->age / duration : 1.0f;
        it->progress = std::min(1.0f, finiteOr(share * share, 1.0f));
        if (it->progress >= 1.0f)
            it = m_falling.erase(it);
        else
            ++it;
    }
}

void PuzzleView::updatePoisonHighlight()
{
    bool highlighted = false;
    for (const auto& [element, visual] : m_visuals)
        if (visual->getKind() == BlockKind::Poison && visual->isInCombo())
            highlighted = true;
    if (highlighted && m_poisonHighlightAllowed) {
        if (m_poisonHighlightPlaying)
            return;
        if (m_context->m_soundSystem &&
            m_context->m_soundSystem->getEvent("/global/sfx/dpc/PoisonBlockHighlight", m_poisonHighlightSound))
            m_poisonHighlightSound.start();
        m_poisonHighlightPlaying = true;
        return;
    }
    if (m_poisonHighlightPlaying)
        m_poisonHighlightSound.stop();
    m_poisonHighlightPlaying = false;
}

void PuzzleView::updateComboPreview()
{
    const std::shared_ptr<Board> board = m_model->getBoard();
    if (!board || board->isActive() || !m_controller || m_width <= 0 || m_height <= 0)
        return;
    const bool columnDrag = m_controller->isColumnDragActive();
    const std::int32_t length = columnDrag ? m_height : m_width;
    const std::int32_t shift = ComboPreview::shiftOf(m_controller->getOffset(), length);
    const std::size_t cells = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    std::vector<std::optional<BlockKind>> kinds(cells);
    std::vector<std::shared_ptr<GfxBlockElement>> visuals(cells);
    for (const auto& [weakElement, visual] : m_visuals) {
        const std::shared_ptr<BlockElement> element = weakElement.lock();
        if (!element)
            continue;
        std::int32_t x = element->getX();
        std::int32_t y = element->getY();
        if (isInLineSet(element)) {
            if (columnDrag)
                y = (y + shift) % m_height;
            else
                x = (x + shift) % m_width;
        }
        if (x < 0 || x >= m_width || y < 0 || y >= m_height)
            continue;
        const std::size_t cell = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                                 static_cast<std::size_t>(x);
        kinds[cell] = element->getKind();
        visuals[cell] = visual;
    }
    const std::vector<bool> combo = ComboPreview::compute(kinds, m_width, m_height, board->getNumElementsToCombo());
    for (std::size_t cell = 0; cell < cells; ++cell)
        if (visuals[cell])
            visuals[cell]->setInCombo(combo[cell]);
}

void PuzzleView::refreshComboFlags()
{
    const std::shared_ptr<Board> board = m_model->getBoard();
    if (!board)
        return;
    const std::size_t comboSize = static_cast<std::size_t>(std::max(0, board->getNumElementsToCombo()));
    for (const auto& [weakElement, visual] : m_visuals) {
        const std::shared_ptr<BlockElement> element = weakElement.lock();
        if (!element || isInLineSet(element))
            continue;
        const std::shared_ptr<BlockGroup> group = element->getGroup();
        visual->setInCombo(!element->isFalling() && group && group->size() >= comboSize);
    }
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
    if (!m_controller || (m_lineSet.empty() && !dragging))
        refreshComboFlags();
    applyScissor(view, projection);
    for (const auto& [weakElement, visual] : m_visuals) {
        const std::shared_ptr<BlockElement> element = weakElement.lock();
        if (element && !isInLineSet(element) && !isFalling(element))
            visual->render(dt, alpha, view, projection);
    }
    for (const Falling& record : m_falling)
        if (const std::shared_ptr<GfxBlockElement> visual = record.visual.lock())
            visual->render(dt, alpha, view, projection);
    renderSelectedLine(dt, alpha, view, projection);
    if (tamsic::graphics::RenderStates* states = m_context->m_renderSystem->getRenderStates())
        states->disableScissorTest();
    if (m_currentSet->currentFrame)
        m_currentSet->currentFrame->render(dt, alpha, view, projection);
    for (const StarRegion& region : m_starRegions)
        if (region.model)
            region.model->render(dt, alpha, view, projection);
    m_lineCombos.render(dt, alpha, view, projection);
    renderSelection(dt, alpha, view, projection);
}

void PuzzleView::applyScissor(const tamsic::util::Matrix4& view, const tamsic::util::Matrix4& projection)
{
    tamsic::graphics::RenderStates* states = m_context->m_renderSystem->getRenderStates();
    if (!states)
        return;
    const tamsic::graphics::RenderMode& mode = m_context->m_renderSystem->getRenderMode();
    const float s = m_settings.boardScale;
    const float o = m_settings.boardOffset;
    const float halfWidth = static_cast<float>(m_width) * s / 2.0f;
    const float halfHeight = static_cast<float>(m_height) * s / 2.0f;
    tamsic::util::Vector2 topLeft;
    tamsic::util::Vector2 bottomRight;
    if (!tamsic::util::worldToScreen(1.0f, 1.0f, {-halfWidth, halfHeight + o, BOARD_DEPTH}, view, projection, topLeft) ||
        !tamsic::util::worldToScreen(1.0f, 1.0f, {halfWidth, -halfHeight + o, BOARD_DEPTH}, view, projection,
                                     bottomRight))
        return;
    const float width = static_cast<float>(mode.width);
    const float height = static_cast<float>(mode.height);
    const float rect[4] = {topLeft.x * width, topLeft.y * height, bottomRight.x * width, bottomRight.y * height};
    for (const float edge : rect)
        if (!std::isfinite(edge))
            return;
    // Corners behind the camera land on the screen mirrored.
    if (rect[2] <= rect[0] || rect[3] <= rect[1])
        return;
    states->setScissorRect(static_cast<std::int32_t>(std::lround(rect[0])), static_cast<std::int32_t>(std::lround(rect[1])),
                           static_cast<std::int32_t>(std::lround(rect[2])), static_cast<std::int32_t>(std::lround(rect[3])));
}

void PuzzleView::renderSelectedLine(float dt, float alpha, const tamsic::util::Matrix4& view,
                                    const tamsic::util::Matrix4& projection)
{
    if (m_lineSet.empty() || !m_controller)
        return;
    const float d = m_snap.getDisplayedOffsetAt(alpha);
    const bool columns = m_controller->isColumnDragActive() || m_snap.isRunningAlong(SnapAnimation::Axis::Column);
    for (const auto& [weakElement, visual] : m_lineSet) {
        const std::shared_ptr<BlockElement> element = weakElement.lock();
        if (!element)
            continue;
        const std::int32_t place = columns ? element->getY() : element->getX();
        for (const float at : lineDrawPlaces(place, m_snap.getStart(), d, columns ? m_height : m_width)) {
            visual->setPosition(columns ? cellLocalPosition(static_cast<float>(element->getX()), at)
                                        : cellLocalPosition(at, static_cast<float>(element->getY())));
            visual->render(dt, alpha, view, projection);
        }
    }
}

void PuzzleView::renderSelection(float dt, float alpha, const tamsic::util::Matrix4& view, const tamsic::util::Matrix4& projection)
{
    if (!m_controller || !m_controller->isCursorOverBoard())
        return;
    PuzzleContentSet& set = *m_currentSet;
    const float s = m_settings.boardScale;
    const float o = m_settings.boardOffset;
    const float column = static_cast<float>(m_controller->getSelectedColumn());
    const float row = static_cast<float>(m_controller->getSelectedRow());
    const float x = s * (column + 0.5f) - static_cast<float>(m_width) * s / 2.0f;
    const float y = static_cast<float>(m_height) * s / 2.0f - s * (row + 0.5f) + o;
    if (set.rowHighlight && set.columnHighlight) {
        if ((!m_controller->isColumnDragActive() && m_lockAxisShown != LOCK_AXIS_ROWS) ||
            m_lockAxisShown == LOCK_AXIS_COLUMNS) {
            set.rowHighlight->setPosition({0.0f, y, HIGHLIGHT_DEPTH});
            set.rowHighlight->render(dt, alpha, view, projection);
        }
        if ((!m_controller->isRowDragActive() && m_lockAxisShown != LOCK_AXIS_COLUMNS) ||
            m_lockAxisShown == LOCK_AXIS_ROWS) {
            set.columnHighlight->setPosition({x, o, HIGHLIGHT_DEPTH});
            set.columnHighlight->render(dt, alpha, view, projection);
        }
    }
    if (!set.marker)
        return;
    const std::string marker = getMarkerAnimation();
    const bool mouse = m_controller->getType() == PuzzleController::TYPE_MOUSE;
    if (mouse && marker != "mouseplup" && marker != "mouseplside")
        return;
    set.marker->setPosition({x, y, MARKER_DEPTH});
    set.marker->render(dt, alpha, view, projection);
}

// ---------------------------------------------------------------------------------------------------
// HUD

void PuzzleView::onResourcesChanged(std::int32_t attack, std::int32_t boost, std::int32_t defense,
                                    std::int32_t disrupt)
{
    const auto look = m_currentSet && m_currentSet == m_dpcSet ? PuzzleHud::BarLook::ChallengeScore
                                                               : PuzzleHud::BarLook::Resources;
    float decreaseTime = 3.0f;
    if (look == PuzzleHud::BarLook::ChallengeScore && m_context->m_gameRules)
        decreaseTime = readRuleSetting(*m_context->m_gameRules, "DPCDecreaseLOIScoreTime", 3.0f,
                                             SettingRange::NotNegative);
    m_hud.showResources(attack, boost, defense, disrupt, look, decreaseTime);
}

void PuzzleView::layoutResourceBar() { m_hud.layoutResourceBar(); }

void PuzzleView::renderHud()
{
    if (!m_visible || !m_currentSet)
        return;
    layoutResourceBar();
    m_hud.render();
}

void PuzzleView::playSound(const std::string& path, const char* parameter, float value) const
{
    if (!m_context->m_soundSystem)
        return;
    tamsic::SoundEvent event;
    if (!m_context->m_soundSystem->getEvent(path, event))
        return;
    if (parameter)
        event.setParameter(parameter, value);
    event.start();
}

} // namespace qv
