#pragma once

#include "game/shared/GameNetBase.h"

#include <cstdint>
#include <string>

namespace qv {

constexpr std::int32_t VERSION_MAJOR = 1;
constexpr std::int32_t VERSION_MINOR = 0;
constexpr std::int32_t VERSION_PATCH = 0;

// The version every session, the session finder, the game client and the game server are built with.
constexpr std::uint32_t NETWORK_VERSION = GameNetBase::SESSION_VERSION;

// "1.0.0".
std::wstring getVersionString();

// A packed build version (major in bits 24..31, minor 16..23, patch 8..15, the low byte ignored) is
// newer than this build.
bool isNewerBuildVersion(std::uint32_t version);

} // namespace qv
