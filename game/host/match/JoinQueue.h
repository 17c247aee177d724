#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tamsic::util {
class ConfigFile;
}

namespace tamsic::session {
class SessionPlayer;
}

namespace qv {

class GameServer;
class ServerPlayer;
struct BoardSettings;

// The players the session let in whose client has not yet reported that it is fully connected. From
// his admission on each holds a globe slot and a place of the match, so neither a later join nor a
// bot takes them; the queue owns him until he enters the match or leaves. Entries of session players
// that are gone hold nothing.
class JoinQueue {
public:
    // What a queued player is made with; both must outlive the queue's players.
    struct PlayerMaking {
        const tamsic::util::ConfigFile& rules;
        const BoardSettings& board;
    };

    // The first slot of the globe for that player limit held neither by one of the players nor by a
    // queued one, or -1. The slots are tried in an order that spreads the players over the globe.
    std::int32_t findFreeGlobeSlot(std::int32_t maxPlayers, const std::vector<ServerPlayer*>& players) const;

    // Queues the session player with a free globe slot and tells his client the join is accepted. One
    // already queued or in the match is refused with one line; one who finds the match full is
    // removed from the session.
    void admit(GameServer& server, const std::shared_ptr<tamsic::session::SessionPlayer>& player,
        const PlayerMaking& making);
    // The player queued for that session player, or none.
    std::shared_ptr<ServerPlayer> find(const std::shared_ptr<tamsic::session::SessionPlayer>& player) const;
    // Takes the player out of the queue; false when he is not the one queued for his connection.
    bool take(const std::shared_ptr<ServerPlayer>& player);
    void forget(const std::shared_ptr<tamsic::session::SessionPlayer>& player);
    std::size_t size() const { return m_players.size(); }

private:
    using SessionPlayerRef = std::weak_ptr<tamsic::session::SessionPlayer>;

    std::map<SessionPlayerRef, std::shared_ptr<ServerPlayer>, std::owner_less<SessionPlayerRef>> m_players;
};

} // namespace qv
