/*
 * Finds sessions in two ways, by broadcast pings on the LAN and by the master server's list of
 * games, and reports changes through signals. Both searches share one peer, and its pongs arrive
 * in onPong, which sorts them into the public or the LAN list. Everything advances in update(), so
 * nothing is repeated, received or aged unless it is called regularly. Each list of games replaces
 * the public sessions as a whole, while a LAN session stays only as long as it answers pings.
 */
#include "engine/session/SessionFinder.h"

#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/core/SafeText.h"
#include "engine/core/TextConversion.h"
#include "engine/network/NetworkMC.h"
#include "engine/network/NetworkMessageNames.h"
#include "engine/network/NetworkPeer.h"
#include "engine/session/JoinRules.h"
#include "engine/session/PayloadReader.h"
#include "engine/session/PongData.h"
#include "engine/session/SessionMessageIds.h"
#include "platform/os/Clock.h"

#include <algorithm>

namespace tamsic::session {

using network::NetworkAddress;
using network::NetworkMC;
using network::NetworkMessage;
using network::UNASSIGNED_NETWORK_ADDRESS;
using namespace tamsic::util;

namespace {

constexpr float DEFAULT_MASTER_SERVER_DELAY = 10.0f;
constexpr float DEFAULT_LAN_DELAY = 5.0f;
constexpr float PING_ROUND_SECONDS = 3.0f;
// Two ping rounds of PING_ROUND_SECONDS: a LAN session may miss one round, not two.
constexpr float LAN_SESSION_MAX_AGE = 6.0f;
constexpr std::int32_t FINDER_CONNECTIONS = 100;
constexpr std::int32_t HIGHEST_PORT = 65535;
// Every host of a LAN listens on the same game port; the broadcast reaches them all.
const char* const LAN_BROADCAST_HOST = "255.255.255.255";

// A template so that it takes const and changeable lists alike. It returns end() when no entry is
// the same session, which callers must check before they use the result.
template <typename List>
auto findSession(List& list, const SessionInfo& info)
{
    return std::find_if(list.begin(), list.end(), [&info](const SessionInfo& s) { return s.isSameSession(info); });
}

std::string getText(const std::map<std::string, std::string>& row, const std::string& key, const std::string& defaultValue)
{
    const auto it = row.find(key);
    return it == row.end() ? defaultValue : it->second;
}

} // namespace

SessionFinder::SessionFinder(std::uint32_t version)
    : m_masterServerTimer(DEFAULT_MASTER_SERVER_DELAY)
    , m_lanTimer(DEFAULT_LAN_DELAY)
    , m_version(version)
{
}

SessionFinder::~SessionFinder() = default;

void SessionFinder::setLanSearchDelay(float seconds)
{
    m_lanTimer.reset(seconds);
}

void SessionFinder::setMasterServerSearchDelay(float seconds)
{
    m_masterServerTimer.reset(seconds);
}

// A running search is stopped because its client was made with the old addresses. It does not
// resume by itself: searchPublic has to be called again.
void SessionFinder::setMasterServers(const std::vector<NetworkAddress>& masterServers)
{
    m_masterServers = masterServers;
    if (m_masterServerTimer.isRunning()) {
        m_masterServerTimer.stop();
        dropMasterServerClient();
    }
}

// Does not set m_listRequested, so a client made here ahead of a search can connect and learn the
// build version without asking for the games.
void SessionFinder::createMasterServerClient()
{
    // Without a master server there is nobody to dial; the Internet search says so when it is asked for.
    if (!m_masterServerClient && !m_masterServers.empty())
        makeMasterServerClient();
}

bool SessionFinder::makeMasterServerClient()
{
    // The flag belongs to one client: a new one has not been asked for its server info yet.
    m_serverInfoRequested = false;
    try {
        m_masterServerClient = std::make_shared<NetworkMC>(m_masterServers);
        return true;
    } catch (const Exception& error) {
        log(LogLevel::Error, L"SessionFinder - Master server connection failed: ", std::string(error.what()));
        failPublicSearch();
        return false;
    }
}

void SessionFinder::dropMasterServerClient()
{
    m_masterServerClient.reset();
}

void SessionFinder::failPublicSearch()
{
    // Stopping drops the client only while the search timer runs. The explicit drop after it also
    // covers a client that was made without a search.
    searchPublic(Search::Stop);
    dropMasterServerClient();
    m_publicSessions.clear();
    publicSessionsCleared.emit();
}

// Starting pings at once instead of waiting for the first delay. Stopping ends only the
// broadcasts: the peer stays, and the sessions already found are still pinged and aged by
// pingSessions.
void SessionFinder::searchLan(Search search)
{
    if (search == Search::Stop) {
        m_lanTimer.stop();
        return;
    }
    createPeer();
    pingLan(m_lanPort);
    m_lanTimer.start();
}

void SessionFinder::searchPublic(Search search)
{
    if (search == Search::Stop) {
        if (m_masterServerTimer.isRunning()) {
            m_masterServerTimer.stop();
            dropMasterServerClient();
        }
        return;
    }
    if (m_masterServers.empty()) {
        log(LogLevel::Warning, L"SessionFinder - Master server list is empty");
        return;
    }
    createPeer();
    // Running first, so that a client that cannot be made stops the search it belongs to.
    m_masterServerTimer.start();
    connectMasterServer();
}

// Only notes that a list is wanted; updateMasterServerClient sends the query once the client
// reports that it is connected. A client that still exists is used again, so a round does not have
// to dial anew.
void SessionFinder::connectMasterServer()
{
    m_listRequested = true;
    m_serverInfoRequested = false;
    if (!m_masterServerClient)
        makeMasterServerClient();
}

// m_peer is set only after initialize has succeeded. A failure leaves it null, which the other
// methods test for, and the next search tries again.
void SessionFinder::createPeer()
{
    if (m_peer)
        return;
    auto peer = std::make_shared<network::NetworkPeer>(platform::os::clockMilliseconds());
    peer->addMessageHandler(network::msg::Pong, [this](const NetworkMessage& message) { onPong(message); });
    if (!peer->initialize(FINDER_CONNECTIONS, 0, ""))
        return;
    m_peer = peer;
}

void SessionFinder::pingLan(std::int32_t port)
{
    if (m_peer && port >= 0 && port <= HIGHEST_PORT)
        m_peer->ping(NetworkAddress(LAN_BROADCAST_HOST, port));
}

void SessionFinder::update(float seconds)
{
    // The finder owns its peer's time, read once a step before anything is sent or received.
    if (m_peer)
        m_peer->advanceTime(platform::os::clockMilliseconds());
    if (m_masterServerTimer.isRunning()) {
        m_masterServerTimer.update(seconds);
        if (m_masterServerTimer.isFinished()) {
            m_masterServerTimer.start();
            connectMasterServer();
        }
    }
    if (m_lanTimer.isRunning()) {
        m_lanTimer.update(seconds);
        if (m_lanTimer.isFinished()) {
            pingLan(m_lanPort);
            m_lanTimer.start();
        }
    }
    if (m_peer) {
        m_peer->update();
        m_pingTimer += seconds;
        // The timer goes back to zero and the overshoot is lost. With steps of 0.4 seconds a round
        // comes every 3.2 seconds, yet pingSessions counts it as 3 seconds of age.
        if (m_pingTimer >= PING_ROUND_SECONDS) {
            pingSessions();
            m_pingTimer = 0.0f;
        }
    }
    updateMasterServerClient();
}

void SessionFinder::updateMasterServerClient()
{
    if (!m_masterServerClient)
        return;
    // Only STATUS_CONNECTED goes on to the queries below; every other status is dealt with inside
    // the switch and returns.
    switch (m_masterServerClient->update()) {
    case NetworkMC::STATUS_ACCEPTED:
        log(LogLevel::Debug, L"SessionFinder - Connected to master server");
        m_facilitator = m_masterServerClient->getServerAddress();
        return;
    case NetworkMC::STATUS_ALL_FAILED:
    case NetworkMC::STATUS_LOST:
        log(LogLevel::Warning, L"SessionFinder - Failed to connect OR connection lost");
        // A dead client never reconnects: keeping it would stop every later search.
        m_masterServerTimer.stop();
        dropMasterServerClient();
        m_publicSessions.clear();
        publicSessionsCleared.emit();
        return;
    case NetworkMC::STATUS_CONNECTED:
        break;
    case NetworkMC::STATUS_GAMES_RECEIVED:
        rebuildPublicSessions();
        return;
    default:
        return;
    }

    try {
        if (m_listRequested) {
            log(LogLevel::Debug, L"SessionFinder - requesting new ms list");
            // Cleared before the query, so that one that throws is not repeated at every step. The
            // next round of the search timer sets it again.
            m_listRequested = false;
            m_masterServerClient->queryGames();
        }
    } catch (const Exception& error) {
        log(LogLevel::Warning, L"SessionFinder - ", std::string(error.what()));
    }
    // 0 means not known yet. The server is asked once for each client or search round, and later
    // steps only look whether the answer has come.
    if (m_buildVersion != 0)
        return;
    const std::int32_t buildVersion = m_masterServerClient->getBuildVersion();
    if (buildVersion == 0) {
        if (!m_serverInfoRequested) {
            m_serverInfoRequested = true;
            m_masterServerClient->queryServerInfo();
        }
        return;
    }
    m_buildVersion = buildVersion;
    if (!m_listRequested)
        dropMasterServerClient(); // the next round makes a new one
}

// Needs m_peer, which update() checks before the call. Public sessions grow older here but are not
// removed, since only the master server's list decides whether they still exist.
void SessionFinder::pingSessions()
{
    for (SessionInfo& session : m_publicSessions) {
        session.age += PING_ROUND_SECONDS;
        // A row without a port is stored with -1, which must not become an address to ping.
        if (session.port >= 0 && session.port <= HIGHEST_PORT)
            m_peer->ping(NetworkAddress(session.host, session.port));
    }

    SessionList kept;
    SessionList lost;
    for (SessionInfo& session : m_lanSessions) {
        session.age += PING_ROUND_SECONDS;
        // A pong sets the age to 0. Without another one it is 3 after the first round, which keeps
        // the session, and 6 after the second, which drops it.
        if (session.age >= LAN_SESSION_MAX_AGE) {
            lost.push_back(session);
            continue;
        }
        m_peer->ping(NetworkAddress(session.host, session.port));
        kept.push_back(session);
    }
    // The list is replaced before the signals go out, so listeners see it without the lost
    // sessions and may change it while the loop runs over its own copy.
    m_lanSessions = std::move(kept);
    for (const SessionInfo& session : lost)
        sessionLost.emit(session);
}

void SessionFinder::onPong(const NetworkMessage& message)
{
    SessionInfo info;
    info.host = message.getSender().host;
    info.port = message.getSender().port;
    info.ping = 0;

    PayloadReader reader(message);
    // The version is read and checked before the rest, because the layout of what follows can be
    // relied on only between compatible versions.
    std::uint32_t version = 0;
    if (!reader.readUInt32(version)) {
        log(LogLevel::Warning, L"SessionFinder - Bad pong package");
        return;
    }
    info.version = static_cast<std::int32_t>(version);
    if (!isVersionCompatible(m_version, version)) {
        log(LogLevel::Warning, L"SessionFinder - Got pong from wrong version: ", version, L" and im version: ", m_version);
        return;
    }
    PongData pong;
    std::int32_t roundTrip = 0;
    // The round trip time comes after the pong data, so it can be read only once that has been
    // read in full. A pong that fails either read changes no list.
    if (pong.readAfterVersion(reader) != PongData::ReadResult::ok || !reader.readInt32(roundTrip)) {
        log(LogLevel::Warning, L"SessionFinder - Bad pong package");
        return;
    }
    info.name = cleanPeerText(pong.sessionName);
    info.maxNumPlayers = pong.maxPlayers;
    info.numPlayers = pong.numPlayers;
    info.properties = std::move(pong.properties);
    info.ping = roundTrip;
    info.age = 0.0f;

    // A listed public host answers the pings of its record: refresh that record.
    const auto publicSession = findSession(m_publicSessions, info);
    if (publicSession != m_publicSessions.end()) {
        // Only age and ping come from the pong; name, player counts and properties stay as the
        // master server's row gave them. The return keeps a public host that also answers the
        // broadcast out of the LAN list.
        publicSession->age = 0.0f;
        publicSession->ping = roundTrip;
        sessionUpdated.emit(*publicSession);
        return;
    }
    // For a LAN session the pong is the only source, so a known entry is overwritten as a whole,
    // its age going back to 0.
    const auto lanSession = findSession(m_lanSessions, info);
    if (lanSession != m_lanSessions.end()) {
        *lanSession = info;
        sessionUpdated.emit(info);
        return;
    }
    m_lanSessions.push_back(info);
    sessionFound.emit(info);
}

// Builds the new list beside the old one and compares the two. With A and B before and B and C
// now, B is updated, C is found and A is lost. Signals for B and C go out while m_publicSessions
// still holds the old list.
void SessionFinder::rebuildPublicSessions()
{
    if (!m_masterServerClient)
        return;
    SessionList fresh;
    for (const auto& row : m_masterServerClient->getGames()) {
        SessionInfo info;
        info.isPublic = true;
        info.properties = row;
        info.age = 0.0f;
        info.version = getSessionProperty(row, "version", 0);
        info.host = getText(row, "address", "unkown");
        info.port = getSessionProperty(row, "port", -1);
        const auto name = row.find("name");
        info.name = name == row.end() ? L"errorname" : cleanPeerText(utf8ToWide(name->second));
        info.maxNumPlayers = getSessionProperty(row, "maxNumPlayers", -1);
        info.numPlayers = getSessionProperty(row, "numPlayers", -1);
        info.ping = getSessionProperty(row, "ping", 1000000);

        if (!isVersionCompatible(m_version, static_cast<std::uint32_t>(info.version))) {
            log(LogLevel::Warning, L"SessionFinder - SessionFinder - Got server with wrong version: ", info.version,
                L" and im version: ", m_version);
            continue;
        }
        const auto old = findSession(m_publicSessions, info);
        if (old != m_publicSessions.end()) {
            // The measured ping and the age outlive the rebuild: a session measured at 40 keeps
            // 40, whatever the row says, until its next pong.
            info.ping = old->ping;
            info.age = old->age;
            sessionUpdated.emit(info);
        } else {
            sessionFound.emit(info);
            // Pinged at once, so that its measured ping need not wait for the next round of
            // pingSessions.
            if (m_peer && info.port >= 0 && info.port <= HIGHEST_PORT)
                m_peer->ping(NetworkAddress(info.host, info.port));
        }
        fresh.push_back(std::move(info));
    }

    SessionList lost;
    // Rows skipped for their version are not in the new list, so a session that changed to an
    // incompatible version is reported as lost too.
    for (const SessionInfo& old : m_publicSessions) {
        if (findSession(fresh, old) == fresh.end())
            lost.push_back(old);
    }
    m_publicSessions = std::move(fresh);
    for (const SessionInfo& session : lost)
        sessionLost.emit(session);
    publicSessionsUpdated.emit(m_publicSessions);
}

// Emits no signal and leaves the searches running. A session that is still there is reported as
// found again with its next pong or the next list.
void SessionFinder::clearSessions()
{
    m_publicSessions.clear();
    m_lanSessions.clear();
}


} // namespace tamsic::session
