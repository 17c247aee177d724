#include "engine/core/MathUtil.h"
#include "engine/core/Random.h"
#include "game/board/BoardScoreSettings.h"
#include "game/client/puzzleview/GfxBlockElement.h"
#include "game/client/puzzleview/MousePuzzleController.h"
#include "game/client/puzzleview/PuzzleView.h"
#include "game/client/puzzleview/ViewTestSupport.h"
#include "support/BoardMoves.h"
#include "support/LogCapture.h"
#include "support/LoopbackAbilityMode.h"
#include "support/OwnTestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

using controllertest::BOARD_LEFT;
using controllertest::CELL_PIXELS;
using testsupport::KindGrid;
using testsupport::LineSlide;
using testsupport::LoopbackClient;

namespace {

using Match = testsupport::LoopbackMatch<testsupport::LoopbackAbilityMode>;

// The controllers' side of the game context over the view's systems, whose camera both share: an
// orthographic one twice the board's size, centred on the board, so a cell is 100 pixels wide.
class ControlContext : public qv::PuzzleControlContext {
public:
    explicit ControlContext(viewtest::ViewSystems& systems) : m_systems(&systems)
    {
        const float half = 6 * 6.5f;
        tamsic::util::makeOrtho(systems.context->m_projectionMatrix, -half, half, -half - 5.0f, half - 5.0f, -1000.0f,
                                1000.0f, tamsic::util::Handedness::Left, tamsic::util::DepthRange::ZeroToOne);
        systems.context->m_viewMatrix = tamsic::util::Matrix4();
    }
    const tamsic::util::ConfigFile& getRules() const override { return m_systems->rules; }
    tamsic::media::InputSystem& getInputSystem() const override { return *m_systems->input; }
    bool isGameInputEnabled() const override { return true; }
    tamsic::util::Matrix4 getViewMatrix() const override { return m_systems->context->m_viewMatrix; }
    tamsic::util::Matrix4 getProjectionMatrix() const override { return m_systems->context->m_projectionMatrix; }

    platform::gfx::Window& window() const { return *m_systems->render->getWindowHandle(); }

private:
    viewtest::ViewSystems* m_systems;
};

// A round on loopback between Own, whose board the puzzle view draws while he plays it with the
// mouse, and Other. The view is driven as the client's game mode drives it: the board attached once
// the join is accepted, a new round shown from its start, a step and a frame each tick.
class ClientRoundViewTest : public ::testing::Test {
protected:
    ClientRoundViewTest()
        : match([](tamsic::util::ConfigFile& rules) {
              rules.setValue("BoardNumElementsToCombo", 4);
              qv::loadBoardScoreSettings(rules);
          })
    {
        match.mode->setSeedClock([] { return 777u; });
        tamsic::util::seedRandom(5);
    }

    ~ClientRoundViewTest() override { qv::boardScoreSettings() = qv::BoardScoreSettings{}; }

    void SetUp() override
    {
        own = match.join(L"Own", true);
        ASSERT_TRUE(own && match.join(L"Other"));
        view = std::make_unique<qv::PuzzleView>(own->model, *systems.context);
        mouse = std::make_unique<qv::MousePuzzleController>(controls, own->model, view->getSettings().placement);
        view->setController(mouse.get());
        view->attachBoard();
        own->client()->addMessageHandler(qv::msg::Game_GameRoundStarted, [this](const tamsic::network::NetworkMessage&) {
            view->onRoundStarted();
            view->setVisible(true);
        });
        connections.push_back(own->board()->elementAdded.connect([this](const auto& e) { added.insert(e.get()); }));
        connections.push_back(own->board()->elementRemoved.connect([this](const auto& e) { removed.push_back(e); }));
        ASSERT_TRUE(match.startRound(*own));
        mouse->activate();
        mouse->enableInput();
    }

    void TearDown() override
    {
        view.reset();
        mouse.reset();
    }

    void tick()
    {
        systems.input->update(controllertest::STEP);
        mouse->update(controllertest::STEP);
        for (const auto& step : match.steps())
            step();
        view->preUpdate();
        view->update(controllertest::STEP);
        systems.render->beginScene();
        view->render(controllertest::STEP, 1.0f);
        view->renderHud();
        systems.render->endScene();
    }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            tick();
    }

    static int pixel(float cell) { return BOARD_LEFT + static_cast<int>(std::lround(cell * CELL_PIXELS)); }
    void mouseAt(float x, float y, int steps = 1)
    {
        controls.window().injectMouseMove(pixel(x), pixel(y));
        ticks(steps);
    }
    void mouseButton(int button, bool down, float x, float y)
    {
        using Press = platform::gfx::Window::Press;
        controls.window().injectMouseButton(button, down ? Press::Down : Press::Up, pixel(x), pixel(y));
        tick();
    }
    void drag(const LineSlide& slide)
    {
        const float line = static_cast<float>(slide.index) + 0.5f;
        const float along = 2.5f + static_cast<float>(slide.amount);
        const float fromX = slide.isRow ? 2.5f : line;
        const float fromY = slide.isRow ? line : 2.5f;
        mouseAt(fromX, fromY);
        mouseButton(0, true, fromX, fromY);
        mouseAt(slide.isRow ? along : line, slide.isRow ? line : along, 300);
        mouseButton(0, false, slide.isRow ? along : line, slide.isRow ? line : along);
    }

    // The host replayed everything and the view has caught up: no line held, nothing falling.
    bool settle()
    {
        if (!match.settle(*own))
            return false;
        ticks(60);
        return view->getLineSetSize() == 0 && view->getFallingCount() == 0;
    }

    std::size_t pooled() const
    {
        std::size_t count = 0;
        for (const qv::BlockKind kind : qv::BLOCK_KINDS)
            count += view->getPoolSize(kind);
        return count;
    }

    // Every block on the board has a visual of its own, of its kind, and every visual shows a block
    // on the board; every removed block gave its visual back.
    void expectOneVisualPerBlock() const
    {
        const qv::Board& board = *own->board();
        std::set<const qv::GfxBlockElement*> seen;
        std::size_t blocks = 0;
        for (std::int32_t y = 0; y < board.getHeight(); ++y)
            for (std::int32_t x = 0; x < board.getWidth(); ++x) {
                const auto element = board.getElement(x, y);
                if (!element)
                    continue;
                ++blocks;
                const auto visual = view->getVisual(element);
                ASSERT_NE(visual, nullptr) << x << "," << y;
                EXPECT_EQ(visual->getKind(), element->getKind()) << x << "," << y;
                EXPECT_TRUE(seen.insert(visual.get()).second) << x << "," << y;
            }
        EXPECT_EQ(view->getVisualCount(), blocks);
        for (const auto& element : removed)
            EXPECT_EQ(view->getVisual(element), nullptr);
    }

    testsupport::OwnTestFolder folder;
    testsupport::LogCapture log{tamsic::util::LogLevel::Error};
    viewtest::ViewSystems systems;
    Match match;
    ControlContext controls{systems};
    LoopbackClient* own = nullptr;
    std::unique_ptr<qv::MousePuzzleController> mouse;
    std::unique_ptr<qv::PuzzleView> view;
    std::set<const qv::BlockElement*> added;
    std::vector<std::shared_ptr<qv::BlockElement>> removed;
    tamsic::util::ConnectionList connections;
};

} // namespace

TEST_F(ClientRoundViewTest, EveryBlockOfTheRoundGetsAVisualAndGivesItBack)
{
    ticks(30);
    ASSERT_TRUE(own->board()->isFull());
    expectOneVisualPerBlock();
    const std::size_t visuals = pooled() + view->getVisualCount();

    // Two combos, each dragged into place and exploded with the right button: their blocks go, the
    // refill comes, and the view keeps up with both.
    for (int combo = 0; combo < 2; ++combo) {
        SCOPED_TRACE(combo);
        const auto slide = testsupport::findComboSlide(*own->board());
        ASSERT_TRUE(slide.has_value());
        const KindGrid before(*own->board());
        drag(*slide);
        KindGrid expected = before;
        expected.slide(*slide);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(KindGrid(*own->board()) == expected);
        expectOneVisualPerBlock();
        const std::size_t removedBefore = removed.size();
        mouseButton(1, true, 2.5f, 2.5f);
        mouseButton(1, false, 2.5f, 2.5f);
        ASSERT_TRUE(settle());
        EXPECT_GE(removed.size(), removedBefore + 4) << "the combo exploded";
        expectOneVisualPerBlock();
        EXPECT_EQ(pooled() + view->getVisualCount(), visuals) << "no visual lost or made";
    }
    EXPECT_GE(added.size(), 36u + 8u);

    // The round's end takes every visual back into its pool.
    view->clearBlocks();
    EXPECT_EQ(view->getVisualCount(), 0u);
    EXPECT_EQ(pooled(), visuals);
    EXPECT_FALSE(match.player(L"Own")->isCheater());
    EXPECT_TRUE(log.at(tamsic::util::LogLevel::Error).empty()) << viewtest::joinedLines(log.at(tamsic::util::LogLevel::Error));
}
