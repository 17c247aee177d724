#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace tamsic::session {

// One joinable session as a server browser lists it. Two records name the same session when host
// text and port are equal.
struct SessionInfo {
    std::string host;
    std::int32_t port = -1;
    float age = -1.0f; // seconds since it was last heard of
    std::wstring name;
    std::int32_t maxNumPlayers = -1;
    std::int32_t numPlayers = -1; // players and bots
    std::int32_t ping = -1;
    bool isPublic = false;
    std::map<std::string, std::string> properties;
    std::int32_t version = -1;

    bool isSameSession(const SessionInfo& other) const { return host == other.host && port == other.port; }
};

// The property as a whole decimal number, or the default when it is missing or not a number.
std::int32_t getSessionProperty(const std::map<std::string, std::string>& properties, const std::string& key,
    std::int32_t defaultValue);

} // namespace tamsic::session
