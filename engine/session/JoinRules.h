#pragma once

#include "engine/network/ConnectionReason.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tamsic::session {

// The result byte of a join response, and the code a failed join reports to the session's owner.
enum JoinResult : std::int32_t {
    JOIN_ADMITTED = 0,
    JOIN_NAME_IN_USE = 1,
    JOIN_SESSION_FULL = 2,
    JOIN_NOT_ACCEPTING = 3,
    JOIN_INVALID_PASSWORD = 4,
    JOIN_CONNECTION_FAILED = 5,
    JOIN_NAT_FAILED = 6,
    JOIN_INVALID_VERSION = 7,
};

constexpr std::size_t MIN_PLAYER_NAME_LENGTH = 1;
constexpr std::size_t MAX_PLAYER_NAME_LENGTH = 18;
constexpr std::size_t MIN_SESSION_NAME_LENGTH = 1;
constexpr std::size_t MAX_SESSION_NAME_LENGTH = 32;
constexpr std::int32_t MIN_SESSION_PLAYERS = 1;
constexpr std::int32_t MAX_SESSION_PLAYERS = 16;
// Renaming stops at "(10)".
constexpr std::int32_t MAX_NAME_SUFFIX = 10;

// Version 0 stands for "any version".
bool isVersionCompatible(std::uint32_t a, std::uint32_t b);

bool isValidPlayerName(const std::wstring& name);

// The name itself when it is free, else the first free of "name(2)" .. "name(10)"; when every one is
// taken, "name(10)", which the name check then refuses.
std::wstring findFreePlayerName(const std::wstring& name, const std::function<bool(const std::wstring&)>& inUse);

// The host's decision on one join request; the first failing check wins.
struct JoinCheck {
    std::uint32_t clientVersion = 0;
    std::uint32_t hostVersion = 0;
    bool acceptingPlayers = false;
    std::int32_t playerCount = 0;
    std::int32_t botCount = 0;
    std::int32_t maxPlayers = 0;
    bool nameValid = false;
    bool nameInUse = false;
};
JoinResult decideJoin(const JoinCheck& check);

// Maps a refused connection's reason to the join failure code.
JoinResult joinFailureForConnectionReason(network::ConnectionFailure reason);

} // namespace tamsic::session
