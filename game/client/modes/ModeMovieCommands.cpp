/*
 * Routes a movie's command to the lobby or chat handler by comparing movie pointers, and from
 * there to the hooks. Requests to the host leave as messages through send, while starting and
 * leaving are direct calls. Lobby commands are offered first to a table that reads their
 * arguments, then matched by plain name. A command from some other movie reaches no hook.
 */
#include "game/client/modes/ModeMovieCommands.h"

#include "engine/gui/GUI.h"
#include "engine/network/NetworkMessage.h"
#include "game/client/modes/ChatPanel.h"
#include "game/client/modes/LobbyScreen.h"
#include "game/shared/ChatMessageRequestPayload.h"
#include "game/shared/PlayerChangeCityRequestPayload.h"
#include "game/shared/PlayerChangeReadyRequestPayload.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

using tamsic::network::NetworkMessage;

ModeMovieCommands::ModeMovieCommands(const LobbyScreen& lobby, const ChatPanel& chat, Hooks hooks)
    : m_lobby(&lobby), m_chat(&chat), m_hooks(std::move(hooks))
{
}

void ModeMovieCommands::onCommand(tamsic::gui::GUI* movie, const std::string& command, const std::string& argument)
{
    // A screen without a movie holds a null pointer, so a null sender would match it below and be
    // dereferenced.
    if (movie == nullptr)
        return;
    if (movie == m_lobby->getMovie().get()) {
        // A hidden lobby's commands are swallowed here and never tried as chat.
        if (movie->isVisible())
            onLobbyCommand(command, argument);
        return;
    }
    if (movie == m_chat->getMovie().get())
        onChatCommand(command);
}

// The table is built on the first call and shared by all instances, which is why its handlers take
// the instance as self instead of capturing it.
const ScreenCommands<ModeMovieCommands>& ModeMovieCommands::lobbyCommands()
{
    using Call = ScreenCommands<ModeMovieCommands>::Call;
    // The city's row in the lobby's list, from 1.
    static const ScreenCommands<ModeMovieCommands> commands(
        "ModeMovieCommands",
        {{.name = "ChangeLocation",
          .fields = {CommandArguments::Field::whole()},
          .handler = [](ModeMovieCommands& self, const Call& call) {
              // The request counts cities from 0, so row 3 asks for city 2.
              self.m_hooks.send(makeMessage(PlayerChangeCityRequestPayload{.city = call.values.whole(0) - 1}));
          }}});
    return commands;
}

void ModeMovieCommands::onLobbyCommand(const std::string& command, const std::string& argument)
{
    if (lobbyCommands().run(*this, nullptr, command, argument))
        return;
    if (command == "StartGame") {
        if (m_hooks.canStart())
            m_hooks.startGame();
    } else if (command == "Disconnect") {
        m_hooks.leave();
    } else if (command == "Ready" || command == "UnReady") {
        m_hooks.send(makeMessage(PlayerChangeReadyRequestPayload{.ready = command == "Ready"}));
    }
}

void ModeMovieCommands::onChatCommand(const std::string& command)
{
    if (command != "Send")
        return;
    std::wstring text;
    // Without a typed line to fetch, no message goes out.
    if (!m_chat->getTypedLine(text))
        return;
    m_hooks.send(makeMessage(ChatMessageRequestPayload{.text = text}));
}

} // namespace qv
