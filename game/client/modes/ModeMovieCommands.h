#pragma once

#include "game/ui/ScreenCommands.h"

#include <functional>
#include <string>

namespace tamsic::gui {
class GUI;
}

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

class ChatPanel;
class LobbyScreen;

// The commands of the lobby and chat movies, turned into requests to the host: a city, ready or not,
// the game's start, a chat line, or leaving the game.
class ModeMovieCommands {
public:
    struct Hooks {
        std::function<void(const tamsic::network::NetworkMessage&)> send;
        std::function<bool()> canStart;
        std::function<void()> startGame;
        std::function<void()> leave;
    };

    // Both must outlive the commands.
    ModeMovieCommands(const LobbyScreen& lobby, const ChatPanel& chat, Hooks hooks);

    void onCommand(tamsic::gui::GUI* movie, const std::string& command, const std::string& argument);

    // The lobby's commands that read an argument: the city its list picks.
    static const ScreenCommands<ModeMovieCommands>& lobbyCommands();

private:
    void onLobbyCommand(const std::string& command, const std::string& argument);
    void onChatCommand(const std::string& command);

    const LobbyScreen* m_lobby;
    const ChatPanel* m_chat;
    Hooks m_hooks;
};

} // namespace qv
