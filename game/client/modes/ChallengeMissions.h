#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

class DPCHud;
class ModePlayers;

// The missions of the dead-puzzler challenge on the client: each one the host starts goes on the
// challenge HUD, a completed one scores on its player's city (with a fanfare for the local player in
// the challenge), a lost one sounds its loss, and the mission's countdown and combos show while the
// local player plays it. Every message is read with checks and dropped whole when broken.
class ChallengeMissions {
public:
    struct Hooks {
        std::function<void(const std::string&)> playSound;
        std::function<bool()> roundRunning;
    };

    // The players and the HUD must outlive the part.
    ChallengeMissions(const ModePlayers& players, std::shared_ptr<DPCHud> hud, Hooks hooks);

    void onMissionStarted(const tamsic::network::NetworkMessage& message) const;
    void onMissionCompleted(const tamsic::network::NetworkMessage& message);
    void onMissionEnded();
    void onPlayerCombo(const tamsic::network::NetworkMessage& message) const;
    void onCountdownUpdate(const tamsic::network::NetworkMessage& message) const;

private:
    const ModePlayers* m_players;
    std::shared_ptr<DPCHud> m_hud;
    Hooks m_hooks;
    // The local player completed the running mission.
    bool m_completed = false;
};

} // namespace qv
