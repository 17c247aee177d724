#pragma once

#include "support/Pump.h"

#include "engine/session/Session.h"

#include <algorithm>
#include <vector>

namespace testsupport {

// The host closes its session while the pump keeps every side answering, until the host and each of
// its clients have closed and finished their goodbyes; then they may go at once. A session released
// with its goodbyes unanswered holds its thread until the close bound gives up, as nobody else in the
// thread is serviced meanwhile. The host closes rather than each client leaving, as a close from the
// host's side ends every connection with one goodbye each way. False when the goodbyes outlast the
// pump's limit.
inline bool closeAndFinishGoodbyes(tamsic::session::Session& host, const std::vector<tamsic::session::Session*>& clients,
    const PumpSteps& steps)
{
    host.leave();
    return pumpUntil(steps, [&host, &clients] {
        return !host.isRetiring() && std::all_of(clients.begin(), clients.end(), [](const tamsic::session::Session* client) {
            return client->isIdle() && !client->isRetiring();
        });
    });
}

} // namespace testsupport
