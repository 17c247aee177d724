#pragma once

#include <string>

namespace qv {

class GameContext;
class PlayerProfile;

// The default name of the games a player hosts, in the language the menus speak, built from his name
// (the translation's HostGame_DefaultName, "{0}'s game" in English). A default longer than a game name
// may be is his name alone, which always is one.
std::wstring defaultGameName(const std::wstring& playerName, const GameContext& context);

// The name of the games the player hosts: the one he chose, else the default.
std::wstring hostedGameName(const PlayerProfile& profile, const GameContext& context);

} // namespace qv
