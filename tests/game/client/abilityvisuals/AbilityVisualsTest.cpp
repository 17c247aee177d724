/*
 * Drives the ability visuals through their lives on the headless fixture and checks the state and
 * clip of their part, the sounds they start, and what they borrow from and return to the pools.
 * Most life cycles are written as tables of steps that run() performs in order, each step building
 * on the state left by the one before. The reflector's size is checked apart from the fixture, by
 * measuring the shipped model files directly. The puzzle lock gets a fixture of its own that adds
 * a board, its view and a controller with a scripted pointer, because its icon is placed from
 * them.
 */
#include "game/client/abilityvisuals/AbilityModelPart.h"
#include "game/client/abilityvisuals/AbilityVisualPools.h"
#include "game/client/abilityvisuals/BlackHoleAbilityVisualizer.h"
#include "game/client/abilityvisuals/MissileReflectorAbilityVisualizer.h"
#include "game/client/abilityvisuals/PowerUpAbilityVisualizer.h"
#include "game/client/abilityvisuals/PuzzleLockAbilityVisualizer.h"
#include "game/client/abilityvisuals/RadarJamAbilityVisualizer.h"

#include "engine/core/MathUtil.h"
#include "engine/core/Vector2.h"
#include "engine/graphics/Shader.h"
#include "engine/particles/Effect.h"
#include "engine/scene/Material.h"
#include "engine/scene/Model.h"
#include "engine/scene/ModelEntity.h"
#include "engine/scene/ModelLibReader.h"
#include "engine/scene/ModelMesh.h"
#include "engine/scene/Projection.h"
#include "game/context/GameContext.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/client/puzzleview/PuzzleControlContext.h"
#include "game/client/puzzleview/PuzzleController.h"
#include "game/client/puzzleview/PuzzleView.h"
#include "platform/gfx/ShaderEffect.h"
#include "support/GameDataFiles.h"
#include "support/TestPaths.h"
#include "tests/game/client/abilityvisuals/AbilityTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <stdexcept>

namespace qv {
namespace {

using Part = AbilityModelPart;

// One step of a visual's life and how its part stands afterwards.
struct Step {
    // Printed with a failed check, so the output names the step of the table that broke.
    const char* what;
    // The tables capture their visual by reference, so a table must not outlive the visual it acts
    // on.
    std::function<void()> act;
    std::int32_t state;
    const char* clip;
    bool done;
};

// Adds to the base fixture what a visual needs to be made: filled pools, a city entity to hang
// from, and two players, of whom player 1 in slot 0 is the local one and player 2 sits in slot 2.
class AbilityVisualsTest : public abilitytest::AbilityFixture {
protected:
    // The data files have to be copied before the pools are built, and the pools need the base
    // fixture's systems, which they reach through the context passed as *this.
    void SetUp() override
    {
        AbilityFixture::SetUp();
        abilitytest::copyAbilityVisualData();
        addPlayer(1, 0);
        addPlayer(2, 2);
        m_localId = 1;
        m_city = std::make_shared<tamsic::scene::Entity>();
        m_pools = std::make_unique<AbilityVisualPools>(*this);
    }

    void TearDown() override
    {
        // The pools hold models, effects and an icon made with the base fixture's systems, so they
        // go before those systems do.
        m_pools.reset();
        AbilityFixture::TearDown();
    }

    // Performs the steps in order on one visual and compares part, state, clip and done flag after
    // each. Times add up across steps: an update(0.5f) followed by an update(0.6f) has advanced
    // the visual by 1.1 seconds.
    template <class Visual>
    static void run(const Visual& visual, const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            step.act();
            // A missing part ends the table here, since the checks below go through the pointer.
            // The assertion leaves only run(); the calling test goes on with its next line.
            // Visuals that run without a part therefore cannot be checked with this helper.
            ASSERT_TRUE(visual.getPart()) << step.what;
            EXPECT_EQ(visual.getPart()->getState(), step.state) << step.what;
            EXPECT_EQ(visual.getPart()->getClip(), step.clip) << step.what;
            EXPECT_EQ(visual.isDone(), step.done) << step.what;
        }
    }

    // Counts the instances that sound right now, where starts() also counts those that have
    // stopped. Together they show that a sound was played and then ended.
    std::int32_t playing(const std::string& path) const
    {
        std::int32_t count = 0;
        for (const auto& instance : m_sound->getEventSystem()->getInstances(path))
            count += instance->isPlaying() ? 1 : 0;
        return count;
    }

    std::shared_ptr<tamsic::scene::Entity> m_city;
    std::unique_ptr<AbilityVisualPools> m_pools;
};

// Nothing is lent yet, so each size is the pool's full stock. Later tests rely on these numbers:
// one black hole leaves 5 of 6 models, and 18 reflectors use up the effects.
TEST_F(AbilityVisualsTest, EveryPoolFillsFromTheShippedData)
{
    EXPECT_EQ(m_pools->models(qv::ResourceAbilityType::BlackHole).size(), 6u);
    EXPECT_EQ(m_pools->models(qv::ResourceAbilityType::PowerUp).size(), 6u);
    EXPECT_EQ(m_pools->models(qv::ResourceAbilityType::RadarJam).size(), 6u);
    EXPECT_EQ(m_pools->models(qv::ResourceAbilityType::PuzzleLock).size(), 6u);
    EXPECT_EQ(m_pools->effects(qv::ResourceAbilityType::MissileReflector).size(), 18u);
    EXPECT_NE(m_pools->puzzleLockIcon(), nullptr);
}

TEST_F(AbilityVisualsTest, BlackHoleGrowsReactsToSwallowsAndCollapsesHoldingOneTargetSound)
{
    BlackHoleAbilityVisualizer hole(*this, *m_pools, 5, m_city, AbilityTarget::Local, AbilityUser::Local);
    // There is one entity between the part's root and the city, so the city is the root's
    // grandparent and not its parent.
    EXPECT_EQ(hole.getPart()->getRoot()->getParent()->getParent(), m_city);
    EXPECT_EQ(starts("global/sfx/rsa/BlackHoleUsed"), 1);
    EXPECT_EQ(playing("/global/sfx/rsa/BlackHoleActive"), 1);
    // The black hole has no idle step: after 1.5 seconds it still reports the starting state with
    // its "create" clip. A swallow switches to "hit" and a restart goes back to "create", but once
    // dying, a swallow changes nothing. The visual is not done 0.5 seconds into "death" and is
    // done at 1.1, so the clip has to play out first.
    run(hole, {
                  {"created", [] {}, Part::STATE_STARTING, "create", false},
                  {"grown", [&] { hole.update(1.5f); }, Part::STATE_STARTING, "create", false},
                  {"swallowed", [&] { hole.onMissileSwallowed(); }, Part::STATE_ENDING, "hit", false},
                  {"restarted", [&] { hole.restart(AbilityUser::Local); }, Part::STATE_STARTING, "create", false},
                  {"ended", [&] { hole.end(); }, Part::STATE_DYING, "death", false},
                  {"swallowed while dying", [&] { hole.onMissileSwallowed(); }, Part::STATE_DYING, "death", false},
                  {"half dead", [&] { hole.update(0.5f); }, Part::STATE_DYING, "death", false},
                  {"dead", [&] { hole.update(0.6f); }, Part::STATE_DYING, "death", true},
              });
    // One start comes from the creation and one from the restart, both by the local user.
    EXPECT_EQ(starts("global/sfx/rsa/BlackHoleUsed"), 2);
    EXPECT_EQ(starts("global/sfx/strategy/ResourceAbilityUsed"), 1);
    // The restart's event replaced the first; neither plays on after the end.
    EXPECT_EQ(starts("/global/sfx/rsa/BlackHoleActive"), 2);
    EXPECT_EQ(playing("/global/sfx/rsa/BlackHoleActive"), 0);
    EXPECT_EQ(starts("/global/sfx/rsa/BlackHoleOver"), 1);
}

// The visual lives in an inner block because its destructor is what returns the part: the pool has
// 5 models while it exists, even with end() called, and 6 after the block. With another player as
// the target, neither the active sound nor the closing one is started.
TEST_F(AbilityVisualsTest, BlackHoleOnAnotherPlayerIsSilentAndGivesItsPartBack)
{
    {
        BlackHoleAbilityVisualizer hole(*this, *m_pools, 5, m_city, AbilityTarget::Other, AbilityUser::Other);
        EXPECT_EQ(m_pools->models(qv::ResourceAbilityType::BlackHole).size(), 5u);
        hole.end();
    }
    EXPECT_EQ(m_pools->models(qv::ResourceAbilityType::BlackHole).size(), 6u);
    EXPECT_EQ(starts("/global/sfx/rsa/BlackHoleActive"), 0);
    EXPECT_EQ(starts("/global/sfx/rsa/BlackHoleOver"), 0);
}

TEST_F(AbilityVisualsTest, PowerUpGrowsIdlesRegrowsAndDies)
{
    PowerUpAbilityVisualizer power(*this, *m_pools, 3, m_city, AbilityTarget::Local, AbilityUser::Local);
    EXPECT_FLOAT_EQ(power.getPart()->getModel(0)->getPosition().z, 15.0f);
    // Unlike the black hole, the power-up settles into an idle clip once "create" has played, and
    // a restart sends it through "create" again. A single update of one second is enough to finish
    // each of these clips.
    run(power, {
                   {"created", [] {}, Part::STATE_STARTING, "create", false},
                   {"grown", [&] { power.update(1.0f); }, Part::STATE_IDLE, "idle", false},
                   {"refreshed by another", [&] { power.restart(AbilityUser::Other); }, Part::STATE_STARTING, "create",
                    false},
                   {"regrown", [&] { power.update(1.0f); }, Part::STATE_IDLE, "idle", false},
                   {"ended", [&] { power.end(); }, Part::STATE_DYING, "death", false},
                   {"dead", [&] { power.update(1.0f); }, Part::STATE_DYING, "death", true},
               });
    // Only the creation by the local user counts here. The refresh in the table came from another
    // user and restarts the clip without starting this sound again.
    EXPECT_EQ(starts("global/sfx/rsa/PowerUpUsed"), 1);
    EXPECT_EQ(starts("global/sfx/rsa/PowerUpOver"), 1);
}

// The jam's last state is STATE_ENDING with the clip "end", where the other two models finish in
// STATE_DYING with "death". It is done only after that clip has played, not at the call to end().
TEST_F(AbilityVisualsTest, RadarJamStartsIdlesAndEnds)
{
    RadarJamAbilityVisualizer jam(*this, *m_pools, 8, m_city);
    run(jam, {
                 {"created", [] {}, Part::STATE_STARTING, "start", false},
                 {"started", [&] { jam.update(1.0f); }, Part::STATE_IDLE, "idle", false},
                 {"ended", [&] { jam.end(); }, Part::STATE_ENDING, "end", false},
                 {"gone", [&] { jam.update(1.0f); }, Part::STATE_ENDING, "end", true},
             });
}

// Default-made pools have nothing to lend, and these three visuals accept that. With no clip to
// wait for, end() makes them done at once, but they must not count as done before it. Their
// closing sounds still play for a local target, so sound does not depend on having a part.
TEST_F(AbilityVisualsTest, EmptyPoolsRunWithoutAPartAndFinishOnTheirEnd)
{
    AbilityVisualPools empty;
    BlackHoleAbilityVisualizer hole(*this, empty, 1, m_city, AbilityTarget::Local, AbilityUser::Other);
    PowerUpAbilityVisualizer power(*this, empty, 2, m_city, AbilityTarget::Local, AbilityUser::Other);
    RadarJamAbilityVisualizer jam(*this, empty, 3, m_city);
    hole.update(0.1f);
    EXPECT_FALSE(hole.isDone() || power.isDone() || jam.isDone());
    hole.end();
    power.end();
    jam.end();
    EXPECT_TRUE(hole.isDone() && power.isDone() && jam.isDone());
    EXPECT_EQ(starts("/global/sfx/rsa/BlackHoleOver"), 1);
    EXPECT_EQ(starts("global/sfx/rsa/PowerUpOver"), 1);
}

TEST_F(AbilityVisualsTest, ReflectorFadesItsShieldAndEndsWithItsEffect)
{
    // The shield is fully opaque up to 0.2 seconds, then fades in a straight line to nothing at
    // 0.4 and stays there. At 0.3, half of the fade has passed, which gives 0.5.
    const struct {
        float t;
        float alpha;
    } fades[] = {{0.0f, 1.0f}, {0.2f, 1.0f}, {0.3f, 0.5f}, {0.4f, 0.0f}, {0.55f, 0.0f}};
    for (const auto& fade : fades)
        EXPECT_NEAR(MissileReflectorAbilityVisualizer::alphaAt(fade.t), fade.alpha, 1e-5f) << fade.t;

    {
        MissileReflectorAbilityVisualizer reflector(*this, *m_pools, 4, m_city, AbilityUser::Local);
        EXPECT_EQ(starts("global/sfx/rsa/ReflectorUsed"), 1);
        EXPECT_EQ(reflector.getEffect()->getRootEntity()->getParent(), m_city);
        const auto& model = reflector.getEffect()->getModelEntity();
        ASSERT_TRUE(model);
        const auto& mesh = model->getModel()->getMesh(0);
        const auto shader = mesh->getMaterial().getEffect().lock();
        ASSERT_TRUE(shader);
        // The visual's alpha reaches the shader only when the mesh callback runs, as it would
        // while drawing. The callback therefore has to be called before the parameter is read, or
        // the value would be an old one.
        const auto alpha = [&] {
            model->callMeshCallback(model, mesh);
            return std::get<float>(*shader->getEffect()->parameter("reflectorAlphaAmount"));
        };
        // The updates add up to 0.3, 0.5 and 0.7 seconds. At 0.5 the shield is already invisible
        // but the visual is not done, because it waits for its effect, which ends by 0.7.
        reflector.update(0.3f);
        EXPECT_NEAR(alpha(), 0.5f, 1e-4f);
        reflector.update(0.2f);
        EXPECT_NEAR(alpha(), 0.0f, 1e-4f);
        EXPECT_FALSE(reflector.isDone());
        reflector.update(0.2f);
        EXPECT_TRUE(reflector.isDone());
        // Being done does not return the effect: the pool is still one short here and is full
        // again only after the visual is destroyed at the end of the block.
        EXPECT_EQ(m_pools->effects(qv::ResourceAbilityType::MissileReflector).size(), 17u);
    }
    EXPECT_EQ(m_pools->effects(qv::ResourceAbilityType::MissileReflector).size(), 18u);
}

// The box that holds a model's vertices, in its city's space: at rest and, for a model of one bone, in
// every key of its clips, the poses between keys lying between theirs.
struct Extent {
    // The box starts inside out, with low far above high, so the first point added sets both
    // corners. Without any point it stays that way.
    tamsic::util::Vector3 low{1e9f, 1e9f, 1e9f};
    tamsic::util::Vector3 high{-1e9f, -1e9f, -1e9f};

    void add(const tamsic::util::Vector4& point)
    {
        low = {std::min(low.x, point.x), std::min(low.y, point.y), std::min(low.z, point.z)};
        high = {std::max(high.x, point.x), std::max(high.y, point.y), std::max(high.z, point.z)};
    }
};

std::ostream& operator<<(std::ostream& out, const Extent& e)
{
    return out << "(" << e.low.x << ", " << e.low.y << ", " << e.low.z << ") to (" << e.high.x << ", " << e.high.y
               << ", " << e.high.z << ")";
}

// Reads the model from the source tree instead of the test's folder, so it measures the file as
// shipped and needs no fixture. When posed is set, the vertices are measured in each pose of the
// model's single bone; otherwise once, as stored.
Extent shippedModelExtent(const std::string& file, bool posed)
{
    const std::string bytes = testsupport::readDataFile(std::string(QV_SOURCE_DIR) + "/data/models/" + file);
    tamsic::scene::ModelData data;
    Extent extent;
    EXPECT_TRUE(tamsic::scene::readModelLib(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), data)) << file;
    std::vector<tamsic::util::Matrix4> poses{tamsic::util::Matrix4{}};
    if (posed) {
        EXPECT_EQ(data.bones.size(), 1u) << file;
        // EXPECT_EQ only records the failure and carries on, so this return is what keeps front()
        // from being called on an empty list. With more than one bone, a single matrix per pose
        // could not place all the vertices either.
        if (data.bones.size() != 1)
            return extent;
        const tamsic::scene::BoneRecord& bone = data.bones.front();
        // Replaces the rest pose rather than adding to it: a posed extent covers the bone's own
        // local pose and the keys of the clips, each combined with the bone's offset matrix in the
        // same order.
        poses = {tamsic::util::multiplyMatrix(bone.offsetMatrix, bone.localMatrix)};
        for (const tamsic::scene::AnimationRecord& clip : data.animations)
            for (const tamsic::scene::AnimationTrackRecord& track : clip.tracks)
                for (const tamsic::util::Matrix4& key : track.keys)
                    poses.push_back(tamsic::util::multiplyMatrix(bone.offsetMatrix, key));
    }
    // Applies each pose to each vertex, so the box covers the whole sweep of the animation and not
    // just one moment of it.
    for (const tamsic::util::Matrix4& pose : poses)
        for (const tamsic::scene::VertexRecord& vertex : data.vertices)
            extent.add(tamsic::util::transformVector4({vertex.position.x, vertex.position.y, vertex.position.z, 1.0f}, pose));
    return extent;
}

// The reflector flashes round the city that reflects, at its size and place: it stands on the city's
// ground round every city's buildings, and reaches no wider and no higher than the city's shield dome,
// which leaves the globe's other cities and the board in front of it clear.
TEST(ShippedReflector, StandsRoundItsCityAtTheCitysSize)
{
    const Extent reflector = shippedModelExtent("missile_reflector.bpm", true);
    const Extent dome = shippedModelExtent("shield_idle_sphere.bpm", true);
    // Stays active to the end of the test, so failures in the city loop below also print both
    // boxes.
    SCOPED_TRACE(::testing::Message() << "reflector " << reflector << ", dome " << dome);
    EXPECT_GE(reflector.low.x, dome.low.x);
    EXPECT_GE(reflector.low.z, dome.low.z);
    EXPECT_LE(reflector.high.x, dome.high.x);
    EXPECT_LE(reflector.high.z, dome.high.z);
    EXPECT_LE(reflector.high.y, dome.high.y);
    // Its foot at the city's ground: not sunk into the globe.
    EXPECT_NEAR(reflector.low.y, 0.0f, 1.0f);

    // The cities are measured as stored, without poses, so the reflector is measured the same way
    // for comparing them. The posed box from above would also include the sizes it takes on during
    // its clips.
    const Extent standing = shippedModelExtent("missile_reflector.bpm", false);
    // Captures the quoted name after modelFile, so modelFile = "a.bpm" yields a.bpm. The raw
    // string has its own delimiter because the pattern contains a parenthesis followed by a quote,
    // which would otherwise end the string early.
    static const std::regex MODEL_FILE(R"re(modelFile\s*=\s*"([^"]+)")re");
    std::size_t cities = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QV_SOURCE_DIR) / "data/locations")) {
        const std::string text = testsupport::readDataFile(entry.path().string());
        for (auto match = std::sregex_iterator(text.begin(), text.end(), MODEL_FILE); match != std::sregex_iterator(); ++match) {
            const Extent city = shippedModelExtent((*match)[1].str(), false);
            // The lowest y is left out, so a city whose model reaches below its ground does not
            // fail; only its sides and its top have to fit.
            EXPECT_TRUE(city.low.x >= standing.low.x && city.low.z >= standing.low.z && city.high.x <= standing.high.x &&
                        city.high.z <= standing.high.z && city.high.y <= standing.high.y)
                << (*match)[1].str() << " " << city << " stands out of the reflector " << standing;
            ++cities;
        }
    }
    // Guards the loop itself: if the folder were empty or the key were spelled differently, no
    // city would be compared and the test would pass without checking anything.
    EXPECT_GE(cities, 6u);
}

// The vector keeps 18 reflectors alive and with them the pool's whole stock, so the next one finds
// nothing to borrow. Unlike the model-based visuals, which run without a part, a reflector throws
// from its constructor. Letting go of the vector earlier would return the effects and the throw
// would not happen.
TEST_F(AbilityVisualsTest, AReflectorWithoutAnEffectLeftFailsWithItsText)
{
    std::vector<std::unique_ptr<MissileReflectorAbilityVisualizer>> reflectors;
    for (std::int32_t i = 0; i < 18; ++i)
        reflectors.push_back(
            std::make_unique<MissileReflectorAbilityVisualizer>(*this, *m_pools, i, m_city, AbilityUser::Other));
    try {
        MissileReflectorAbilityVisualizer extra(*this, *m_pools, 18, m_city, AbilityUser::Other);
        FAIL() << "a nineteenth reflector was made";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Missile reflector ability visualizer pool empty!");
    }
}

TEST(PuzzleLockIdle, TheClipFollowsTheShareOfBlocksClearedAndNeedsAPositiveCount)
{
    // With 4 blocks required, 0, 1, 2 and 4 cleared give idle1 to idle4. Progress outside the
    // range is held at its ends, so 9 of 4 counts as all and -5 as none. A required count of 0 or
    // less gives an empty name, as no share can be worked out from it.
    const struct {
        std::int32_t required;
        std::int32_t progress;
        const char* clip;
    } cases[] = {{4, 0, "idle1"}, {4, 1, "idle2"}, {4, 2, "idle3"}, {4, 4, "idle4"}, {4, 9, "idle4"},
                 {4, -5, "idle1"}, {0, 0, ""},     {0, 3, ""},      {-2, 1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(PuzzleLockAbilityVisualizer::idleClipFor(c.required, c.progress), c.clip)
            << c.progress << " of " << c.required;
}

// A controller whose pointer is over the board or not, with a selected cell the test sets.
class PointingController : public PuzzleController {
public:
    using PuzzleController::PuzzleController;
    bool isCursorOverBoard() const override { return over; }
    std::int32_t getType() const override { return TYPE_MOUSE; }
    float getLastOffset() const override { return 0.0f; }
    float getOffset() const override { return 0.0f; }
    // Writes the base class's selection directly, so a test picks a cell without moving a pointer
    // over the board.
    void select(std::int32_t column, std::int32_t row)
    {
        m_selectedColumn = column;
        m_selectedRow = row;
    }
    bool over = true;
};

// What the controller reads of the game: the fixture's rules, input and camera.
class ControlContext : public PuzzleControlContext {
public:
    // Keeps references only, so the rules and the input system must outlive this object. The
    // fixture sees to that by releasing it before the base fixture's systems.
    ControlContext(const tamsic::util::ConfigFile& rules, tamsic::media::InputSystem& input) : m_rules(rules), m_input(input) {}
    const tamsic::util::ConfigFile& getRules() const override { return m_rules; }
    tamsic::media::InputSystem& getInputSystem() const override { return m_input; }
    bool isGameInputEnabled() const override { return true; }
    tamsic::util::Matrix4 getViewMatrix() const override { return {}; }
    tamsic::util::Matrix4 getProjectionMatrix() const override { return {}; }

private:
    const tamsic::util::ConfigFile& m_rules;
    tamsic::media::InputSystem& m_input;
};

// Puts a real board model and view beside the ability fixture. A lock on the local player listens
// to the model, and the controller and the view tell it where its icon belongs.
class PuzzleLockTest : public AbilityVisualsTest {
protected:
    void SetUp() override
    {
        AbilityVisualsTest::SetUp();
        // Sets the projection that the lock reads through the context and that the test uses for
        // its own expected positions, so both project cells in the same way. The field of view is
        // a quarter of pi, 45 degrees.
        tamsic::scene::makePerspectiveFov(m_projection, 0.7853982f, 1.0f, 1.0f, 4000.0f,
                                          tamsic::util::Handedness::Right, tamsic::util::DepthRange::ZeroToOne);
        GameContext::Systems systems;
        systems.renderSystem = m_render.get();
        systems.inputSystem = m_input.get();
        systems.soundSystem = m_sound.get();
        systems.guiSystem = m_guiSystem.get();
        systems.particleSystemEngine = m_particles.get();
        systems.resourceManager = m_resources.get();
        systems.gameRules = &m_rules;
        m_gameContext = std::make_unique<GameContext>(systems);
        m_puzzleView = std::make_unique<PuzzleView>(m_model, *m_gameContext);
        m_controlContext = std::make_unique<ControlContext>(m_rules, *m_input);
        m_controller = std::make_unique<PointingController>(*m_controlContext, m_model);
    }

    // Released in reverse order of creation: the controller refers to its context, and the view to
    // the game context, which in turn holds plain pointers to the base fixture's systems. Those
    // systems go last, in the base class.
    void TearDown() override
    {
        m_controller.reset();
        m_controlContext.reset();
        m_puzzleView.reset();
        m_gameContext.reset();
        AbilityVisualsTest::TearDown();
    }

    // The lock gets plain pointers to the controller and the view, so it has to be destroyed
    // before TearDown. The tests ensure this by holding it in a local variable.
    std::unique_ptr<PuzzleLockAbilityVisualizer> lockOn(AbilityTarget target, std::int32_t required, std::int32_t axis)
    {
        return std::make_unique<PuzzleLockAbilityVisualizer>(*this, *m_pools, m_controller.get(), m_puzzleView.get(),
                                                             m_model, 6, m_city, required, axis, target,
                                                             AbilityUser::Other);
    }

    // Lists the numbers the icon was told to show, oldest first, leaving out calls to other
    // methods. A call without arguments, or with one of another type, throws and so fails the
    // test.
    std::vector<std::int32_t> iconCounts() const
    {
        std::vector<std::int32_t> counts;
        for (const auto& call : m_pools->puzzleLockIcon()->getMovieView().methodCalls())
            if (call.method == "SetPuzzleLockIcon")
                counts.push_back(std::get<std::int32_t>(call.arguments.at(0)));
        return counts;
    }

    // The model asks this function for its link to the game client, and here the answer is null:
    // the board runs on its own.
    PuzzleModel m_model{[]() -> GameClientLink* { return nullptr; }};
    std::unique_ptr<GameContext> m_gameContext;
    std::unique_ptr<PuzzleView> m_puzzleView;
    std::unique_ptr<ControlContext> m_controlContext;
    std::unique_ptr<PointingController> m_controller;
};

TEST_F(PuzzleLockTest, OnAnotherPlayerOnlyTheLockShowsItsProgressAndBreaks)
{
    const auto lock = lockOn(AbilityTarget::Other, 4, LOCK_AXIS_ROWS);
    const auto progress = [&](std::int32_t required, std::int32_t done) {
        lock->onLockUpdate(required, done, AbilityUser::Other);
    };
    EXPECT_FALSE(m_pools->puzzleLockIcon()->isVisible());
    // Progress picks the idle clip: 2 of 4 gives idle3 and 4 of 4 gives idle4. An update with a
    // required count of 0 has no clip of its own, so the lock keeps idle3 instead of losing its
    // animation. Having all blocks cleared does not end the lock; that takes end(), and "break"
    // must then play out.
    run(*lock, {
                   {"created", [] {}, Part::STATE_STARTING, "start", false},
                   {"started", [&] { lock->update(1.0f); }, Part::STATE_IDLE, "idle1", false},
                   {"half cleared", [&] { progress(4, 2); }, Part::STATE_IDLE, "idle3", false},
                   {"a count of 0", [&] { progress(0, 2); }, Part::STATE_IDLE, "idle3", false},
                   {"all cleared", [&] { progress(4, 4); }, Part::STATE_IDLE, "idle4", false},
                   {"solved", [&] { lock->end(PuzzleLockAbilityVisualizer::LockEnd::Solved); }, Part::STATE_ENDING,
                    "break", false},
                   {"broken", [&] { lock->update(1.0f); }, Part::STATE_ENDING, "break", true},
               });
    EXPECT_EQ(starts("/global/sfx/rsa/PuzzleLockSolved"), 0);
}

TEST_F(PuzzleLockTest, OnTheLocalPlayerTheIconCountsDownAndTheLocksEndIsNoActivation)
{
    auto lock = lockOn(AbilityTarget::Local, 6, LOCK_AXIS_ROWS);
    // A lock on the local player shows the icon instead of a model, so it has no part and the
    // model pool stays full.
    EXPECT_FALSE(lock->getPart());
    EXPECT_EQ(m_pools->models(qv::ResourceAbilityType::PuzzleLock).size(), 6u);
    EXPECT_TRUE(m_pools->puzzleLockIcon()->isVisible());

    // The test emits the signal the board sends when it locks. The lock was made for rows, so
    // finding columns afterwards shows that the axis comes from the signal.
    m_model.boardLockChanged.emit(LOCK_AXIS_COLUMNS);
    EXPECT_TRUE(lock->isActivated());
    EXPECT_EQ(lock->getAxis(), LOCK_AXIS_COLUMNS);
    lock->onLockUpdate(6, 2, AbilityUser::Other);
    lock->onLockUpdate(6, 2, AbilityUser::Other);
    // The board's unlocking comes back on the same signal as axis 0.
    m_model.boardLockChanged.emit(LOCK_AXIS_NONE);
    EXPECT_EQ(lock->getAxis(), LOCK_AXIS_COLUMNS);
    // Both 6s precede the first update, and the 4 is 6 required minus 2 cleared. The repeated
    // update adds no entry, and neither does the unlocking, so the icon is only told when there is
    // something new to show.
    EXPECT_EQ(iconCounts(), (std::vector<std::int32_t>{6, 6, 4}));
    EXPECT_EQ(starts("/global/sfx/rsa/PuzzleLockActivated"), 1);

    // There is no model and so no closing clip to wait for: the lock is done and its icon hidden
    // right at this call.
    lock->end(PuzzleLockAbilityVisualizer::LockEnd::TimeOver);
    EXPECT_TRUE(lock->isDone());
    EXPECT_FALSE(m_pools->puzzleLockIcon()->isVisible());
    EXPECT_EQ(starts("/global/sfx/rsa/PuzzleLockTimeOver"), 1);
}

TEST_F(PuzzleLockTest, TheIconHidesOffTheBoardAndSitsBesideTheSelectedCellByAxis)
{
    tamsic::gui::GUI& icon = *m_pools->puzzleLockIcon();
    m_controller->select(2, 3);
    // Makes a lock for the axis, updates it once and returns how far the icon's centre lies from
    // the selected cell, measured in cell widths on the screen. The lock is destroyed on return,
    // so the shared icon is free for the next axis.
    const auto place = [&](std::int32_t axis) {
        auto lock = lockOn(AbilityTarget::Local, 6, axis);
        lock->update(0.016f);
        tamsic::util::Vector2 cell;
        tamsic::util::Vector2 first;
        tamsic::util::Vector2 second;
        const PuzzleView& board = *m_puzzleView;
        // With a screen size of 1 by 1 the results are fractions of the screen, which are the
        // units the icon's position and size are compared in.
        EXPECT_TRUE(tamsic::util::worldToScreen(1.0f, 1.0f, board.cellToWorld(2, 3), m_view, m_projection, cell));
        EXPECT_TRUE(tamsic::util::worldToScreen(1.0f, 1.0f, board.cellToWorld(0, 0), m_view, m_projection, first));
        EXPECT_TRUE(tamsic::util::worldToScreen(1.0f, 1.0f, board.cellToWorld(1, 0), m_view, m_projection, second));
        const float d = second.x - first.x;
        EXPECT_GT(d, 0.0f);
        EXPECT_NEAR(icon.getWidth(), 5.0f * d, 2e-3f);
        const auto [x, y] = icon.getPosition();
        // Half the icon's size is taken off the cell's position to get the corner of an icon
        // centred on the cell; the difference to the real corner is the offset. With cells 0.02
        // apart, an icon 0.036 further along x gives 1.8.
        return std::pair<float, float>{(x - (cell.x - icon.getWidth() / 2.0f)) / d,
                                       (y - (cell.y - icon.getHeight() / 2.0f)) / d};
    };
    // The icon moves aside depending on the locked axis: 0.8 cells along x and 1.5 along y for
    // columns, 1.8 along x alone for rows. Without an axis it sits centred on the cell.
    const struct {
        std::int32_t axis;
        float x;
        float y;
    } offsets[] = {{LOCK_AXIS_COLUMNS, 0.8f, 1.5f}, {LOCK_AXIS_ROWS, 1.8f, 0.0f}, {LOCK_AXIS_NONE, 0.0f, 0.0f}};
    for (const auto& offset : offsets) {
        const auto [x, y] = place(offset.axis);
        EXPECT_NEAR(x, offset.x, 0.1f) << offset.axis;
        EXPECT_NEAR(y, offset.y, 0.1f) << offset.axis;
    }

    auto lock = lockOn(AbilityTarget::Local, 6, LOCK_AXIS_ROWS);
    // The lock looks at the pointer during update(), so each change of this flag needs an update
    // before the icon follows. Hiding is not final: the same lock shows its icon again once the
    // pointer is back over the board.
    m_controller->over = false;
    lock->update(0.016f);
    EXPECT_FALSE(icon.isVisible());
    m_controller->over = true;
    lock->update(0.016f);
    EXPECT_TRUE(icon.isVisible());
}

} // namespace
} // namespace qv
