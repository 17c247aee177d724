/*
 * Checks the visual of a single puzzle block: its star, combo highlight, poison look, sounds and
 * shader parameters, and its reuse for another element. A visual is built on the systems' context,
 * given textures, and tied to an element by spawn; setters such as setInCombo record what is
 * wanted, and update applies it according to the board state passed in. The tests move time on
 * with update and read back clips, textures and effects. onRemoved lets go of the element, after
 * which the same visual can be spawned again.
 */
#include "ViewTestSupport.h"

#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture2D.h"
#include "engine/particles/Effect.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/Material.h"
#include "engine/scene/Model.h"
#include "engine/scene/ModelEntity.h"
#include "engine/scene/ModelMesh.h"
#include "game/board/BlockElement.h"
#include "engine/scene/ModelLibWriter.h"
#include "game/client/puzzleview/GfxBlockElement.h"
#include "platform/gfx/ShaderEffect.h"

#include <gtest/gtest.h>

#include <filesystem>

using qv::GfxBlockElement;

namespace {

class GfxBlockElementTest : public ::testing::Test {
protected:
    // Makes a block in a group of its own, with a new id each time. m_group keeps only the latest
    // group, so a later call drops the fixture's hold on the earlier one.
    std::shared_ptr<qv::BlockElement> element(qv::BlockKind kind)
    {
        m_group = std::make_shared<qv::BlockGroup>();
        auto block = std::make_shared<qv::BlockElement>(m_group, ++m_nextId, 1, 2, kind);
        m_group->push_back(block);
        return block;
    }

    // Tests compare textures by pointer, which works because the folder gives the same texture for
    // the same name.
    std::shared_ptr<tamsic::graphics::Texture2D> texture(const std::string& name)
    {
        return m_systems.resources->getTexture2DFolder().get(name).lock();
    }

    qv::BlockTextures textures(const std::string& plain, const std::string& alternate)
    {
        return {texture(plain), texture(alternate)};
    }

    // Looks at what the model would really be drawn with, the first texture of its first mesh,
    // rather than at what the visual was told to show.
    static std::shared_ptr<tamsic::graphics::Texture2D> shownTexture(const GfxBlockElement& visual)
    {
        return visual.getBlockModel()->getModel()->getMesh(0)->getMaterial().getTextures().front().lock();
    }

    // A missing animation reads as an empty name, so a comparison with a clip's name fails cleanly
    // instead of following a null pointer.
    static std::string clip(const std::shared_ptr<tamsic::scene::AnimationState>& state)
    {
        return state ? state->getName() : "";
    }

    // Advances the visual until its current block clip ends (bounded).
    static void runFor(GfxBlockElement& visual, float seconds, bool inDPC = false)
    {
        // Time passes in whole steps, so the run can go over the asked time by less than one step;
        // asking for viewtest::STEP gives exactly one update.
        for (float t = 0.0f; t < seconds; t += viewtest::STEP)
            visual.update(viewtest::STEP, {.groupSpawned = true, .inDPC = inDPC});
    }

    // The visuals are locals of the tests, so they are destroyed before these systems.
    viewtest::ViewSystems m_systems;
    std::shared_ptr<qv::BlockGroup> m_group;
    std::int32_t m_nextId = 0;
};

} // namespace

// The star runs through none, appearing, idle, disappearing and back to none, following the
// element's isStar. The visual is never told directly; it notices the change in update.
TEST_F(GfxBlockElementTest, StarStatesFollowTheElement)
{
    GfxBlockElement visual(*m_systems.context, qv::BlockKind::Attack);
    ASSERT_TRUE(visual.getStarModel());
    const auto block = element(qv::BlockKind::Attack);
    visual.spawn(block);
    EXPECT_EQ(visual.getStarState(), GfxBlockElement::STAR_NONE);
    EXPECT_FALSE(visual.isStarShown());

    // Each step: what happens to the element, how long the visual then runs, what it shows.
    const struct {
        const char* step;
        bool star;
        float seconds;
        std::int32_t state;
        bool shown;
        const char* clip;
    } steps[] = {
        {"becomes a star", true, viewtest::STEP, GfxBlockElement::STAR_APPEARING, true, "create"},
        {"create ends", true, 0.6f, GfxBlockElement::STAR_IDLE, true, "idle"},
        {"idles on", true, 2.0f, GfxBlockElement::STAR_IDLE, true, "idle"},
        {"loses the star", false, viewtest::STEP, GfxBlockElement::STAR_DISAPPEARING, true, "death"},
        {"death ends", false, 0.6f, GfxBlockElement::STAR_NONE, false, "death"},
        {"stays plain", false, 1.0f, GfxBlockElement::STAR_NONE, false, "death"},
    };
    // The steps build on one another, each starting from the state the last one left, so their
    // order cannot change.
    for (const auto& s : steps) {
        // The element is touched only when its star state has to change, so a step such as "idles
        // on" tests that time alone restarts nothing.
        if (s.star && !block->isStar())
            block->makeStar(100.0f, qv::BlockElement::StarTimer::Running);
        if (!s.star && block->isStar())
            block->clearStar();
        runFor(visual, s.seconds);
        EXPECT_EQ(visual.getStarState(), s.state) << s.step;
        EXPECT_EQ(visual.isStarShown(), s.shown) << s.step;
        // After the death clip ends, the star is hidden but its animation stays in place, which is
        // why the last two steps still expect "death".
        EXPECT_EQ(clip(visual.getStarAnimation()), s.clip) << s.step;
    }

    // A block that already is a star when it spawns starts appearing at once.
    const auto star = element(qv::BlockKind::Boost);
    star->makeStar(100.0f, qv::BlockElement::StarTimer::Running);
    visual.spawn(star);
    // Checked without any update in between, as spawn itself has to start the star.
    EXPECT_EQ(visual.getStarState(), GfxBlockElement::STAR_APPEARING);
    EXPECT_TRUE(visual.isStarShown());
    EXPECT_EQ(clip(visual.getStarAnimation()), "create");
}

// The highlight needs the block in a combo, the board inactive and the group spawned. Being in a
// combo alone changes nothing until an update finds the other two true.
TEST_F(GfxBlockElementTest, ComboHighlightWaitsForAnIdleBoardAndASpawnedGroup)
{
    GfxBlockElement visual(*m_systems.context, qv::BlockKind::Defense);
    const qv::BlockTextures pair = textures("puzzle_block_defense.dds", "puzzle_block_defense_highlight.dds");
    visual.setTextures(pair);
    visual.spawn(element(qv::BlockKind::Defense));
    EXPECT_EQ(shownTexture(visual), pair.texture);

    visual.setInCombo(true);
    // Only the last case meets both conditions. It has to stay last, as the checks after the loop
    // start from a highlight that is on.
    const struct {
        bool boardActive;
        bool groupSpawned;
        bool applied;
    } cases[] = {{true, true, false}, {false, false, false}, {true, false, false}, {false, true, true}};
    for (const auto& c : cases) {
        visual.update(viewtest::STEP, {.boardActive = c.boardActive, .groupSpawned = c.groupSpawned});
        EXPECT_EQ(visual.isHighlightApplied(), c.applied) << c.boardActive << c.groupSpawned;
        EXPECT_EQ(shownTexture(visual), c.applied ? pair.alternate : pair.texture) << c.boardActive << c.groupSpawned;
    }
    // Leaving the combo takes the highlight off even on an active board, though an active board
    // keeps it from going on.
    visual.setInCombo(false);
    visual.update(viewtest::STEP, {.boardActive = true});
    EXPECT_FALSE(visual.isHighlightApplied());
    EXPECT_EQ(shownTexture(visual), pair.texture);
}

TEST_F(GfxBlockElementTest, PoisonInAComboRunsFiveTimesFasterAndTheDeviceGetsTheFourParameters)
{
    GfxBlockElement visual(*m_systems.context, qv::BlockKind::Poison);
    // For poison the second texture is the fresh look that setFresh shows, where the other kinds
    // use it for the highlight.
    visual.setTextures(textures("poison_block.dds", "fresh_block.dds"));
    visual.spawn(element(qv::BlockKind::Poison));
    EXPECT_EQ(m_systems.starts("global/sfx/dpc/PoisonBlockAppears"), 1);
    ASSERT_EQ(clip(visual.getBlockAnimation()), "spawn");
    visual.update(viewtest::STEP, {.groupSpawned = true});
    EXPECT_FLOAT_EQ(visual.getBlockAnimation()->getTime(), viewtest::STEP);
    visual.setInCombo(true);
    visual.update(viewtest::STEP, {.groupSpawned = true, .inDPC = true});
    // The first update added one step and the second, in a combo during the challenge, added five:
    // 1 + 5 = 6 steps of clip time.
    EXPECT_FLOAT_EQ(visual.getBlockAnimation()->getTime(), 6.0f * viewtest::STEP);

    visual.getNode()->setPosition({0.0f, 0.0f, -160.0f});
    visual.render(viewtest::STEP, 1.0f, m_systems.context->m_viewMatrix, m_systems.context->m_projectionMatrix);
    const auto shader = visual.getBlockModel()->getModel()->getMesh(0)->getMaterial().getEffect().lock();
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->getFileName(), "data/shaders/puzzle_block.fx");
    const platform::gfx::ShaderEffect& effect = *shader->getEffect();
    // The parameter has to exist before it is read. std::get throws if the stored type differs, so
    // the reads below check each parameter's type as well as its value.
    ASSERT_TRUE(effect.parameter("DPCPoisonHighlight"));
    EXPECT_EQ(std::get<float>(*effect.parameter("DPCPoisonHighlight")), 1.0f);
    EXPECT_EQ(std::get<bool>(*effect.parameter("inCombo")), true);
    EXPECT_EQ(std::get<bool>(*effect.parameter("DPCStarAlpha")), true);
    const platform::gfx::Vector4 tint = std::get<platform::gfx::Vector4>(*effect.parameter("colorTint"));
    EXPECT_EQ(tint.x, 0.2f);
    EXPECT_EQ(tint.y, 1.0f);
    EXPECT_EQ(tint.z, 0.2f);

    // Fresh poison: the fresh texture, "trany" then "idle2", its own tint and removal sound.
    visual.setFresh(true);
    // setFresh changes the clip, the texture and the sound at once, with no update needed; only
    // the change to "idle2" waits for "trany" to end.
    EXPECT_EQ(clip(visual.getBlockAnimation()), "trany");
    EXPECT_EQ(shownTexture(visual), texture("fresh_block.dds"));
    EXPECT_EQ(m_systems.starts("global/sfx/dpc/PoisonBlockTurnsFresh"), 1);
    visual.setInCombo(false);
    runFor(visual, 0.6f);
    EXPECT_EQ(clip(visual.getBlockAnimation()), "idle2");
    // A second render is needed because the parameters are written while drawing. The effect is
    // the same object as before, so the reads below see the new values.
    visual.render(viewtest::STEP, 1.0f, m_systems.context->m_viewMatrix, m_systems.context->m_projectionMatrix);
    EXPECT_EQ(std::get<float>(*effect.parameter("DPCPoisonHighlight")), 0.0f);
    EXPECT_EQ(std::get<platform::gfx::Vector4>(*effect.parameter("colorTint")).x, 0.8f);
    // Fresh poison plays its own removal sound in place of the plain one, so both counts are
    // checked.
    visual.onRemoved();
    EXPECT_EQ(m_systems.starts("global/sfx/dpc/PoisonBlockTransformedFresh"), 1);
    EXPECT_EQ(m_systems.starts("global/sfx/dpc/PoisonBlockTransformed"), 0);
    EXPECT_FALSE(visual.getElement());
}

// The block here is not a star: the effect follows setStarComboEnabled, and is started or stopped
// by the next update. An update with inDPC set holds it back, and the first one without it lets it
// start, with no need to enable it again.
TEST_F(GfxBlockElementTest, TheStarEffectNeverStartsInTheDeadPuzzlerChallenge)
{
    GfxBlockElement visual(*m_systems.context, qv::BlockKind::Boost);
    ASSERT_NE(visual.getStarEffect(), nullptr);
    visual.spawn(element(qv::BlockKind::Boost));
    visual.setStarComboEnabled(true);
    visual.update(viewtest::STEP, {.groupSpawned = true, .inDPC = true});
    EXPECT_FALSE(visual.getStarEffect()->isPlaying());
    visual.update(viewtest::STEP, {.groupSpawned = true});
    EXPECT_TRUE(visual.getStarEffect()->isPlaying());
    visual.setStarComboEnabled(false);
    visual.update(viewtest::STEP, {.groupSpawned = true});
    EXPECT_FALSE(visual.getStarEffect()->isPlaying());
}

TEST_F(GfxBlockElementTest, AReusedVisualKeepsNothingOfItsLastElement)
{
    GfxBlockElement visual(*m_systems.context, qv::BlockKind::Disrupt);
    const qv::BlockTextures pair = textures("puzzle_block_disrupt.dds", "puzzle_block_disrupt_highlight.dds");
    visual.setTextures(pair);
    const auto first = element(qv::BlockKind::Disrupt);
    first->makeStar(100.0f, qv::BlockElement::StarTimer::Running);
    visual.spawn(first);
    visual.setInCombo(true);
    visual.setStarComboEnabled(true);
    // The star effect cannot start during the challenge, so one more update outside it is needed
    // to have both the highlight and the effect on.
    runFor(visual, 1.0f, true);
    visual.update(viewtest::STEP, {.groupSpawned = true});
    // These must hold before the visual is reused; otherwise the checks that they are off
    // afterwards would pass without proving anything.
    ASSERT_TRUE(visual.isHighlightApplied());
    ASSERT_TRUE(visual.getStarEffect()->isPlaying());
    visual.onRemoved();

    const auto second = element(qv::BlockKind::Disrupt);
    visual.spawn(second);
    EXPECT_EQ(visual.getElement(), second);
    EXPECT_FALSE(visual.isInCombo());
    EXPECT_FALSE(visual.isHighlightApplied());
    EXPECT_FALSE(visual.isStarShown());
    EXPECT_FALSE(visual.isFresh());
    EXPECT_FALSE(visual.isInDPC());
    EXPECT_EQ(visual.getStarState(), GfxBlockElement::STAR_NONE);
    EXPECT_FALSE(visual.getStarAnimation());
    EXPECT_EQ(clip(visual.getBlockAnimation()), "spawn");
    // Both elements start with the "spawn" clip, so its name alone would not show a restart; the
    // time has to be back at zero too.
    EXPECT_FLOAT_EQ(visual.getBlockAnimation()->getTime(), 0.0f);
    EXPECT_FALSE(visual.isSpawnDone());
    EXPECT_FALSE(visual.getStarEffect()->isPlaying());
    // The textures are not set again, so the pair outlives the element and only the choice of the
    // highlighted one is undone.
    EXPECT_EQ(shownTexture(visual), pair.texture);
    // The same update that started the effect for the first element must leave it off now, which
    // shows that the star combo setting was cleared and not just the effect stopped.
    visual.update(viewtest::STEP, {.groupSpawned = true});
    EXPECT_FALSE(visual.getStarEffect()->isPlaying());
}

TEST(GfxBlockElementBadData, AMissingOrBrokenPieceIsLeftOutAndMissingClipsAreSkipped)
{
    // Opened before the systems are built, so errors from every later load are caught.
    testsupport::LogCapture log;
    viewtest::ScratchFolder scratch("bad-block-data");
    viewtest::ViewSystems systems;
    // The files are changed before the visual is built, as its constructor is where the star model
    // and effect are looked up. One file is gone and the other breaks off in the middle of a
    // value.
    std::filesystem::remove("data/models/puzzle_block_star.bpm");
    testsupport::writeDataFile("data/effects/star_combo.pe", "effect = { duration = ");
    // A block model of one quad without a single clip.
    tamsic::scene::ModelData bare;
    // A single triangle with a material is enough for a model that loads and draws; no clip is
    // added to it.
    bare.version = tamsic::scene::MODEL_LIB_VERSION;
    bare.name = "bare";
    bare.vertices.resize(3);
    bare.meshes.resize(1);
    bare.meshes[0].indices = {0, 1, 2};
    bare.meshes[0].material.effectFile = "puzzle_block.fx";
    ASSERT_TRUE(tamsic::scene::ModelLibWriter().model(bare).save("data/models/puzzle_block.bpm"));

    GfxBlockElement visual(*systems.context, qv::BlockKind::Attack);
    EXPECT_FALSE(visual.getStarModel());
    EXPECT_EQ(visual.getStarEffect(), nullptr);
    // The two pieces come back null and the failure is logged, yet the block model still loads, so
    // the visual stays usable.
    EXPECT_FALSE(log.at(tamsic::util::LogLevel::Error).empty());
    ASSERT_TRUE(visual.getBlockModel());
    auto group = std::make_shared<qv::BlockGroup>();
    auto block = std::make_shared<qv::BlockElement>(group, 1, 0, 0, qv::BlockKind::Attack);
    // The element is a star although the visual has no star model, so the star's code runs with
    // nothing to show.
    block->makeStar(10.0f, qv::BlockElement::StarTimer::Running);
    visual.spawn(block);
    EXPECT_FALSE(visual.getBlockAnimation());
    // With no spawn clip to wait for, spawning counts as done at once. Otherwise the visual would
    // wait for a clip that never ends.
    EXPECT_TRUE(visual.isSpawnDone());
    visual.setStarComboEnabled(true);
    visual.setInCombo(true);
    // Updates with the star and both combo settings on take the visual through each branch that
    // would touch the missing star, effect or clips; the highlight must still be applied.
    for (int i = 0; i < 20; ++i)
        visual.update(viewtest::STEP, {.groupSpawned = true});
    EXPECT_TRUE(visual.isHighlightApplied());
    visual.render(viewtest::STEP, 1.0f, systems.context->m_viewMatrix, systems.context->m_projectionMatrix);
    visual.onRemoved();
}
