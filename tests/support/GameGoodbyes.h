#pragma once

#include "support/Pump.h"
#include "support/SessionGoodbyes.h"

#include "engine/session/Session.h"
#include "game/client/core/GameClient.h"
#include "game/host/match/GameServer.h"

#include <vector>

namespace testsupport {

// The game's host closes while its server and every game client still answer, each updated by the
// step, and every goodbye is done before the clients and the host go. Clients that are gone (null) are
// left out. False when the goodbyes outlast the pump's limit.
inline bool closeAndFinishGoodbyes(qv::GameServer& server, const std::vector<qv::GameClient*>& clients, float step)
{
    std::vector<tamsic::session::Session*> sessions;
    PumpSteps steps{[&server, step] { server.update(step); }};
    for (qv::GameClient* client : clients) {
        if (client == nullptr)
            continue;
        sessions.push_back(client->getSession().get());
        steps.emplace_back([client, step] { client->update(step); });
    }
    return closeAndFinishGoodbyes(*server.getSession(), sessions, steps);
}

} // namespace testsupport
