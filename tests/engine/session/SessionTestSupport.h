/*
 * Supplies the version, time step and loopback address that session tests share, and wraps a
 * session or a finder in a callable that advances it by one step. Browser owns a finder and copies
 * what its signals report into lists and a counter, so a test updates the finder first and then
 * reads what arrived.
 */
#pragma once

#include "support/Pump.h"

#include "engine/network/HashString.h"
#include "engine/network/NetworkAddress.h"
#include "engine/session/Session.h"
#include "engine/session/SessionFinder.h"

#include <functional>
#include <memory>
#include <vector>

namespace sessiontest {

constexpr std::uint32_t VERSION = 0x01000001;
constexpr float STEP = 0.016f;
// The test messages a client sends its host.
constexpr std::uint32_t TO_HOST = tamsic::network::hashString("Test_ToHost");

using testsupport::pumpFor;
using testsupport::pumpUntil;

// The callable keeps a reference, so the session has to outlive it.
inline std::function<void()> stepper(tamsic::session::Session& session)
{
    return [&session] { session.update(STEP); };
}

inline tamsic::network::NetworkAddress loopback(std::int32_t port)
{
    return tamsic::network::NetworkAddress("127.0.0.1", port);
}

using tamsic::session::SessionFinder;
using tamsic::session::SessionInfo;

// A finder with what its signals said.
struct Browser {
    // The handlers capture this and write into this very object; a copied or moved Browser would
    // leave them bound to the old address.
    explicit Browser(std::uint32_t version = VERSION) : finder(version)
    {
        connections.push_back(finder.sessionFound.connect([this](const SessionInfo& s) { found.push_back(s); }));
        connections.push_back(finder.sessionUpdated.connect([this](const SessionInfo& s) { updated.push_back(s); }));
        connections.push_back(finder.sessionLost.connect([this](const SessionInfo& s) { lost.push_back(s); }));
        connections.push_back(finder.publicSessionsCleared.connect([this] { ++cleared; }));
        connections.push_back(finder.publicSessionsUpdated.connect(
            [this](const SessionFinder::SessionList& list) { publicLists.push_back(list); }));
    }
    std::function<void()> stepper(float seconds = STEP)
    {
        return [this, seconds] { finder.update(seconds); };
    }

    SessionFinder finder;
    std::vector<SessionInfo> found;
    std::vector<SessionInfo> updated;
    std::vector<SessionInfo> lost;
    std::vector<SessionFinder::SessionList> publicLists;
    int cleared = 0;
    // Declared last and so destroyed first, while the finder and the lists its handlers write to
    // still exist.
    tamsic::util::ConnectionList connections;
};

} // namespace sessiontest
