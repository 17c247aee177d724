#pragma once

#include "support/Pump.h"

#include "engine/network/NetworkAddress.h"
#include "engine/network/NetworkPeer.h"

namespace testsupport {

// One peer ends its loopback connection to another, and the pump runs until the other has seen it go:
// neither is then released with the goodbye unanswered, which would hold the thread until the peer's
// close bound gives up, as nobody else in the thread is serviced meanwhile. True when there was no
// such connection; false when the goodbye outlasts the pump's limit.
inline bool endConnection(tamsic::network::NetworkPeer& from, tamsic::network::NetworkPeer& to, const PumpSteps& steps)
{
    const tamsic::network::NetworkAddress toAddress("127.0.0.1", to.getInternalAddress().port);
    const tamsic::network::NetworkAddress fromAddress("127.0.0.1", from.getInternalAddress().port);
    if (!from.isConnected(toAddress))
        return true;
    from.disconnect(toAddress);
    return pumpUntil(steps, [&] { return !to.isConnected(fromAddress); });
}

} // namespace testsupport
