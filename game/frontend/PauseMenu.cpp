/*
 * Runs the in-game menu as two movies, its own page and the options screen, which take turns on
 * the screen. Commands from the page reach onCommand, which first offers them to the table of
 * commands with arguments and then compares the plain ones by name. show takes the sound levels,
 * the input and the server's running state; hide gives them back, and quitting, resuming, stepping
 * back from the page and destruction all end there. Changes in the player list just set a flag,
 * which update turns into one refresh of the names.
 */
#include "game/frontend/PauseMenu.h"

#include "engine/media/SoundSystem.h"
#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "engine/network/NetworkMessage.h"
#include "game/client/core/GameClient.h"
#include "game/context/GameContext.h"
#include "game/context/UserSettings.h"
#include "game/frontend/OptionsView.h"
#include "game/shared/GameMode.h"
#include "game/host/match/GameServer.h"
#include "game/shared/AddBotInGamePayload.h"
#include "game/shared/Player.h"
#include "game/shared/RecordStream.h"

#include <array>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

PauseMenu::PauseMenu(GameContext& context, Game game, GameModeType gameModeType)
    : m_context(&context), m_gameModeType(gameModeType), m_singlePlayer(game == Game::SinglePlayer)
{
    // Tested first because the connections below dereference the client. A throw from here or from
    // the movie checks also keeps the destructor from running, whose hide needs both movies.
    if (!context.m_gameClient)
        throw tamsic::util::Exception("PauseMenu::PauseMenu() - no game client");
    if (context.m_guiSystem != nullptr)
        m_movie = context.m_guiSystem->loadGUI(MOVIE_PATH, tamsic::gui::AspectMode::Stretch);
    if (!m_movie)
        throw tamsic::util::Exception(std::string("PauseMenu::PauseMenu() - Unable to load gui: ") + MOVIE_PATH);
    m_movie->setSize(1.0f, 1.0f);
    m_movie->pause();
    // The menu starts closed: isOpen reads the movies' visibility, not a flag of its own.
    m_movie->hide(tamsic::gui::HiddenMovie::Stops);

    m_connections.push_back(m_movie->commandSignal.connect(this, &PauseMenu::onCommand));
    GameClient& client = *context.m_gameClient;
    // A join or departure marks the names as stale, so several of them between two updates cost
    // one refresh.
    m_clientConnections.push_back(client.playerAdded.connect([this](Player&) { m_opponentsChanged = true; }));
    m_clientConnections.push_back(
        client.playerRemoved.connect([this](Player&, PlayerDeparture) { m_opponentsChanged = true; }));

    m_options = std::make_shared<OptionsView>(context, OptionsView::Place::InGame);
    m_connections.push_back(m_options->m_closed.connect(this, &PauseMenu::onOptionsClosed));
}

PauseMenu::~PauseMenu() { hide(); }

void PauseMenu::show()
{
    // The names and the rank go in while the movie is still hidden, so the page comes up with
    // current ones.
    updateOpponents(Movie::Restarted);
    m_movie->show();
    duckSound();
    // Each push from here on has its pop in hide, so show has to be called once per opening.
    m_context->pushGameInputDisabled();
    if (m_context->m_guiSystem != nullptr)
        m_context->m_guiSystem->pushInputEnabled(false);
    m_movie->pushInputEnabled(true);
    setServerPaused(true);
}

void PauseMenu::hide()
{
    // With both pages hidden nothing is held, so a repeated call, such as the destructor's after a
    // quit, pops no flag twice.
    if (!isOpen())
        return;
    // This is hide and not leave: leave raises m_closed, whose handler would show the menu's page
    // again in the middle of closing.
    m_options->hide();
    m_movie->hide(tamsic::gui::HiddenMovie::Stops);
    restoreSound();
    m_context->popGameInput();
    m_movie->popInputEnabled();
    if (m_context->m_guiSystem != nullptr)
        m_context->m_guiSystem->popInputEnabled();
    setServerPaused(false);
}

void PauseMenu::back()
{
    // Goes back one step: from the options to the menu's page, by way of m_closed and
    // onOptionsClosed, or from the page to the game.
    if (isOptionsVisible())
        m_options->leave();
    else
        hide();
}

bool PauseMenu::isOpen() const { return isMenuVisible() || isOptionsVisible(); }

bool PauseMenu::isMenuVisible() const { return m_movie->isVisible(); }

bool PauseMenu::isOptionsVisible() const { return m_options->isVisible(); }

void PauseMenu::render(float elapsed)
{
    m_movie->render(elapsed, nullptr, tamsic::gui::ViewportFlags::Clear, tamsic::gui::RenderTiming::Queued);
    m_options->render(elapsed);
}

void PauseMenu::update(float)
{
    if (!m_opponentsChanged)
        return;
    // The movie is not restarted here, since the player may be in the middle of using the page.
    updateOpponents(Movie::AsItIs);
    m_opponentsChanged = false;
}

void PauseMenu::setAddAIEnabled(bool enabled)
{
    if (enabled == m_addAIEnabled)
        return;
    // The value is kept as well as sent, because updateOpponents writes it again after a restart
    // of the movie.
    m_addAIEnabled = enabled;
    m_movie->invokeMethod("SetAddAIEnabled", "%d", std::int32_t{enabled ? 1 : 0});
}

void PauseMenu::onCommand(tamsic::gui::GUI* gui, const std::string& command, const std::string& argument)
{
    if (commands().run(*this, gui, command, argument))
        return;
    if (command == "QuitGame") {
        quitGame.emit();
        hide();
    } else if (command == "ResumeGame") {
        hide();
    } else if (command == "OptionsMenu") {
        // Hides the movie alone, not the menu: sound, input and the server's pause stay held while
        // the options are up.
        m_movie->hide(tamsic::gui::HiddenMovie::Stops);
        m_options->show();
    } else if (command == "KickPlayer") {
        kickPlayer();
    }
}

void PauseMenu::onOptionsClosed() { m_movie->show(); }

bool PauseMenu::isLocalHost() const
{
    const Player* const local = m_context->m_gameClient->getLocalPlayer();
    return local != nullptr && local->isHost();
}

// The tutorial is asked about first, as a single-player tutorial would otherwise come out as 0.
std::int32_t PauseMenu::getPlayerRank() const
{
    if (m_gameModeType == GameModeType::Tutorial)
        return 3;
    return m_singlePlayer || isLocalHost() ? 0 : 1;
}

// The host's list may hold more players than the movie has places for: the first five others are shown.
void PauseMenu::updateOpponents(Movie movie)
{
    const GameClient& client = *m_context->m_gameClient;
    if (isLocalHost()) {
        const Player* const local = client.getLocalPlayer();
        std::array<std::wstring, NAME_SLOTS> names;
        std::size_t filled = 0;
        // The local player is passed over without using up a slot, and slots left over go out as
        // empty strings. With eight players the movie gets five names but the number 7.
        for (std::size_t i = 0; i < client.getNumPlayers() && filled < names.size(); ++i) {
            const Player* const player = client.getPlayerAt(i);
            if (player != local)
                names[filled++] = player->getName();
        }
        if (movie == Movie::Restarted)
            m_movie->restart();
        m_movie->invokeMethod("NumberOfOpponents", "%d, %ls, %ls, %ls, %ls, %ls, %d",
                              static_cast<std::int32_t>(client.getNumPlayers()) - 1, names[0], names[1], names[2],
                              names[3], names[4], client.getMaxNumPlayers() - 1);
        m_movie->invokeMethod("SetAddAIEnabled", "%d", std::int32_t{m_addAIEnabled ? 1 : 0});
    }
    // A guest's movie gets the rank alone; the restart, the names and the bot flag are for the
    // host.
    m_movie->invokeMethod("PlayerRank", "%d", getPlayerRank());
}

void PauseMenu::kickPlayer()
{
    if (!isLocalHost())
        return;
    std::wstring name;
    if (!m_movie->invokeMethodString("GetKickedPlayer", name, ""))
        return;
    GameClient& client = *m_context->m_gameClient;
    // The name is looked up at the moment of the kick, so nothing is sent for a player who has
    // left since the page was filled.
    if (const Player* const player = client.getPlayerByName(name))
        client.sendKickRequest(player->getId());
}

const ScreenCommands<PauseMenu>& PauseMenu::commands()
{
    using Call = ScreenCommands<PauseMenu>::Call;
    // Built on the first call and shared by all menus, which is why the handler is given the menu
    // it works on.
    static const ScreenCommands<PauseMenu> commands(
        "PauseMenu", {{.name = "AddAI",
                       .fields = {CommandArguments::Field::whole(0, AddBotInGamePayload::DIFFICULTIES - 1)},
                       .handler = [](PauseMenu& menu, const Call& call) { menu.addBot(call.values.whole(0)); },
                       .trace = "AddAI: "}});
    return commands;
}

void PauseMenu::addBot(std::int32_t difficulty)
{
    if (!m_addAIEnabled)
        return;
    m_context->m_gameClient->send(makeMessage(AddBotInGamePayload{.difficulty = difficulty}),
        tamsic::network::SendMode::ReliableOrdered);
}

// The ducking rests on "sfx/ingame" alone: "sfx" already carries the player's volume, and the two
// multiply.
void PauseMenu::duckSound()
{
    if (tamsic::media::SoundSystem* sound = m_context->m_soundSystem) {
        sound->fadeCategoryVolume("sfx/ingame", DUCK_FACTOR, FADE_SECONDS);
        // The "music" category carries the player's own volume, so it has to be multiplied in: a
        // setting of 0.8 fades to 0.2.
        sound->fadeCategoryVolume("music", m_context->m_userSettings->m_musicVolume * DUCK_FACTOR, FADE_SECONDS);
    }
}

void PauseMenu::restoreSound()
{
    if (tamsic::media::SoundSystem* sound = m_context->m_soundSystem) {
        sound->fadeCategoryVolume("sfx/ingame", 1.0f, FADE_SECONDS);
        // Reads the setting afresh, so a volume changed in the options while the menu was open is
        // the one that comes back.
        sound->fadeCategoryVolume("music", m_context->m_userSettings->m_musicVolume, FADE_SECONDS);
    }
}

void PauseMenu::setServerPaused(bool paused)
{
    // A hosted multiplayer game runs on, as other players are still in it.
    if (m_context->m_gameServer && m_singlePlayer)
        m_context->m_gameServer->setPaused(paused);
}

} // namespace qv
