#include "ClientModeFixture.h"

#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "game/client/modes/DeathmatchGameModeClient.h"
#include "game/client/modes/HudTable.h"
#include "game/client/modes/TutorialGameModeClient.h"
#include "game/host/ai/AIBotControllerFactory.h"
#include "game/host/modes/DeathmatchGameModeServer.h"
#include "game/host/modes/TutorialGameModeServer.h"
#include "game/shared/GameMessages.h"
#include "platform/gui/Renderer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace clientmodetest {
namespace {

using qv::GameModeType;
using qv::HudTable;

std::string nameOf(GameModeType type) { return type == GameModeType::Deathmatch ? "Deathmatch" : "Tutorial"; }

// Each client mode in its first round on 127.0.0.1 against one bot, over the run's loaded pools, as the
// play state makes it.
class HudTableTest
    : public HostedMatchTest<qv::BaseGameModeServer, qv::BaseGameModeClient, ::testing::TestWithParam<GameModeType>> {
protected:
    void SetUp() override
    {
        m_systems = std::make_unique<ClientSystems>();
        m_systems->loadPools();
        ASSERT_TRUE(m_rules.load("data/gameRules.cfg"));
        qv::GameServer::Settings settings;
        settings.gameName = L"Hud";
        settings.hostName = L"Own";
        const bool tutorial = GetParam() == GameModeType::Tutorial;
        if (tutorial) {
            settings.maxPlayers = 2;
            m_mode = std::make_shared<qv::TutorialGameModeServer>(m_rules, 0, qv::TutorialGameModeServer::Play::Scripted);
        } else {
            m_mode = std::make_shared<qv::DeathmatchGameModeServer>(
                m_rules, qv::DeathmatchGameModeServer::MatchSetup{.matchTime = 60.0f});
        }
        m_server = std::make_unique<qv::GameServer>(m_rules, settings, m_mode);
        qv::installBotControllers(*m_server);
        m_own = std::make_unique<JoinedClient<qv::BaseGameModeClient>>(*m_systems, *m_server, L"Own", true,
            [this, tutorial](const qv::GameSettingsRecord& record) -> std::unique_ptr<qv::BaseGameModeClient> {
                if (tutorial)
                    return std::make_unique<qv::TutorialGameModeClient>(*m_systems->context, *m_systems->pools,
                        *m_systems->gameView, *m_systems->puzzleModel, nullptr, *m_systems->puzzleView, record, nullptr,
                        qv::TutorialGameModeClient::Part::Basics);
                return std::make_unique<qv::DeathmatchGameModeClient>(*m_systems->context, *m_systems->pools,
                    *m_systems->gameView, *m_systems->puzzleModel, nullptr, *m_systems->puzzleView, record, nullptr);
            });
        ASSERT_NO_FATAL_FAILURE(waitForTheJoin());
        if (!tutorial) {
            m_mode->addBots(1, 0);
            ASSERT_TRUE(pumpUntil([&] { return m_own->client->getNumPlayers() == 2; }));
        }
        ASSERT_NO_FATAL_FAILURE(askForTheRound());
        ASSERT_TRUE(pumpUntil([&] { return m_own->mode->isRoundLive() && m_own->client->getNumPlayers() == 2; }));
    }
};

// A movie the mode loads and the table has no row for would be drawn nowhere, or drawn by its owner
// past the table, where nothing places, covers or hides it: every movie of the running match (the
// mode's, its systems', the board's and the cities') is a row's, the row's own movie, and the mode has
// bound exactly the rows of its mode.
TEST_P(HudTableTest, EveryMovieOfTheMatchIsAPieceOfTheModesHudTable)
{
    const HudTable& table = m_own->mode->getHud();
    ASSERT_FALSE(m_systems->gui->getGUIs().empty());
    for (const tamsic::gui::GUI* const movie : m_systems->gui->getGUIs()) {
        const std::optional<qv::HudPiece> piece = table.pieceOf(movie);
        EXPECT_TRUE(piece) << movie->getName() << " is in no row of the HUD's table";
        if (piece) {
            EXPECT_EQ(movie->getName(), HudTable::row(*piece).movie) << HudTable::row(*piece).name;
        }
    }
    for (const qv::HudRow& row : HudTable::rows())
        EXPECT_EQ(table.isBound(row.piece), (row.modes & qv::hudModeBit(GetParam())) != 0) << row.name;
}

// Each piece is drawn over the rows above it, whoever draws it: with every movie of the match shown but
// the lobby (which hides most of the HUD), a frame draws each shown piece, in the rows' order.
TEST_P(HudTableTest, AFrameDrawsThePiecesInTheOrderOfTheirRows)
{
    const HudTable& table = m_own->mode->getHud();
    for (tamsic::gui::GUI* const movie : m_systems->gui->getGUIs())
        if (table.pieceOf(movie) != qv::HudPiece::Lobby)
            movie->show();
    platform::gui::Renderer& renderer = m_systems->gui->getRenderer();
    // What the steps so far queued.
    m_systems->gui->renderQueued(0.0f);
    renderer.clearRecords();
    m_own->mode->renderHud(0.0f);
    m_systems->gui->renderQueued(0.0f);

    std::vector<std::size_t> drawnRows;
    for (const platform::gui::Renderer::Display& display : renderer.displays()) {
        const auto rows = HudTable::rows();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const qv::HudRow& each) { return display.movie == each.movie; });
        ASSERT_NE(row, rows.end()) << display.movie << " is in no row of the HUD's table";
        drawnRows.push_back(static_cast<std::size_t>(row - rows.begin()));
    }
    for (std::size_t i = 1; i < drawnRows.size(); ++i)
        EXPECT_LE(drawnRows[i - 1], drawnRows[i]) << HudTable::rows()[drawnRows[i]].name << " is drawn under "
                                                   << HudTable::rows()[drawnRows[i - 1]].name;
    for (const qv::HudRow& row : HudTable::rows()) {
        // The lock icon is drawn once for each lock on the board, and there is none.
        if (row.piece == qv::HudPiece::PuzzleLockIcon)
            continue;
        bool shown = false;
        table.forEachMovie(row.piece, [&shown](const tamsic::gui::GUI* movie) { shown = shown || movie->isDrawn(); });
        const bool drawn = std::find(drawnRows.begin(), drawnRows.end(),
                               static_cast<std::size_t>(&row - HudTable::rows().data())) != drawnRows.end();
        EXPECT_EQ(drawn, shown) << row.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, HudTableTest, ::testing::Values(GameModeType::Deathmatch, GameModeType::Tutorial),
    [](const ::testing::TestParamInfo<GameModeType>& type) { return nameOf(type.param); });

} // namespace
} // namespace clientmodetest
