#pragma once

#include "engine/network/MessageName.h"

#include <array>

// The session's own messages, each listed once; the id constants (named as the messages) and the
// table of names and ids come from this list. The last six are reserved: names, readiness and
// kicking travel as game messages, so they are never sent.
#define TAMSIC_SESSION_MESSAGES(X)          \
    X(Session_PlayerJoinRequest)            \
    X(Session_PlayerJoinResponse)           \
    X(Session_PlayerJoined)                 \
    X(Session_PlayerLeaveRequest)           \
    X(Session_PlayerLeft)                   \
    X(Session_Closed)                       \
    X(Session_GameStartRequest)             \
    X(Session_GameStarted)                  \
    X(Session_GameMessage)                  \
    X(Session_PlayerMessage)                \
    X(Session_PlayerNameChangeRequest)      \
    X(Session_PlayerNameChange)             \
    X(Session_PlayerReadyChangeRequest)     \
    X(Session_PlayerReadyChange)            \
    X(Session_PlayerKickRequest)            \
    X(Session_PlayerKicked)

namespace tamsic::session::msg {

TAMSIC_SESSION_MESSAGES(TAMSIC_MESSAGE_ID)

inline constexpr std::array SESSION_MESSAGES = {TAMSIC_SESSION_MESSAGES(TAMSIC_MESSAGE_NAME)};

} // namespace tamsic::session::msg
