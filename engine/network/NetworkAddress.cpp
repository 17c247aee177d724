#include "engine/network/NetworkAddress.h"

#include "engine/core/TextConversion.h"

namespace tamsic::network {

std::wostream& operator<<(std::wostream& stream, const NetworkAddress& address)
{
    return stream << tamsic::util::toWide(address.host) << L':' << address.port;
}

} // namespace tamsic::network
