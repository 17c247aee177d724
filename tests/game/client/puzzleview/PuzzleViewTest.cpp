/*
 * Checks the view that draws the puzzle board: block positions, falls, dragged lines, the marker,
 * sounds, explosions, pools, looks and settings. The fixture joins a real model and view to a
 * scripted controller, and tests raise signals on the controller or the board, advance time with
 * step() and read the visuals or the recorded sounds. Because signals are emitted by hand, the
 * view is tested apart from the rules that normally cause them. The controller must be set before
 * the board is attached, and it must outlive the view.
 */
#include "ViewTestSupport.h"

#include "engine/graphics/Texture2D.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/Material.h"
#include "engine/scene/Model.h"
#include "engine/scene/ModelEntity.h"
#include "engine/scene/ModelMesh.h"
#include "game/shared/Player.h"
#include "game/puzzle/RecordingGameClient.h"
#include "game/board/Board.h"
#include "game/client/puzzleview/ComboPreview.h"
#include "game/client/puzzleview/GfxBlockElement.h"
#include "game/client/puzzleview/PuzzleContentSet.h"
#include "game/client/puzzleview/PuzzleHud.h"
#include "game/client/puzzleview/PuzzleView.h"
#include "platform/gfx/Device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

using qv::PuzzleView;
using Axis = qv::Board::Axis;
using MoveSound = qv::PuzzleController::MoveSound;
using Step = qv::Board::Step;
using tamsic::util::Vector3;

namespace {

// Feeds the controller from the same systems the view uses. The matrices are read anew on each
// call, so both sides work with the same camera even after a change. The pointer does not own the
// systems.
class ControlContext : public qv::PuzzleControlContext {
public:
    explicit ControlContext(viewtest::ViewSystems& systems) : m_systems(&systems) {}
    const tamsic::util::ConfigFile& getRules() const override { return m_systems->rules; }
    tamsic::media::InputSystem& getInputSystem() const override { return *m_systems->input; }
    bool isGameInputEnabled() const override { return true; }
    tamsic::util::Matrix4 getViewMatrix() const override { return m_systems->context->m_viewMatrix; }
    tamsic::util::Matrix4 getProjectionMatrix() const override { return m_systems->context->m_projectionMatrix; }

private:
    viewtest::ViewSystems* m_systems;
};

class PuzzleViewTest : public ::testing::Test {
public:
    void SetUp() override
    {
        m_player.setCity(0);
        m_player.setBoardLock(false, 0);
        m_client.localPlayer = &m_player;
    }

    void TearDown() override
    {
        // The view holds a plain pointer to the controller, so it has to go first. The marker test
        // also calls this by hand between its cases.
        m_view.reset();
        m_controller.reset();
    }

    // A view over a fresh board of the settings, in its first round, the board filled and settled.
    void start(std::int32_t controllerType = qv::PuzzleController::TYPE_GAME_PAD, qv::BoardSettings settings = {})
    {
        // The controller is handed over before the model is initialised, and attachBoard follows
        // init because the board does not exist earlier. The block fill comes after the view is
        // attached, so the view is there to give each new block a visual.
        m_view = std::make_unique<PuzzleView>(m_model, *m_systems.context);
        m_controller = std::make_unique<viewtest::ScriptedController>(m_controls, m_model, controllerType);
        m_view->setController(m_controller.get());
        m_model.init(settings);
        m_view->attachBoard();
        m_view->onRoundStarted();
        m_view->setVisible(true);
        m_model.fillBoard(21, 0.0f);
        m_model.update(viewtest::STEP);
        step();
    }

    void step(float dt = viewtest::STEP)
    {
        // The view's frame has two halves, and they run in this order.
        m_view->preUpdate();
        m_view->update(dt);
    }

    std::shared_ptr<qv::Board> board() const { return m_model.getBoard(); }

    // Rounds each coordinate to thousandths so that vectors can be compared with ==; 11.2504
    // becomes 11.25. Both sides of a comparison must go through it.
    static Vector3 near(const Vector3& v)
    {
        const auto round = [](float f) { return std::round(f * 1000.0f) / 1000.0f; };
        return {round(v.x), round(v.y), round(v.z)};
    }

    testsupport::LogCapture m_log;
    viewtest::ViewSystems m_systems;
    // Refers to m_systems and therefore stands after it.
    ControlContext m_controls{m_systems};
    qv::Player m_player{L"Me", 1, 0, qv::Player::Seat::Guest, qv::Player::Kind::Human};
    qv::RecordingGameClient m_client;
    qv::PuzzleModel m_model{[this]() -> qv::GameClientLink* { return &m_client; }};
    std::unique_ptr<viewtest::ScriptedController> m_controller;
    std::unique_ptr<PuzzleView> m_view;
};

} // namespace

TEST_F(PuzzleViewTest, EveryBlockSitsOnItsCellInTheWorldAndInTheFrame)
{
    start();
    // From the first to the last cell, x runs from -16.25 to 16.25 in 5 steps, 6.5 units a cell.
    // Rows run downwards: y falls from 11.25 to -21.25, so the board's middle lies at -5.
    EXPECT_EQ(near(m_view->cellToWorld(0, 0)), near({-16.25f, 11.25f, -156.75f}));
    EXPECT_EQ(near(m_view->cellToWorld(5, 5)), near({16.25f, -21.25f, -156.75f}));
    // In the frame's own space the cells are 4/3 apart and centred on the origin, so the middle
    // between rows 2 and 3, at 2.5, gives 0.
    EXPECT_EQ(near(m_view->cellLocalPosition(0.0f, 0.0f)), near({-10.0f / 3.0f, 10.0f / 3.0f, 0.0f}));
    EXPECT_EQ(near(m_view->cellLocalPosition(5.0f, 2.5f)), near({10.0f / 3.0f, 0.0f, 0.0f}));
    ASSERT_EQ(m_view->getVisualCount(), 36u);
    EXPECT_TRUE(m_log.at(tamsic::util::LogLevel::Error).empty()) << viewtest::joinedLines(m_log.at(tamsic::util::LogLevel::Error));
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 6; ++x) {
            const auto visual = m_view->getVisual(board()->getElement(x, y));
            ASSERT_TRUE(visual);
            // The blocks hang below the frame, so their world place also depends on its transform;
            // comparing with cellToWorld shows that the two ways of computing it agree.
            EXPECT_EQ(visual->getNode()->getParent(), m_view->getCurrentSet()->currentFrame);
            const Vector3 world = visual->getNode()->getWorldPosition();
            const Vector3 cell = m_view->cellToWorld(x, y);
            EXPECT_NEAR(world.x, cell.x, 1e-3f);
            EXPECT_NEAR(world.y, cell.y, 1e-3f);
            // The scale equals the distance between cells.
            EXPECT_NEAR(visual->getNode()->getWorldScale().x, 6.5f, 1e-4f);
        }
}

TEST_F(PuzzleViewTest, ThreeRowsAtFifteenHundredthsARowLandAfterFortyFiveHundredths)
{
    start();
    const auto element = board()->getElement(2, 0);
    const auto visual = m_view->getVisual(element);
    // Only the signal is raised. The element keeps its place in the model, and the view alone
    // plays the fall.
    board()->elementFalling.emit(element, 3);
    step(0.3f);
    ASSERT_EQ(m_view->getFallingCount(), 1u);
    // Progress grows with the square of time: (0.3 / 0.45)^2 of the way down.
    const float p = (0.3f / 0.45f) * (0.3f / 0.45f);
    // A step of no time must leave the progress alone. Here p is (2/3)^2, about 0.444, so the
    // block has come 1.33 of its 3 rows.
    step(0.0f);
    EXPECT_NEAR(visual->getNode()->getPosition().y, m_view->cellLocalPosition(2.0f, 3.0f * p).y, 1e-4f);
    // The fall has now run for 0.449 seconds, just short of 0.45; the next 0.002 carry it over the
    // end.
    step(0.149f);
    EXPECT_EQ(m_view->getFallingCount(), 1u);
    step(0.002f);
    EXPECT_EQ(m_view->getFallingCount(), 0u);

    // A fall of no rows lands at once.
    board()->elementFalling.emit(element, 0);
    step(0.0f);
    EXPECT_EQ(m_view->getFallingCount(), 0u);
}

TEST_F(PuzzleViewTest, DraggedBlocksStraddlingTheEdgeAreDrawnTwiceInsideTheScissorRectangle)
{
    // A block is drawn at place + start + offset, wrapped into the line of 6. 5 + 0.5 = 5.5 sticks
    // out past the last cell, so it is drawn again at -0.5; -0.25 needs its twin at 5.75. An
    // offset of 6.25 wraps to 0.25 and is drawn once. A NaN offset counts as none.
    const struct {
        std::int32_t place;
        float start;
        float offset;
        std::vector<float> drawn;
    } cases[] = {
        {2, 0.0f, 0.5f, {2.5f}},
        {5, 0.0f, 0.5f, {-0.5f, 5.5f}},
        {0, 0.0f, -0.25f, {-0.25f, 5.75f}},
        {0, 0.0f, 6.25f, {0.25f}},
        {4, -1.0f, 1.5f, {4.5f}},
        {3, 0.0f, NAN, {3.0f}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PuzzleView::lineDrawPlaces(c.place, c.start, c.offset, 6), c.drawn) << c.place << " " << c.offset;

    start();
    // The drag is prepared before the line is announced, so the offset is already in place when
    // the view reacts.
    m_controller->drag(Axis::Row, 0.5f);
    m_controller->lineSelected.emit(2, Axis::Row);
    EXPECT_EQ(m_view->getLineSetSize(), 6u);
    m_controller->dragDirection.emit(Step::Forward, MoveSound::Play);
    step();
    m_view->render(viewtest::STEP, 1.0f);
    // The board's corners on a 1200-pixel screen: 39 x 39 units at depth 160 under a 45-degree view.
    const platform::gfx::Rect rect = m_systems.render->getDevice()->state().scissorRect;
    // Half the height seen at depth 160: 160 * tan(22.5 degrees), about 66.27 units.
    const float halfFrustum = 160.0f * std::tan(0.7853982f / 2.0f);
    // Maps a world coordinate from the range -halfFrustum to halfFrustum onto 0 to 1200. For 19.5
    // this is (0.294 + 1) * 600 = 776.5, rounded to 777; for -19.5 it is 423.
    const auto pixel = [&](float world) { return static_cast<long>(std::lround((world / halfFrustum + 1.0f) * 600.0f)); };
    EXPECT_EQ(rect.left, pixel(-19.5f));
    EXPECT_EQ(rect.right, pixel(19.5f));
    // The board's centre lies 5 units below the middle of the view, and screen rows count
    // downwards while world y goes up, hence the subtraction: the top is at 1200 - 731 = 469.
    EXPECT_EQ(rect.top, 1200 - pixel(19.5f - 5.0f));
    EXPECT_EQ(rect.bottom, 1200 - pixel(-19.5f - 5.0f));
}

TEST_F(PuzzleViewTest, MarkerChainsAndLockDisplays)
{
    const std::int32_t PAD = qv::PuzzleController::TYPE_GAME_PAD;
    const std::int32_t MOUSE = qv::PuzzleController::TYPE_MOUSE;
    // Each case: the controller, what happens, the marker at once and after its clip has ended.
    const struct {
        const char* name;
        std::int32_t type;
        std::function<void(PuzzleViewTest&)> act;
        // The marker first plays a clip that leads in, then rests in another. Pad and mouse share
        // the lead-in for a lock but rest in different clips. Lock value 1 stands for rows and 2
        // for columns, and going from one to the other plays a rotation instead of a fresh
        // activation.
        const char* now;
        const char* then;
    } cases[] = {
        {"grab", PAD, [](PuzzleViewTest& t) { t.m_controller->grabbed.emit(); }, "activate", "active"},
        {"column down", PAD,
         [](PuzzleViewTest& t) {
             t.m_controller->drag(Axis::Column, 0.5f);
             t.m_controller->dragDirection.emit(Step::Forward, MoveSound::Silent);
         },
         "adown", "down"},
        {"row left", MOUSE,
         [](PuzzleViewTest& t) {
             t.m_controller->drag(Axis::Row, -0.5f);
             t.m_controller->dragDirection.emit(Step::Backward, MoveSound::Silent);
         },
         "aleft", "left"},
        {"rows locked, pad", PAD, [](PuzzleViewTest& t) { t.m_view->onBoardLockChanged(1); }, "activatelockup", "lockup"},
        {"rows locked, mouse", MOUSE, [](PuzzleViewTest& t) { t.m_view->onBoardLockChanged(1); }, "activatelockup",
         "mouseplup"},
        {"columns locked, pad", PAD, [](PuzzleViewTest& t) { t.m_view->onBoardLockChanged(2); }, "activatelockside",
         "lockside"},
        {"columns locked, mouse", MOUSE, [](PuzzleViewTest& t) { t.m_view->onBoardLockChanged(2); },
         "activatelockside", "mouseplside"},
        {"rows to columns", PAD,
         [](PuzzleViewTest& t) {
             t.m_view->onBoardLockChanged(1);
             t.m_view->onBoardLockChanged(2);
         },
         "rotateright", "lockside"},
        {"columns to rows, mouse", MOUSE,
         [](PuzzleViewTest& t) {
             t.m_view->onBoardLockChanged(2);
             t.m_view->onBoardLockChanged(1);
         },
         "rotateleft", "mouseplup"},
        {"the same lock again", PAD,
         [](PuzzleViewTest& t) {
             t.m_view->onBoardLockChanged(1);
             // Lets the lead-in finish, so a replay caused by repeating the same lock would be
             // seen.
             t.step(1.0f);
             t.m_view->onBoardLockChanged(1);
         },
         "lockup", "lockup"},
        {"a grab keeps the lock display", PAD,
         [](PuzzleViewTest& t) {
             t.m_view->onBoardLockChanged(2);
             // The lock display outranks the grab: the marker must go on with the clip of the
             // lock.
             t.m_controller->grabbed.emit();
         },
         "activatelockside", "lockside"},
        {"unlocked during a row drag", PAD,
         [](PuzzleViewTest& t) {
             t.m_view->onBoardLockChanged(1);
             t.m_controller->drag(Axis::Row, 0.75f);
             // Dropping the lock in mid-drag goes straight to the resting clip of the drag, chosen
             // by its axis and sign: a row at 0.75 gives right.
             t.m_view->onBoardLockChanged(0);
         },
         "right", "right"},
        {"released", PAD,
         [](PuzzleViewTest& t) {
             t.m_controller->grabbed.emit();
             t.m_controller->moveReleased.emit(0.0f, 0.0f);
         },
         "inactive", "inactive"},
    };
    for (const auto& c : cases) {
        start(c.type);
        EXPECT_EQ(m_view->getMarkerAnimation(), "inactive") << c.name;
        c.act(*this);
        EXPECT_EQ(m_view->getMarkerAnimation(), c.now) << c.name;
        // A full second is longer than every lead-in clip used here.
        step(1.0f);
        EXPECT_EQ(m_view->getMarkerAnimation(), c.then) << c.name;
        // Frees the view and controller in the safe order before start() replaces them; plain
        // assignment of the new controller would destroy the old one in its own turn.
        TearDown();
    }
}

TEST_F(PuzzleViewTest, EachControllerSignalPlaysItsSound)
{
    const struct {
        const char* event;
        std::function<void(viewtest::ScriptedController&)> raise;
    } cases[] = {
        {"global/sfx/puzzle/PuzzleRowGrab", [](viewtest::ScriptedController& c) { c.grabbed.emit(); }},
        {"global/sfx/puzzle/PuzzleRowMove",
         [](viewtest::ScriptedController& c) { c.dragDirection.emit(Step::Forward, MoveSound::Play); }},
        {"global/sfx/puzzle/PuzzleMarkerMove", [](viewtest::ScriptedController& c) { c.selectionMoved.emit(1, 2); }},
        {"global/sfx/rsa/PuzzleLockRowLocked", [](viewtest::ScriptedController& c) { c.lockedMoveRejected.emit(); }},
        {"global/sfx/puzzle/PuzzleRowMouseMove", [](viewtest::ScriptedController& c) { c.cellCrossed.emit(); }},
        {"global/sfx/puzzle/PuzzleRowPlace",
         [](viewtest::ScriptedController& c) {
             // A line is selected first, so the release has one to place, and the offsets 0 and 1
             // describe a line that really moves.
             c.lineSelected.emit(1, Axis::Row);
             c.moveReleased.emit(0.0f, 1.0f);
         }},
    };
    start();
    for (const auto& c : cases) {
        // Compared as a difference, because the set-up or an earlier row may already have started
        // the same event.
        const int before = m_systems.starts(c.event);
        c.raise(*m_controller);
        EXPECT_EQ(m_systems.starts(c.event), before + 1) << c.event;
    }
    // Without a drag the row-move sound stays silent.
    const int moves = m_systems.starts("global/sfx/puzzle/PuzzleRowMove");
    m_controller->dragDirection.emit(Step::Forward, MoveSound::Silent);
    EXPECT_EQ(m_systems.starts("global/sfx/puzzle/PuzzleRowMove"), moves);
}

TEST_F(PuzzleViewTest, ABoardClearGivesOnlyTheClearSoundAndTheHudCall)
{
    start();
    // Names of events already started by the set-up; they are taken out below so that what remains
    // belongs to the explosion.
    const std::vector<std::string> before = m_systems.startedEvents();
    qv::BoardCombo all;
    // A combo of all 36 cells is what makes this a board clear.
    all.size = 36;
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 6; ++x)
            all.elements.push_back(board()->getElement(x, y));
    // Lines are given on purpose: a clear must suppress their overlays and sounds as well as the
    // bursts.
    all.lines = {{true, 0}, {false, 3}};
    board()->combosExploded.emit(qv::Board::ComboList{all}, 0);

    std::vector<std::string> started = m_systems.startedEvents();
    std::erase_if(started, [&](const std::string& e) { return std::count(before.begin(), before.end(), e) != 0; });
    EXPECT_EQ(started, std::vector<std::string>{"global/sfx/puzzle/BoardClear"});
    EXPECT_EQ(testsupport::movieCalls(m_view->getHud().getChainCombo()), std::vector<std::string>{"AddBoardCleared()"});
    EXPECT_TRUE(testsupport::movieCalls(m_view->getHud().getComboSize()).empty());
    EXPECT_TRUE(m_view->getCurrentSet()->particlesInFlight.empty());
    EXPECT_EQ(m_view->getActiveLineComboCount(), 0u);
}

TEST_F(PuzzleViewTest, ExplosionsPlayTheirSoundsAndBurstsLiveTwoOrThreeSeconds)
{
    start();
    // The block is made by hand and is not on the board, so its kind and star can be chosen
    // freely. As a star it also triggers the star sound.
    const auto attack = std::make_shared<qv::BlockElement>(nullptr, 900, 1, 1, qv::BlockKind::Attack);
    attack->makeStar(10.0f, qv::BlockElement::StarTimer::Running);
    qv::BoardCombo combo;
    combo.size = 6;
    combo.elements = {attack};
    combo.lines = {{true, 2}};
    // The same combo twice in one explosion: the combo sound plays once with the number of combos,
    // 2, as its parameter, while star sounds, line sounds, overlays and bursts come once for each
    // combo.
    board()->combosExploded.emit(qv::Board::ComboList{combo, combo}, 0);
    EXPECT_EQ(m_systems.starts("global/sfx/puzzle/PuzzleCombo"), 1);
    EXPECT_EQ(m_systems.parameter("global/sfx/puzzle/PuzzleCombo", "ComboSize"), 2.0f);
    EXPECT_EQ(m_systems.starts("global/sfx/puzzle/StarSegmentTransformed"), 2);
    EXPECT_EQ(m_systems.starts("global/sfx/puzzle/LineCombo"), 2);
    // Chain 0 is the first explosion, which has no chain sound.
    EXPECT_EQ(m_systems.starts("global/sfx/puzzle/ChainCombo"), 0);
    EXPECT_EQ(m_view->getActiveLineComboCount(), 2u);
    EXPECT_EQ(m_view->getCurrentSet()->particlesInFlight.size(), 2u);
    EXPECT_EQ(m_systems.particles->getActiveSystems().size(), 2u);

    board()->combosExploded.emit(qv::Board::ComboList{combo}, 2);
    EXPECT_EQ(m_systems.starts("global/sfx/puzzle/ChainCombo"), 1);
    EXPECT_EQ(m_systems.parameter("global/sfx/puzzle/ChainCombo", "Chain"), 2.0f);
    EXPECT_EQ(m_systems.parameter("global/sfx/puzzle/LineCombo", "Chain"), 2.0f);

    // Poison bursts (the dead-puzzler look has their particles) live a second longer.
    m_view->activateDPC();
    const auto poison = std::make_shared<qv::BlockElement>(nullptr, 901, 2, 2, qv::BlockKind::Poison);
    qv::BoardCombo poisoned;
    poisoned.size = 7;
    poisoned.elements = {attack, poison};
    board()->combosExploded.emit(qv::Board::ComboList{poisoned}, 0);
    ASSERT_EQ(m_view->getCurrentSet()->particlesInFlight.size(), 2u);
    // 39 steps end one step short of the attack burst's two seconds. The fortieth is 1 percent
    // longer, so that rounding in the summed time cannot leave the burst just alive.
    for (int i = 0; i < 39; ++i)
        step(viewtest::STEP);
    EXPECT_EQ(m_view->getCurrentSet()->particlesInFlight.size(), 2u);
    step(viewtest::STEP * 1.01f);
    EXPECT_EQ(m_view->getCurrentSet()->particlesInFlight.size(), 1u);
    // The survivor is the poison burst, and its key is also the index of the pool it returns to.
    EXPECT_EQ(m_view->getCurrentSet()->particlesInFlight.front().key, 4);
    // Nearly a second more, again ending one step short, this time of the three seconds of the
    // poison burst.
    for (int i = 0; i < 19; ++i)
        step(viewtest::STEP);
    EXPECT_EQ(m_view->getCurrentSet()->particlesInFlight.size(), 1u);
    step(viewtest::STEP * 1.01f);
    EXPECT_TRUE(m_view->getCurrentSet()->particlesInFlight.empty());
    // The ended burst has gone back to its pool, which is full again at 32.
    EXPECT_EQ(m_view->getCurrentSet()->particlePools[4].size(), 32u);
    // This counts all looks, so it also covers the bursts begun before the switch.
    EXPECT_TRUE(m_systems.particles->getActiveSystems().empty());
}

TEST_F(PuzzleViewTest, ALineComboLiesAlongItsRowOrAlongItsColumn)
{
    start();
    qv::BoardCombo combo;
    combo.size = 6;
    combo.elements = {board()->getElement(0, 0)};
    // True marks a row and false a column, so this asks for row 2 and column 3, and the overlays
    // come in the same order.
    combo.lines = {{true, 2}, {false, 3}};
    board()->combosExploded.emit(qv::Board::ComboList{combo}, 0);
    const auto& lineCombos = m_view->getActiveLineCombos();
    ASSERT_EQ(lineCombos.size(), 2u);

    // A row's overlay is turned a quarter to lie across the board at the row's height; a column's
    // stands upright over the column.
    const Vector3 inRow = m_view->getVisual(board()->getElement(1, 2))->getNode()->getPosition();
    // Any block of the line would do: one from row 2 gives the height, one from column 3 the
    // sideways place.
    const Vector3 inColumn = m_view->getVisual(board()->getElement(3, 1))->getNode()->getPosition();
    EXPECT_FLOAT_EQ(lineCombos[0]->getPosition().y, inRow.y);
    EXPECT_FLOAT_EQ(lineCombos[0]->getPosition().x, 0.0f);
    EXPECT_NE(lineCombos[0]->getOrientation(), tamsic::util::Quaternion{});
    EXPECT_FLOAT_EQ(lineCombos[1]->getPosition().x, inColumn.x);
    EXPECT_FLOAT_EQ(lineCombos[1]->getPosition().y, 0.0f);
    EXPECT_EQ(lineCombos[1]->getOrientation(), tamsic::util::Quaternion{});
}

TEST_F(PuzzleViewTest, ClearBlocksRefillsEveryPool)
{
    start();
    std::size_t pooled = 0;
    for (const qv::BlockKind kind : qv::BLOCK_KINDS)
        pooled += m_view->getPoolSize(kind);
    // Five kinds with 40 visuals each, less the 36 that lie on the board: 164 remain.
    EXPECT_EQ(pooled, 5u * 40u - 36u);
    // One combo with a column line and a star region puts a burst, an overlay and a region in use,
    // so that clearing has something of each to take back.
    qv::BoardCombo combo;
    combo.size = 6;
    combo.elements = {board()->getElement(0, 0)};
    combo.lines = {{false, 0}};
    board()->combosExploded.emit(qv::Board::ComboList{combo}, 0);
    ASSERT_EQ(m_view->getActiveLineComboCount(), 1u);
    board()->starRegionAdded.emit(1, 1);
    EXPECT_EQ(m_view->getStarRegionCount(), 1u);

    m_view->clearBlocks();
    // Checked kind by kind, since a block returned to the wrong pool would leave the total
    // correct.
    for (const qv::BlockKind kind : qv::BLOCK_KINDS)
        EXPECT_EQ(m_view->getPoolSize(kind), 40u) << qv::toWire(kind);
    EXPECT_EQ(m_view->getVisualCount(), 0u);
    EXPECT_EQ(m_view->getActiveLineComboCount(), 0u);
    EXPECT_EQ(m_view->getStarRegionCount(), 0u);
    EXPECT_TRUE(m_view->getNormalSet()->particlesInFlight.empty());
    EXPECT_EQ(m_view->getNormalSet()->particlePools[0].size(), 32u);
    EXPECT_FALSE(m_view->isVisible());
}

TEST_F(PuzzleViewTest, ADeviceResetGivesEveryVisualItsLooksTexturesAgain)
{
    start();
    m_view->activateDPC();
    const auto element = board()->getElement(0, 0);
    const auto visual = m_view->getVisual(element);
    // Reads the first texture of the block's material; the material holds it weakly, so lock()
    // gives null once it is gone.
    const auto shown = [&visual] {
        return visual->getBlockModel()->getModel()->getMesh(0)->getMaterial().getTextures().front().lock();
    };
    const auto expected = m_view->getDPCSet()->blockTextures.at(visual->getKind()).texture;
    ASSERT_TRUE(expected);
    EXPECT_EQ(shown(), expected);
    // Gives the block the normal look's texture while the dead-puzzler look is active. Without
    // this the reset would have nothing to put right, and the test would pass even if it did
    // nothing.
    visual->setTextures({});
    visual->setTextures(m_view->getNormalSet()->blockTextures.at(visual->getKind()));
    EXPECT_NE(shown(), expected);
    m_systems.render->deviceReset.emit();
    EXPECT_EQ(shown(), expected);
}

TEST_F(PuzzleViewTest, PoolsGrowToTheBoardsCellCountWhenTheBoardIsAttached)
{
    // 81 cells exceed the 40 visuals a pool starts with. Every kind must grow to 81, since a
    // single kind could fill the whole board.
    qv::BoardSettings large;
    large.width = 9;
    large.height = 9;
    start(qv::PuzzleController::TYPE_GAME_PAD, large);
    EXPECT_EQ(m_view->getVisualCount(), 81u);
    m_view->clearBlocks();
    for (const qv::BlockKind kind : qv::BLOCK_KINDS)
        EXPECT_EQ(m_view->getPoolSize(kind), 81u) << qv::toWire(kind);
}

TEST_F(PuzzleViewTest, AFirstRoundWithoutTheCitysFrameTakesTheLooksFirstFrame)
{
    // City 7 has no frame in this content, and being the first round there is no earlier one to
    // keep, so frame 0 is taken and one error is logged.
    m_player.setCity(7);
    start();
    EXPECT_EQ(m_log.count(tamsic::util::LogLevel::Error, L"PuzzleView::setupContent() - cant find puzzle frame for city: 7"),
              1u);
    const auto frame = m_view->getCurrentSet()->currentFrame;
    EXPECT_EQ(frame, m_view->getNormalSet()->frames.at(0));
    EXPECT_EQ(m_view->getVisualCount(), 36u);
    EXPECT_EQ(m_view->getVisual(board()->getElement(3, 3))->getNode()->getParent(), frame);

    // Later rounds keep the frame they had.
    m_player.setCity(1);
    m_view->onRoundStarted();
    const auto second = m_view->getCurrentSet()->currentFrame;
    EXPECT_EQ(second, m_view->getNormalSet()->frames.at(1));
    // Again a city without a frame, but now the frame of city 1 is in place and must stay, rather
    // than falling back to frame 0.
    m_player.setCity(9);
    m_view->onRoundStarted();
    EXPECT_EQ(m_view->getCurrentSet()->currentFrame, second);
}

TEST_F(PuzzleViewTest, SettingsOutOfRangeGiveTheirDefaultsWithAWarning)
{
    const struct {
        const char* key;
        float value;
        // Whether the value is taken as it stands. The limits themselves are allowed, 160 for the
        // scale, -160 and 160 for the offset, 10 for the snap values, while 0 is refused for all
        // but the offset.
        bool kept;
    } cases[] = {
        {"BoardScale", 3.0f, true},           {"BoardScale", NAN, false},
        {"BoardOffset", -2.0f, true},         {"BoardOffset", INFINITY, false},
        {"BoardMoveSnapTime", 0.5f, true},    {"BoardMoveSnapTime", 0.0f, false},
        {"BoardMoveSnapTime", -1.0f, false},  {"BoardMoveSnapAcceleration", 3.0f, true},
        {"BoardMoveSnapAcceleration", 0.0f, false},
        // No board is shown or snaps with a value past its bounds: huge ones above all.
        {"BoardScale", 160.0f, true},         {"BoardScale", 0.0f, false},
        {"BoardScale", 2147483648.0f, false}, {"BoardScale", 1e30f, false},
        {"BoardOffset", -160.0f, true},       {"BoardOffset", 160.0f, true},
        {"BoardOffset", 2147483648.0f, false},
        {"BoardOffset", -1e30f, false},       {"BoardMoveSnapTime", 10.0f, true},
        {"BoardMoveSnapTime", 2147483648.0f, false}, {"BoardMoveSnapTime", 1e30f, false},
        {"BoardMoveSnapAcceleration", 10.0f, true}, {"BoardMoveSnapAcceleration", 2147483648.0f, false},
        {"BoardMoveSnapAcceleration", 1e30f, false},
    };
    for (const auto& c : cases) {
        tamsic::util::ConfigFile& rules = m_systems.rules;
        rules.setValue(c.key, c.value);
        // Widens the key character by character, which is enough because the keys are plain ASCII.
        const std::wstring warning =
            L"Config value out of range: \"" + std::wstring(c.key, c.key + std::strlen(c.key)) + L"\"";
        // The log runs through all rows, and keys repeat, so only the growth since this point is
        // compared.
        const std::size_t warnings = m_log.count(tamsic::util::LogLevel::Warning, warning);
        // The settings are read in the constructor, so the view needs neither a board nor a
        // controller, and the rule must be set before it.
        PuzzleView view(m_model, *m_systems.context);
        const PuzzleView::Settings& s = view.getSettings();
        const PuzzleView::Settings d;
        const std::string key = c.key;
        // Picks the one field that the key controls; the same choice is made below from the
        // default settings.
        const float read = key == "BoardScale"               ? s.placement.scale
                           : key == "BoardOffset"            ? s.placement.offset
                           : key == "BoardMoveSnapTime"      ? s.moveSnapTime
                                                             : s.moveSnapAcceleration;
        const float fallback = key == "BoardScale"          ? d.placement.scale
                               : key == "BoardOffset"       ? d.placement.offset
                               : key == "BoardMoveSnapTime" ? d.moveSnapTime
                                                            : d.moveSnapAcceleration;
        EXPECT_EQ(read, c.kept ? c.value : fallback) << c.key << " " << c.value;
        EXPECT_EQ(m_log.count(tamsic::util::LogLevel::Warning, warning) - warnings, c.kept ? 0u : 1u) << c.key << " " << c.value;
        // Puts the default back, so that each row tests a single changed setting.
        rules.setValue(c.key, fallback);
    }
}

TEST_F(PuzzleViewTest, TheComboPreviewFollowsTheDraggedLine)
{
    start();
    // Mark by hand what a drag of row 0 by one cell would explode, and compare.
    m_controller->drag(Axis::Row, 1.0f);
    m_controller->lineSelected.emit(0, Axis::Row);
    step();
    std::vector<std::optional<qv::BlockKind>> kinds(36);
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 6; ++x) {
            // After a shift by one cell to the right, cell x of row 0 holds the block from x - 1.
            // Adding 5 instead of taking 1 keeps the remainder from going negative: for x = 0 it
            // gives 5, the block that wrapped around.
            const std::int32_t from = y == 0 ? (x + 5) % 6 : x;
            kinds[static_cast<std::size_t>(y * 6 + x)] = board()->getElement(from, y)->getKind();
        }
    // The expected marks come from the shifted copy; the board itself has not moved, as the drag
    // is still open.
    const std::vector<bool> combo = qv::ComboPreview::compute(kinds, 6, 6, board()->getNumElementsToCombo());
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 6; ++x) {
            const std::int32_t from = y == 0 ? (x + 5) % 6 : x;
            // The mark belongs to the block, not the cell, so the visual is looked up at its old
            // place and compared with the result at its new one.
            EXPECT_EQ(m_view->getVisual(board()->getElement(from, y))->isInCombo(),
                      combo[static_cast<std::size_t>(y * 6 + x)])
                << x << "," << y;
        }
}
