/*
 * Forms an address's text as host, colon and port, and streams that same text, so logs and names
 * always agree.
 */
#include "engine/network/NetworkAddress.h"

#include "engine/core/TextConversion.h"

namespace tamsic::network {

std::wstring connectionName(const NetworkAddress& address)
{
    return tamsic::util::toWide(address.host) + L':' + std::to_wstring(address.port);
}

std::wostream& operator<<(std::wostream& stream, const NetworkAddress& address)
{
    return stream << connectionName(address);
}

} // namespace tamsic::network
