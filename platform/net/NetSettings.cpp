/*
 * Holds the transport settings shared by the whole process.
 */
#include "platform/net/NetSettings.h"

namespace platform::net {

namespace {

std::string& broadcastTarget()
{
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static std::string target = "255.255.255.255";
    return target;
}

std::uint32_t g_connectionTimeout = 10000;

} // namespace

void setBroadcastTarget(const std::string& dottedAddress) { broadcastTarget() = dottedAddress; }
const std::string& getBroadcastTarget() { return broadcastTarget(); }

void setConnectionTimeout(std::uint32_t milliseconds) { g_connectionTimeout = milliseconds; }
std::uint32_t getConnectionTimeout() { return g_connectionTimeout; }

} // namespace platform::net
