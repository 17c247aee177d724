#include "ClientModeFixture.h"

#include "engine/gui/GUISystem.h"
#include "game/client/modes/DeathmatchGameModeClient.h"
#include "game/client/modes/HudTable.h"
#include "game/client/modes/TutorialGameModeClient.h"
#include "game/host/ai/AIBotControllerFactory.h"
#include "game/host/modes/DeathmatchGameModeServer.h"
#include "game/host/modes/TutorialGameModeServer.h"
#include "game/shared/GameMessages.h"

#include <string>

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

INSTANTIATE_TEST_SUITE_P(Modes, HudTableTest, ::testing::Values(GameModeType::Deathmatch, GameModeType::Tutorial),
    [](const ::testing::TestParamInfo<GameModeType>& type) { return nameOf(type.param); });

} // namespace
} // namespace clientmodetest
