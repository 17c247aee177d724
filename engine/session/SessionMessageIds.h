#pragma once

#include "engine/network/HashString.h"

#include <cstdint>

// Ids of the session's own messages.
namespace tamsic::session::ids {

inline constexpr std::uint32_t PLAYER_JOIN_REQUEST = network::hashString("Session_PlayerJoinRequest");
inline constexpr std::uint32_t PLAYER_JOIN_RESPONSE = network::hashString("Session_PlayerJoinResponse");
inline constexpr std::uint32_t PLAYER_JOINED = network::hashString("Session_PlayerJoined");
inline constexpr std::uint32_t PLAYER_LEAVE_REQUEST = network::hashString("Session_PlayerLeaveRequest");
inline constexpr std::uint32_t PLAYER_LEFT = network::hashString("Session_PlayerLeft");
inline constexpr std::uint32_t CLOSED = network::hashString("Session_Closed");
inline constexpr std::uint32_t GAME_START_REQUEST = network::hashString("Session_GameStartRequest");
inline constexpr std::uint32_t GAME_STARTED = network::hashString("Session_GameStarted");
inline constexpr std::uint32_t GAME_MESSAGE = network::hashString("Session_GameMessage");
inline constexpr std::uint32_t PLAYER_MESSAGE = network::hashString("Session_PlayerMessage");

// Reserved: names, readiness and kicking travel as game messages, so these are never sent.
inline constexpr std::uint32_t PLAYER_NAME_CHANGE_REQUEST = network::hashString("Session_PlayerNameChangeRequest");
inline constexpr std::uint32_t PLAYER_NAME_CHANGE = network::hashString("Session_PlayerNameChange");
inline constexpr std::uint32_t PLAYER_READY_CHANGE_REQUEST = network::hashString("Session_PlayerReadyChangeRequest");
inline constexpr std::uint32_t PLAYER_READY_CHANGE = network::hashString("Session_PlayerReadyChange");
inline constexpr std::uint32_t PLAYER_KICK_REQUEST = network::hashString("Session_PlayerKickRequest");
inline constexpr std::uint32_t PLAYER_KICKED = network::hashString("Session_PlayerKicked");

} // namespace tamsic::session::ids
