#pragma once

#include "platform/net/DatabaseRequest.h"
#include "platform/net/DatabaseTable.h"
#include "platform/net/Transport.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tools {

// One simulated client of the master-server load program. Honest hosts keep a row up to date; honest
// browsers ask for the tables one query at a time and check every honest row in the replies. The
// hostile kinds flood queries without reading the replies, send malformed requests, write what the
// server must refuse, or vanish without a goodbye and come back. A table flooder reads every reply at
// once and asks for the whole "Games" table again and again without pause.
class LoadClient {
public:
    enum class Role : std::uint8_t { Host, Browser, QueryFlooder, Malformed, RefusedWriter, Dropper, TableFlooder };
    static constexpr std::size_t ROLES = 7;
    static const char* roleName(Role role);

    // A client not stepped for longer than this was held up by the load program (or the machine), not
    // only by the server: a late answer it reads then is counted apart as well.
    static constexpr std::uint32_t STALL_MS = 100;
    // The upper ends of the buckets honest waits are counted in; one bucket more holds the longer ones.
    static constexpr std::array<std::uint32_t, 5> WAIT_BUCKET_MS = {100, 250, 500, 1000, 2000};

    // What all clients saw, added up.
    struct Figures {
        std::uint64_t honestQueries = 0;
        std::uint64_t honestAnswers = 0;
        std::uint64_t honestAnswersWithinSecond = 0;
        std::uint64_t lateAnswersAfterStall = 0; // later than a second, read after a stall of this program
        std::uint64_t tableFloodQueries = 0;
        std::uint64_t tableFloodReplies = 0;
        std::uint32_t longestWaitMs = 0;
        std::uint64_t answeredWaitMs = 0; // the answered honest queries' waits added up
        std::array<std::uint64_t, WAIT_BUCKET_MS.size() + 1> waitBuckets{};
        std::uint64_t honestRowsChecked = 0;
        std::uint64_t incompleteHonestRows = 0;
        std::uint64_t honestConnectionsLost = 0;
        // The same by how each went: closed by the server, timed out, an attempt that failed, or
        // refused for want of room.
        std::uint64_t honestClosedByServer = 0;
        std::uint64_t honestTimedOut = 0;
        std::uint64_t honestAttemptsFailed = 0;
        std::uint64_t honestRefused = 0;
        // The longest round trip an honest connection had, and the longest one had when it timed out:
        // ENet waits on for a lost datagram's resend by a multiple of it.
        std::uint32_t longestHonestRoundTripMs = 0;
        std::uint32_t longestRoundTripAtTimeOutMs = 0;
        std::uint64_t floodedQueries = 0;
        std::uint64_t malformedRequests = 0;
        std::uint64_t refusedWrites = 0;
        std::uint64_t abruptDisconnects = 0;

        // Adds up what other clients saw (the longest wait is the longer of the two).
        void add(const Figures& other);
    };

    LoadClient(Role role, int id, std::uint16_t serverPort);

    Role getRole() const { return m_role; }
    bool isConnected() const { return m_connected; }
    // A browser whose last query has not been answered yet.
    bool isWaiting() const { return m_waitingSince.has_value(); }
    // Hostile clients stop sending; honest ones keep going until told to stop.
    void setQuiet(bool quiet) { m_quiet = quiet; }
    void step(std::uint32_t now, Figures& figures);
    // A browser's last "Games" table, for the final count.
    const platform::net::DatabaseTable& getLastGames() const { return m_lastGames; }
    // Asks for "Games" at once (browsers only); false while a query is still unanswered.
    bool queryNow(std::uint32_t now, Figures& figures);

    // The row an honest host writes, column by column.
    static std::vector<std::pair<std::string, std::string>> hostRow(int id);
    // The honest rows of a table that hold exactly what their hosts wrote; incomplete ones are counted.
    static std::size_t countCompleteHostRows(const platform::net::DatabaseTable& games, Figures& figures);

private:
    void connect();
    void handleArrivals(std::uint32_t now, Figures& figures);
    // An honest connection's end, counted by the transport event that told of it.
    void countLoss(std::uint8_t type, Figures& figures) const;
    void act(std::uint32_t now, Figures& figures);
    void send(const std::vector<std::uint8_t>& data);
    void sendRow(const std::vector<platform::net::DatabaseRequest::CellUpdate>& cells, const std::string& table = "Games");
    std::uint32_t jitter(std::uint32_t low, std::uint32_t high);

    Role m_role;
    int m_id;
    std::uint16_t m_port;
    std::mt19937 m_random;
    std::unique_ptr<platform::net::Transport> m_transport;
    platform::net::Endpoint m_server;
    bool m_connected = false;
    bool m_quiet = false;
    std::uint32_t m_nextAction = 0;
    std::uint32_t m_nextService = 0;
    std::uint32_t m_dropAt = 0;
    std::optional<std::uint32_t> m_waitingSince;
    std::optional<std::uint32_t> m_lastStep;
    bool m_stalled = false; // this step came more than STALL_MS after the last one
    std::uint32_t m_roundTripMs = 0; // the connection's, at the last step it was connected
    std::uint32_t m_queries = 0;
    platform::net::DatabaseTable m_lastGames;
};

} // namespace tools
