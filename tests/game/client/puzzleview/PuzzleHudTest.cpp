/*
 * Checks which methods the puzzle HUD calls on its three movies, and how those movies look when
 * laid out, painted and played. Events enter through the view or through the board's explosion
 * signal, and the calls are read back from each movie's own record. start() builds a complete view
 * over a fresh board and ends by clearing the records, so a test sees just the calls it caused.
 * The view must be released before the systems it was built on.
 */
#include "ViewTestSupport.h"

#include "game/shared/Player.h"
#include "game/puzzle/RecordingGameClient.h"
#include "game/board/Board.h"
#include "game/client/puzzleview/PuzzleHud.h"
#include "game/client/puzzleview/PuzzleView.h"
#include "platform/gfx/Device.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/MovieView.h"
#include "platform/gui/FontShelf.h"
#include "platform/gui/MoviePainter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

using qv::PuzzleView;

namespace {

using Calls = std::vector<std::string>;

class PuzzleHudTest : public ::testing::Test {
public:
    // The order matters: the player needs his city and the client its player before the view is
    // built, and the model must be initialised before attachBoard can find a board. Clearing comes
    // last, to drop the calls made during the set-up.
    void start()
    {
        m_player.setCity(0);
        m_client.localPlayer = &m_player;
        m_view = std::make_unique<PuzzleView>(m_model, *m_systems->context);
        m_model.init(qv::BoardSettings{});
        m_view->attachBoard();
        m_view->onRoundStarted();
        m_view->setVisible(true);
        clearCalls();
    }

    void TearDown() override
    {
        // The view goes first because it was built on the context of the systems, and the folder
        // goes last so that it outlives both.
        m_view.reset();
        m_systems.reset();
        m_scratch.reset();
    }

    void clearCalls()
    {
        // A movie that could not be loaded is null here and is passed over.
        for (tamsic::gui::GUI* movie : movies())
            if (movie)
                movie->getMovieView().clearRecords();
    }

    std::vector<tamsic::gui::GUI*> movies()
    {
        // The pointers are fetched from the current view on each call, since a table test replaces
        // the view between its cases.
        qv::PuzzleHud& hud = m_view->getHud();
        return {hud.getResourceBar(), hud.getComboSize(), hud.getChainCombo()};
    }

    // Emits the explosion signal directly, so no blocks have to match on the board. Every combo
    // gets size 6 and the same chain; a line is put on the first combo only, so combos must be at
    // least 1 when line is true.
    void explode(std::int32_t combos, std::int32_t chain, bool line)
    {
        qv::Board::ComboList list(static_cast<std::size_t>(combos));
        for (qv::BoardCombo& combo : list) {
            combo.size = 6;
            combo.chain = chain;
        }
        if (line)
            list.front().lines = {{true, 1}};
        m_model.getBoard()->combosExploded.emit(list, chain);
    }

    // Declared first so that it already captures while the systems are being built.
    testsupport::LogCapture m_log;
    std::unique_ptr<viewtest::ScratchFolder> m_scratch;
    // Held by pointer so that a test can tear the systems down and build them again over other
    // data files.
    std::unique_ptr<viewtest::ViewSystems> m_systems = std::make_unique<viewtest::ViewSystems>();
    qv::Player m_player{L"Me", 1, 0, qv::Player::Seat::Guest, qv::Player::Kind::Human};
    qv::RecordingGameClient m_client;
    // The model asks for its client through this function on demand, so the client only has to
    // outlive the model, which the declaration order ensures.
    qv::PuzzleModel m_model{[this]() -> qv::GameClientLink* { return &m_client; }};
    std::unique_ptr<PuzzleView> m_view;
};

} // namespace

TEST_F(PuzzleHudTest, EachViewOperationCallsItsMovies)
{
    // Each row names the exact calls expected from all three movies; an empty list means that
    // movie must stay silent. The chain is reset only on its first step, so the second gives a
    // lone AddChain.
    const struct {
        const char* name;
        std::function<void(PuzzleHudTest&)> act;
        Calls resourceBar;
        Calls comboSize;
        Calls chainCombo;
    } cases[] = {
        {"first explosion, three combos and a line", [](PuzzleHudTest& t) { t.explode(3, 0, true); }, {},
         {"pushComboElement(3, 1)"}, {}},
        {"first explosion without a line", [](PuzzleHudTest& t) { t.explode(1, 0, false); }, {},
         {"pushComboElement(1, 0)"}, {}},
        {"first chain step", [](PuzzleHudTest& t) { t.explode(1, 1, true); }, {}, {}, {"ResetChain()", "AddChain(1)"}},
        {"second chain step", [](PuzzleHudTest& t) { t.explode(2, 2, false); }, {}, {}, {"AddChain(0)"}},
        {"board clear", [](PuzzleHudTest& t) { t.explode(6, 0, true); }, {}, {}, {"AddBoardCleared()"}},
        {"resources, normal look", [](PuzzleHudTest& t) { t.m_view->onResourcesChanged(10, 20, 30, 40); },
         {"ResourceUpdate(attack, 10)", "ResourceUpdate(boost, 20)", "ResourceUpdate(defense, 30)",
          "ResourceUpdate(disrupt, 40)"},
         {}, {}},
        {"resources, dead-puzzler look",
         [](PuzzleHudTest& t) {
             // The rule is changed before the look is switched on. In this look only the first of
             // the four amounts reaches the movie, together with the time.
             t.m_systems->rules.setValue("DPCDecreaseLOIScoreTime", 2.5f);
             t.m_view->activateDPC();
             t.m_view->onResourcesChanged(10, 20, 30, 40);
         },
         {"ResourceUpdateDPC(10, 2.5)"}, {}, {}},
        {"dead-puzzler score time below 0",
         [](PuzzleHudTest& t) {
             // A negative time is not passed on; the movie gets 3 instead.
             t.m_systems->rules.setValue("DPCDecreaseLOIScoreTime", -1.0f);
             t.m_view->activateDPC();
             t.m_view->onResourcesChanged(7, 0, 0, 0);
         },
         {"ResourceUpdateDPC(7, 3)"}, {}, {}},
        {"the resources come back after the dead-puzzler look",
         [](PuzzleHudTest& t) {
             // Four different amounts, so a mix-up between kinds shows: the movie is told boost
             // before defense, hence 1, 3, 2, 4.
             t.m_player.setResource(qv::ResourceKind::Attack, 1);
             t.m_player.setResource(qv::ResourceKind::Defense, 2);
             t.m_player.setResource(qv::ResourceKind::Boost, 3);
             t.m_player.setResource(qv::ResourceKind::Disrupt, 4);
             t.m_view->activateDPC();
             // Drops the calls made on entering the look, leaving those made on the way back.
             t.clearCalls();
             t.m_view->deactivateDPC();
         },
         {"SetResourceMaximum(6000)", "ResourceUpdate(attack, 1)", "ResourceUpdate(boost, 3)", "ResourceUpdate(defense, 2)",
          "ResourceUpdate(disrupt, 4)"},
         {}, {}},
        {"fade out twice, in twice",
         [](PuzzleHudTest& t) {
             // Asking again for the state the bar is already fading to adds no call, so four
             // requests leave two.
             t.m_view->fadeOutResourceBar(0.5f);
             t.m_view->fadeOutResourceBar(0.5f);
             t.m_view->fadeInResourceBar(1.5f);
             t.m_view->fadeInResourceBar(1.5f);
         },
         {"FadeResourceBar(1, 0.5)", "FadeResourceBar(0, 1.5)"}, {}, {}},
        {"missile boosts", [](PuzzleHudTest& t) { t.m_view->setNumMissileBoostsLeft(3); },
         {"SetNumMissileBoostsLeft(3)"}, {}, {}},
    };
    for (const auto& c : cases) {
        // A new view for each case, so no chain, fade or look carries over.
        start();
        c.act(*this);
        EXPECT_EQ(testsupport::movieCalls(m_view->getHud().getResourceBar()), c.resourceBar) << c.name;
        EXPECT_EQ(testsupport::movieCalls(m_view->getHud().getComboSize()), c.comboSize) << c.name;
        EXPECT_EQ(testsupport::movieCalls(m_view->getHud().getChainCombo()), c.chainCombo) << c.name;
        // A recorded call may still have failed inside the movie, so its success is checked apart
        // from its text.
        for (tamsic::gui::GUI* movie : movies())
            for (const auto& call : movie->getMovieView().methodCalls())
                EXPECT_TRUE(call.succeeded) << c.name << ": " << call.method;
        m_view.reset();
    }
    EXPECT_TRUE(m_log.at(tamsic::util::LogLevel::Error).empty()) << viewtest::joinedLines(m_log.at(tamsic::util::LogLevel::Error));
}

// The resource panel stands in the screen's upper left corner at every render mode, its text at
// least 12 pixels high even on the smallest screen the options offer.
TEST_F(PuzzleHudTest, TheResourcePanelStandsInTheUpperLeftCornerWithReadableTextAtEveryRenderMode)
{
    start();
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1280, 720}, std::pair{1280, 800}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        tamsic::graphics::RenderMode mode = m_systems->render->getRenderMode();
        // Only the size is changed in a copy of the current mode; its other values stay as they
        // are.
        mode.width = width;
        mode.height = height;
        ASSERT_TRUE(m_systems->render->setRenderMode(mode));
        // Rendering comes after the mode change and before any measuring, so the position and
        // width are read for the new size.
        m_view->renderHud();
        const tamsic::gui::GUI& bar = *m_view->getHud().getResourceBar();
        EXPECT_EQ(bar.getPosition(), std::make_pair(0.0f, 0.0f));
        const platform::gui::MovieView& view = bar.getMovieView();
        // The bar's width is a share of the screen, so this gives screen pixels per movie unit. A
        // bar half as wide as a 640-pixel screen with a 320-unit movie would give 1, and a font
        // size of 12 would just pass.
        const float pixelsPerUnit = bar.getWidth() * static_cast<float>(width) / static_cast<float>(view.definition().getWidth());
        for (const auto& element : view.definition().data().elements) {
            if (element.kind != platform::gui::ElementKind::Label)
                continue;
            EXPECT_GE(static_cast<float>(element.fontSize) * pixelsPerUnit, 12.0f) << element.id;
        }
    }
}

// Each bar of the resource panel is full only at the most an amount holds: the drawn fill is the
// amount's share of it, so a player sees how far he is from the dearest ability.
TEST_F(PuzzleHudTest, EachResourceBarFillsTheAmountsShareOfTheMostItHolds)
{
    start();
    tamsic::gui::GUI& bar = *m_view->getHud().getResourceBar();
    const auto& elements = bar.getMovieView().definition().data().elements;
    platform::gui::FontShelf fonts;
    platform::gui::MoviePainter painter(fonts);
    // Renders the HUD, paints the bar's movie into a list of quads and returns, for each bar
    // element, the fill's width divided by the track's.
    const auto drawnShares = [&] {
        m_view->renderHud();
        // A bar draws its track, then its fill over it.
        std::map<std::string, std::vector<float>> widths;
        for (const platform::gui::Quad& quad : painter.paint(bar.getMovieView())) {
            const platform::gui::ElementDefinition& element = elements[static_cast<std::size_t>(quad.element)];
            if (element.kind == platform::gui::ElementKind::Bar)
                widths[element.id].push_back(quad.area.width);
        }
        // A bar that drew only its track has no fill and counts as 0, which is how an amount of 0
        // appears.
        std::map<std::string, float> shares;
        for (const auto& [id, drawn] : widths)
            shares[id] = drawn.size() > 1 ? drawn[1] / drawn[0] : 0.0f;
        return shares;
    };
    // With 6000 as the most, 2000 must fill a third and 6000 the whole track.
    for (const std::int32_t amount : {0, 2000, 4000, 6000}) {
        SCOPED_TRACE(amount);
        m_view->onResourcesChanged(amount, amount, amount, amount);
        const std::map<std::string, float> shares = drawnShares();
        // Without this count a bar that drew nothing at all would be missing from the map and go
        // unnoticed.
        ASSERT_EQ(shares.size(), 4u);
        for (const auto& [id, share] : shares)
            EXPECT_NEAR(share, static_cast<float>(amount) / 6000.0f, 0.01f) << id;
    }
    // The most is given again after the panel starts over.
    m_view->getHud().restartResourceBar();
    m_view->onResourcesChanged(4000, 4000, 4000, 4000);
    for (const auto& [id, share] : drawnShares())
        EXPECT_NEAR(share, 2.0f / 3.0f, 0.01f) << id;
}

// The shipped feedback over the board shows for a second and a half after the explosion that brought
// it, then goes, and comes back with the next one.
TEST_F(PuzzleHudTest, TheComboAndChainFeedbackGoesASecondAndAHalfAfterItsExplosion)
{
    start();
    // Finds the element by its id and tells whether it is shown at the movie's present time. An
    // unknown id fails the test instead of passing as hidden.
    const auto shown = [](tamsic::gui::GUI* movie, const std::string& id) {
        const platform::gui::MovieView& view = movie->getMovieView();
        const auto& elements = view.definition().data().elements;
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (elements[i].id == id)
                return view.isShown(i);
        ADD_FAILURE() << "no element " << id;
        return false;
    };
    // Advances all three movies in frames of 1/30 second; a part of a frame is cut off, so 0.1
    // seconds plays 3 frames.
    const auto playSeconds = [this](float seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds * 30.0f); ++frame)
            for (tamsic::gui::GUI* movie : movies())
                movie->update(1.0f / 30.0f, 1);
    };
    qv::PuzzleHud& hud = m_view->getHud();
    // The view is shared by all rows, and both combo rows use the same movie, so each must end
    // with its element hidden again.
    const struct {
        tamsic::gui::GUI* movie;
        std::string element;
        std::function<void()> explosion;
    } cases[] = {
        {hud.getComboSize(), "combo", [this] { explode(3, 0, false); }},
        {hud.getComboSize(), "line", [this] { explode(2, 0, true); }},
        {hud.getChainCombo(), "chained", [this] { explode(2, 1, false); explode(2, 2, false); }},
        {hud.getChainCombo(), "boardCleared", [&hud] { hud.showBoardCleared(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        EXPECT_FALSE(shown(c.movie, c.element));
        c.explosion();
        playSeconds(0.1f);
        EXPECT_TRUE(shown(c.movie, c.element));
        // Brings the time to 1.3 seconds, shortly before the end; the 0.4 seconds after that reach
        // 1.7, just past it.
        playSeconds(1.2f);
        EXPECT_TRUE(shown(c.movie, c.element));
        playSeconds(0.4f);
        EXPECT_FALSE(shown(c.movie, c.element));
        // A further minute shows that the movie stays at rest and does not loop back to the
        // feedback.
        playSeconds(60.0f);
        EXPECT_FALSE(shown(c.movie, c.element));
    }
}

TEST_F(PuzzleHudTest, AMissingMovieIsSkipped)
{
    // The old systems are released before the new folder is made, and the new ones are built only
    // once it exists.
    m_systems.reset();
    m_scratch = std::make_unique<viewtest::ScratchFolder>("missing-movies");
    m_systems = std::make_unique<viewtest::ViewSystems>();
    // Both files are changed before start() builds the view: one movie is gone, the other is there
    // but has a size of 0 by 0. Either way the HUD must end up with a null movie and an error in
    // the log.
    std::filesystem::remove("data/gui/SetComboSize.gfx");
    testsupport::writeDataFile("data/gui/ChainCombo.gfx", "QVMOVIE 1\nsize 0 0\n");
    start();
    EXPECT_TRUE(m_view->getHud().getResourceBar());
    EXPECT_FALSE(m_view->getHud().getComboSize());
    EXPECT_FALSE(m_view->getHud().getChainCombo());
    EXPECT_GE(m_log.at(tamsic::util::LogLevel::Error).size(), 2u);
    // A combo, a chain step and a board clear each aim at a movie that is null. None may crash,
    // and none may be sent to the resource bar instead.
    explode(2, 0, false);
    explode(2, 1, false);
    explode(6, 0, false);
    m_view->renderHud();
    EXPECT_TRUE(testsupport::movieCalls(m_view->getHud().getResourceBar()).empty());
}
