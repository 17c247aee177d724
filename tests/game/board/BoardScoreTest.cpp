/*
 * Checks how exploded combos turn into attack, boost, disrupt and defense points, and how the
 * settings behind that are read from rule keys. The settings are one shared object that the
 * scoring reads, so rules have to be loaded before a score is computed. The fixture saves that
 * object and puts it back, which keeps one test's rules out of the next. Combos are built by hand
 * and the boards passed along are never filled.
 */
#include "support/DefaultBoard.h"
#include "support/TempWorkspace.h"

#include "engine/core/ConfigFile.h"
#include "game/board/Board.h"
#include "game/board/BoardScore.h"
#include "game/board/BoardScoreSettings.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv {
namespace {

class BoardScoreTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = boardScoreSettings(); }
    // TearDown also runs after a failed assertion, so the shared settings are restored even when a
    // test stops early.
    void TearDown() override { boardScoreSettings() = m_saved; }

    // Settings from a rules file holding only these keys; every other key takes its default.
    static void loadRules(const std::vector<std::pair<std::string, float>>& keys)
    {
        tamsic::util::ConfigFile rules("", tamsic::util::ConfigFile::Warnings::Silent);
        for (const auto& [key, value] : keys)
            rules.setValue(key, value);
        loadBoardScoreSettings(rules);
    }

    // The first `stars` blocks become stars, and a count above `size` is cut to it. The lines are
    // placeholders that all name row 0, so a test can vary their number but not their place.
    static BoardCombo combo(BlockKind kind, std::uint32_t size, std::size_t lines = 0, std::size_t stars = 0,
        std::int32_t chain = 0)
    {
        BoardCombo result;
        result.kind = kind;
        result.size = size;
        result.chain = chain;
        result.lines.resize(lines, ComboLine{true, 0});
        auto group = std::make_shared<BlockGroup>();
        for (std::uint32_t i = 0; i < size; ++i) {
            auto element = std::make_shared<BlockElement>(group, static_cast<std::int32_t>(i), 0, 0, kind);
            if (i < stars)
                element->makeStar(10.0f, BlockElement::StarTimer::Running);
            result.elements.push_back(element);
        }
        return result;
    }

    // No expected result contains -1, so an output that the scoring leaves unwritten shows as a
    // mismatch. Kinds that earn nothing must still be written as 0.
    struct Resources {
        std::int32_t attack = -1, boost = -1, disrupt = -1, defense = -1;
        bool operator==(const Resources&) const = default;
    };

    static Resources score(const Board& board, const std::vector<BoardCombo>& combos, std::int32_t chainStep,
        float chainFactor = 1.0f)
    {
        Resources r;
        computeBoardResources(board, combos, chainStep, chainFactor, 1.0f, r.attack, r.boost, r.disrupt, r.defense);
        return r;
    }

private:
    BoardScoreSettings m_saved;
};

TEST_F(BoardScoreTest, TheRulesFileSetsItsKeysAndTheRestKeepTheirDefaults)
{
    const testsupport::TempWorkspace workspace;
    {
        // The inner scope closes the stream, and so flushes the text, before ConfigFile reads the
        // file.
        std::ofstream file("gameRules.cfg");
        file << "BoardElementValue = 50\nBoardElementMultiplierX20 = 9.5\nBoardChainMultiplierX10 = 3\n";
    }
    const tamsic::util::ConfigFile rules("gameRules.cfg", tamsic::util::ConfigFile::Warnings::Silent);
    loadBoardScoreSettings(rules);
    const BoardScoreSettings& settings = boardScoreSettings();
    EXPECT_EQ(settings.elementValue, 50);
    EXPECT_EQ(settings.starElementValue, 2000);
    EXPECT_EQ(settings.lineComboMultiplier, 2.0f);
    EXPECT_EQ(settings.clearScoreMultiplier, 5.0f);
    ASSERT_EQ(settings.elementMultipliers.size(), 20u);
    ASSERT_EQ(settings.comboMultipliers.size(), 10u);
    ASSERT_EQ(settings.chainMultipliers.size(), 10u);
    // Keys count from 1 and the tables from 0: X20 sets entry 19 and X10 sets entry 9. The unset
    // entries checked here default to their index, so X1 gives 0 and X6 gives 5.
    EXPECT_EQ(settings.elementMultipliers[0], 0.0f);
    EXPECT_EQ(settings.elementMultipliers[5], 5.0f);
    EXPECT_EQ(settings.elementMultipliers[19], 9.5f);
    EXPECT_EQ(settings.comboMultipliers[9], 9.0f);
    EXPECT_EQ(settings.chainMultipliers[9], 3.0f);
}

// A combo earns its block count times the element value (100 by default) times the multiplier for
// its size, doubled if it has a line. Combo and chain multipliers then scale the total of a kind,
// and star bonuses come on top unscaled. The first case gives 6 x 100 x 1.5 x 2 = 1800, plus 2 x
// 2000 for the stars, which makes 5800.
TEST_F(BoardScoreTest, ExplosionScoresUnderTheSettingsTables)
{
    const Board board = testsupport::makeDefaultBoard(testsupport::BoardSide::Server);
    const std::vector<std::pair<std::string, float>> example = {{"BoardElementMultiplierX6", 1.5f},
        {"BoardComboMultiplierX1", 1.0f}, {"BoardComboMultiplierX2", 2.0f}, {"BoardChainMultiplierX1", 1.0f}};
    struct ScoreCase {
        const char* name;
        std::vector<std::pair<std::string, float>> rules;
        std::vector<BoardCombo> combos;
        std::int32_t chainStep;
        Resources expected;
    };
    // One combo more than the table has entries: 11 x 600 x 0.5 = 3300 with the last multiplier.
    std::vector<BoardCombo> eleven;
    for (int i = 0; i < 11; ++i)
        eleven.push_back(combo(BlockKind::Boost, 6));
    // Values past the end of a table use its last entry, so 25 blocks give 25 x 100 x 2 = 5000.
    // Chain steps count from 0 but their keys from 1, so step 0 reads X1. In the last case 6 x
    // 1.25 = 7.5 is cut to 7 for each combo, and (7 + 7) x 1.5 = 21; without the early cut, 22.5
    // would end as 22.
    const ScoreCase cases[] = {
        {"one attack line combo with two stars", example, {combo(BlockKind::Attack, 6, 1, 2)}, 0, {5800, 0, 0, 0}},
        {"every multiplier missing: only the star bonus", {}, {combo(BlockKind::Defense, 6, 1, 2)}, 0, {0, 0, 0, 4000}},
        {"two kinds in one explosion both take combo multiplier 2", example,
            {combo(BlockKind::Boost, 6), combo(BlockKind::Disrupt, 6)}, 0, {0, 1800, 1800, 0}},
        {"poison combo earns nothing", example, {combo(BlockKind::Poison, 6)}, 0, {0, 0, 0, 0}},
        {"size 25 uses element multiplier 20",
            {{"BoardElementMultiplierX20", 2.0f}, {"BoardComboMultiplierX1", 1.0f}, {"BoardChainMultiplierX1", 1.0f}},
            {combo(BlockKind::Attack, 25)}, 0, {5000, 0, 0, 0}},
        {"chain step 12 uses chain multiplier 10",
            {{"BoardElementMultiplierX6", 1.0f}, {"BoardComboMultiplierX1", 1.0f}, {"BoardChainMultiplierX10", 4.0f}},
            {combo(BlockKind::Attack, 6, 0, 0, 12)}, 12, {2400, 0, 0, 0}},
        {"eleven combos use combo multiplier 10",
            {{"BoardElementMultiplierX6", 1.0f}, {"BoardComboMultiplierX10", 0.5f}, {"BoardChainMultiplierX1", 1.0f}},
            eleven, 0, {0, 3300, 0, 0}},
        {"truncated per combo, then per total",
            {{"BoardElementValue", 1.0f}, {"BoardElementMultiplierX6", 1.25f}, {"BoardComboMultiplierX2", 1.5f},
                {"BoardChainMultiplierX1", 1.0f}},
            {combo(BlockKind::Attack, 6), combo(BlockKind::Attack, 6)}, 0, {21, 0, 0, 0}},
    };
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading replaces the shared settings, so keys set for one case fall back to their
        // defaults in the next.
        loadRules(c.rules);
        EXPECT_EQ(score(board, c.combos, c.chainStep), c.expected);
    }
}

TEST_F(BoardScoreTest, ClearingTheBoardPaysOnlyForThePlayersOwnExplosion)
{
    loadRules({{"BoardElementMultiplierX4", 1.0f}, {"BoardComboMultiplierX1", 1.0f}, {"BoardChainMultiplierX1", 1.0f},
        {"BoardChainMultiplierX2", 1.0f}});
    const Board board({.width = 2, .height = 2, .numElementsToCombo = 4, .isServer = true});
    // Four blocks at 100 make 400, and as they cover all four cells the default clear multiplier
    // of 5 raises this to 2000. At chain step 1 the same combo stays at 400.
    EXPECT_EQ(score(board, {combo(BlockKind::Attack, 4)}, 0).attack, 2000);
    EXPECT_EQ(score(board, {combo(BlockKind::Attack, 4, 0, 0, 1)}, 1).attack, 400);
    EXPECT_EQ(score(board, {}, 0), (Resources{0, 0, 0, 0}));
}

TEST_F(BoardScoreTest, ChainFactorScalesTheChainMultiplier)
{
    loadRules({{"BoardElementMultiplierX6", 1.0f}, {"BoardComboMultiplierX1", 1.0f}, {"BoardChainMultiplierX3", 2.0f}});
    const Board board = testsupport::makeDefaultBoard(testsupport::BoardSide::Server);
    // Step 2 reads multiplier X3: 6 x 100 x 2.0 x 1.5 = 1800.
    EXPECT_EQ(score(board, {combo(BlockKind::Attack, 6, 0, 0, 2)}, 2, 1.5f).attack, 1800);
}

} // namespace
} // namespace qv
