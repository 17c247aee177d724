/*
 * Builds two content sets once, in the constructor, and later puts one of them on the board. The
 * loaders fill a set with frames keyed by city, a marker, two highlights, and particle pools and
 * textures for each block kind. A model that fails to load does not stop construction: a frame is
 * logged and left out of the map, while a marker or highlight stays null, and place() tests for
 * each case. place() also records the chosen frame and its idle clip in the set, so the set
 * remembers between calls what it last showed.
 */
#include "game/client/puzzleview/PuzzleLooks.h"

#include "engine/core/Log.h"
#include "engine/graphics/Texture2D.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/Model.h"
#include "engine/scene/ModelEntity.h"
#include "game/client/puzzleview/BoardLayout.h"
#include "game/client/puzzleview/PuzzleContentSet.h"
#include "game/client/puzzleview/ResourceBursts.h"
#include "game/context/GameContext.h"

namespace qv {

using tamsic::scene::AnimationState;
using tamsic::scene::ModelEntity;
using tamsic::scene::Playback;
using tamsic::util::LogLevel;

// The methods that build the two sets read m_context and m_bursts, so those two members must stay
// declared ahead of m_normal and m_dpc: members are initialised in the order of declaration.
PuzzleLooks::PuzzleLooks(GameContext& context, ResourceBursts& bursts)
    : m_context(&context), m_bursts(&bursts), m_normal(createNormalSet()), m_dpc(createDPCSet())
{
}

std::shared_ptr<ModelEntity> PuzzleLooks::loadModel(const std::string& file) const
{
    // Without a render system or a resource manager every model is null, and the looks are built
    // without models.
    if (!m_context->m_renderSystem || !m_context->m_resourceManager)
        return nullptr;
    return tamsic::scene::createModelEntity(file, *m_context->m_renderSystem, *m_context->m_resourceManager,
                                            tamsic::scene::ModelCopy::Shared);
}

std::shared_ptr<AnimationState> PuzzleLooks::playClip(const std::shared_ptr<ModelEntity>& model,
                                                      const std::string& name, Playback playback)
{
    if (!model)
        return nullptr;
    // The clips are switched off before the name is looked up, so an unknown name leaves the model
    // with no clip enabled, not with the old one still running.
    model->disableAllAnimations();
    std::shared_ptr<AnimationState> state = model->getAnimationState(name);
    if (!state)
        return nullptr;
    state->setEnabled(true);
    state->setLoop(playback == Playback::Loop);
    state->setTime(0.0f);
    return state;
}
std::shared_ptr<PuzzleContentSet> PuzzleLooks::createNormalSet()
{
    auto set = std::make_shared<PuzzleContentSet>();
    // The number is the city key that place() searches for. City 0 is also what PuzzleView asks
    // for when there is no local player.
    loadPuzzleFrame(*set, 0, "PirateShip_PuzzleFrame.bpm");
    loadPuzzleFrame(*set, 1, "HauntedHouse_PuzzleFrame.bpm");
    loadSelection(*set, "puzzle_marker.bpm", "puzzle_selection_highlight.bpm");
    m_bursts->loadPool(*set, toWire(BlockKind::Attack), "resource_particles_attack.ps");
    m_bursts->loadPool(*set, toWire(BlockKind::Defense), "resource_particles_defense.ps");
    m_bursts->loadPool(*set, toWire(BlockKind::Boost), "resource_particles_boost.ps");
    m_bursts->loadPool(*set, toWire(BlockKind::Disrupt), "resource_particles_disrupt.ps");
    loadBlockTextures(*set, BlockKind::Attack, "puzzle_block_attack.dds", "puzzle_block_attack_highlight.dds");
    loadBlockTextures(*set, BlockKind::Defense, "puzzle_block_defense.dds", "puzzle_block_defense_highlight.dds");
    loadBlockTextures(*set, BlockKind::Boost, "puzzle_block_boost.dds", "puzzle_block_boost_highlight.dds");
    loadBlockTextures(*set, BlockKind::Disrupt, "puzzle_block_disrupt.dds", "puzzle_block_disrupt_highlight.dds");
    return set;
}

std::shared_ptr<PuzzleContentSet> PuzzleLooks::createDPCSet()
{
    auto set = std::make_shared<PuzzleContentSet>();
    // This look has a single frame, under key 0, which is the city PuzzleView::activateDPC()
    // passes.
    loadPuzzleFrame(*set, 0, "puzzle_frame_dpc.bpm");
    loadSelection(*set, "puzzle_dpc_selection_frame.bpm", "puzzle_dpc_selection_highlight.bpm");
    m_bursts->loadPool(*set, toWire(BlockKind::Attack), "resource_particles_dpc_bat.ps");
    m_bursts->loadPool(*set, toWire(BlockKind::Defense), "resource_particles_dpc_skull.ps");
    m_bursts->loadPool(*set, toWire(BlockKind::Boost), "resource_particles_dpc_bones.ps");
    m_bursts->loadPool(*set, toWire(BlockKind::Disrupt), "resource_particles_dpc_casket.ps");
    m_bursts->loadPool(*set, toWire(BlockKind::Poison), "resource_particles_dpc_poison.ps");
    // An extra pool beside those keyed by block kind. PuzzleView::spawnResourceParticles() picks
    // it for poison blocks while its fresh flag is set, so the key must differ from the toWire()
    // value of each kind loaded here.
    m_bursts->loadPool(*set, ResourceBursts::FRESH_POISON_KEY, "resource_particles_dpc_fresh.ps");
    loadBlockTextures(*set, BlockKind::Attack, "puzzle_block_dpc_bat.dds", "puzzle_block_dpc_bat_highlight.dds");
    loadBlockTextures(*set, BlockKind::Defense, "puzzle_block_dpc_skull.dds", "puzzle_block_dpc_skull_highlight.dds");
    loadBlockTextures(*set, BlockKind::Boost, "puzzle_block_dpc_bones.dds", "puzzle_block_dpc_bones_highlight.dds");
    loadBlockTextures(*set, BlockKind::Disrupt, "puzzle_block_dpc_spider.dds", "puzzle_block_dpc_spider_highlight.dds");
    // For poison the second texture is the fresh block, where the other kinds have their
    // highlight.
    loadBlockTextures(*set, BlockKind::Poison, "poison_block.dds", "fresh_block.dds");
    return set;
}

void PuzzleLooks::loadPuzzleFrame(PuzzleContentSet& set, std::int32_t city, const std::string& file) const
{
    std::shared_ptr<ModelEntity> frame = loadModel(file);
    // A failed frame gets no entry at all, so a key found in the map always leads to a model and
    // place() can use it without a null test.
    if (!frame) {
        tamsic::util::log(LogLevel::Error, "PuzzleView::loadPuzzleFrame() - Unable to load puzzle frame: ", file);
        return;
    }
    set.frames[city] = frame;
}

void PuzzleLooks::loadSelection(PuzzleContentSet& set, const std::string& marker, const std::string& highlight) const
{
    set.marker = loadModel(marker);
    // The same file is loaded twice because place() gives the row and column highlights different
    // scales and orientations, which one entity could not hold together.
    set.columnHighlight = loadModel(highlight);
    set.rowHighlight = loadModel(highlight);
}

void PuzzleLooks::loadBlockTextures(PuzzleContentSet& set, BlockKind kind, const std::string& texture,
                                    const std::string& alternate) const
{
    if (!m_context->m_resourceManager)
        return;
    tamsic::resources::ResourceFolder<tamsic::graphics::Texture2D>& folder = m_context->m_resourceManager->getTexture2DFolder();
    // Locking the handles gives the set a share in both textures, so they live at least as long as
    // the set. A handle with nothing behind it leaves a null in its slot.
    set.blockTextures[kind] = {folder.get(texture).lock(), folder.get(alternate).lock()};
}

bool PuzzleLooks::place(PuzzleContentSet& set, std::int32_t city, const BoardLayout& layout) const
{
    auto frame = set.frames.find(city);
    if (frame == set.frames.end()) {
        tamsic::util::log(LogLevel::Error, "PuzzleView::setupContent() - cant find puzzle frame for city: ", city);
        // Keeping the previous frame leaves nothing to draw on before the look has shown one.
        if (set.currentFrame || set.frames.empty())
            return false;
        frame = set.frames.begin();
    }
    const float s = layout.getScale();
    const float o = layout.getOffset();
    const float width = static_cast<float>(layout.getWidth());
    const float height = static_cast<float>(layout.getHeight());
    set.currentFrame = frame->second;
    set.currentFrame->setPosition({0.0f, o, BoardLayout::BOARD_DEPTH});
    set.currentFrame->setScale(layout.frameScale());
    // Null when the frame has no "idle" clip; PuzzleView::update() tests for that before it adds
    // time.
    set.frameIdle = playClip(set.currentFrame, "idle", Playback::Loop);
    if (set.rowHighlight) {
        set.rowHighlight->setInterpolated(false);
        set.rowHighlight->setPosition({0.0f, o, BoardLayout::BOARD_DEPTH});
        // The highlight is stretched along its own y axis and then turned a quarter, so that
        // length runs along the row. A scale of 0.5 and a width of 8 give {0.5, 4, 1}. The column
        // highlight uses the height and needs no turn.
        set.rowHighlight->setScale({s, width * s, 1.0f});
        set.rowHighlight->setOrientation(BoardLayout::quarterTurnAboutZ());
    }
    if (set.columnHighlight) {
        set.columnHighlight->setPosition({0.0f, o, BoardLayout::BOARD_DEPTH});
        set.columnHighlight->setScale({s, height * s, 1.0f});
    }
    if (set.marker) {
        set.marker->setScale({s, s, 1.0f});
        set.marker->setPosition({0.0f, o, BoardLayout::BOARD_DEPTH});
    }
    return true;
}

} // namespace qv
