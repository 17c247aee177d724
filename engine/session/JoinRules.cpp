/*
 * Holds the rules for admitting a player, as functions that keep no state. The host's facts go
 * into decideJoin as a JoinCheck, so the decision needs no access to the session itself.
 */
#include "engine/session/JoinRules.h"

namespace tamsic::session {

bool isVersionCompatible(std::uint32_t a, std::uint32_t b)
{
    return a == 0 || b == 0 || a == b;
}

bool isValidPlayerName(const std::wstring& name)
{
    return name.size() >= MIN_PLAYER_NAME_LENGTH && name.size() <= MAX_PLAYER_NAME_LENGTH;
}

std::wstring findFreePlayerName(const std::wstring& name, const std::function<bool(const std::wstring&)>& inUse)
{
    if (!inUse(name))
        return name;
    std::wstring candidate;
    // Tries nine names, from "name(2)" to "name(10)", and leaves the last one in candidate if all
    // are taken.
    for (std::int32_t suffix = 2; suffix <= MAX_NAME_SUFFIX; ++suffix) {
        candidate = name + L"(" + std::to_wstring(suffix) + L")";
        if (!inUse(candidate))
            return candidate;
    }
    return candidate;
}

JoinResult decideJoin(const JoinCheck& check)
{
    if (!isVersionCompatible(check.clientVersion, check.hostVersion))
        return JOIN_INVALID_VERSION;
    if (!check.acceptingPlayers)
        return JOIN_NOT_ACCEPTING;
    // Bots take up room like players: 3 players and 1 bot fill a room of 4.
    if (check.playerCount + check.botCount >= check.maxPlayers)
        return JOIN_SESSION_FULL;
    // A name of the wrong length is answered with the same code as a taken one.
    if (!check.nameValid || check.nameInUse)
        return JOIN_NAME_IN_USE;
    return JOIN_ADMITTED;
}

JoinResult joinFailureForConnectionReason(network::ConnectionFailure reason)
{
    switch (reason) {
    case network::ConnectionFailure::InvalidPassword:
        return JOIN_INVALID_PASSWORD;
    case network::ConnectionFailure::PeerFull:
        return JOIN_SESSION_FULL;
    case network::ConnectionFailure::NatTargetNotConnected:
        return JOIN_NAT_FAILED;
    default:
        return JOIN_CONNECTION_FAILED;
    }
}

} // namespace tamsic::session
