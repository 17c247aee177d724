/*
 * Checks the rules a Player applies when its values are set, and the signals it raises for them. A
 * SignalLog connects to the player's signals and turns each into a short text, so one string
 * comparison covers which signals came, with what values and in what order. Tests attach the log,
 * change the player, then call take, which also empties the log for the next step. An empty string
 * therefore means that nothing was raised.
 */
#include "game/shared/Player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qv::Player;

namespace {

// Records every signal of one player as a short text, in the order they were raised.
class SignalLog {
public:
    // Each handler captures this, so the log must stay at its address while the player can raise
    // signals. For health, shield and resources the number logged is the change and not the new
    // value: health going from 40 to 100 gives "health60".
    explicit SignalLog(Player& player)
    {
        m_connections.push_back(player.healthChanged.connect(
            [this](Player&, std::int32_t d) { add("health" + std::to_string(d)); }));
        m_connections.push_back(player.shieldChanged.connect(
            [this](Player&, std::int32_t d) { add("shield" + std::to_string(d)); }));
        m_connections.push_back(player.resourceChanged.connect([this](Player&, qv::ResourceKind k, std::int32_t d) {
            add("resource" + std::to_string(qv::toWire(k)) + ":" + std::to_string(d));
        }));
        m_connections.push_back(
            player.readyChanged.connect([this](Player&, bool r) { add(r ? "ready1" : "ready0"); }));
        m_connections.push_back(player.boardLockChanged.connect([this](Player&, bool l, std::uint8_t a) {
            add("lock" + std::to_string(l) + ":" + std::to_string(a));
        }));
        m_connections.push_back(player.died.connect([this](Player&) { add("died"); }));
        m_connections.push_back(
            player.stateChanged.connect([this](Player&, std::int32_t f) { add("state" + std::to_string(f)); }));
        m_connections.push_back(player.cityChanged.connect([this](Player&) { add("city"); }));
    }

    std::string take()
    {
        // Copied before the clear, so the next call reports just what was raised since this one.
        std::string text = m_text;
        m_text.clear();
        return text;
    }

private:
    // A space goes between entries but not before the first, which keeps the expected strings free
    // of stray blanks.
    void add(const std::string& entry) { m_text += (m_text.empty() ? "" : " ") + entry; }

    std::string m_text;
    tamsic::util::ConnectionList m_connections;
};

} // namespace

TEST(PlayerTest, StartsWithTheInitialValues)
{
    Player player(L"Anna", 3, 2, Player::Seat::Host, Player::Kind::Human);
    EXPECT_EQ(player.getName(), L"Anna");
    EXPECT_EQ(player.getId(), 3);
    EXPECT_EQ(player.getGlobeSlot(), 2);
    EXPECT_TRUE(player.isHost());
    EXPECT_FALSE(player.isBot());
    EXPECT_EQ(player.getCity(), -1);
    EXPECT_EQ(player.getHealth(), 100);
    EXPECT_EQ(player.getShield(), 0);
    EXPECT_EQ(player.getMaxShield(), 100);
    EXPECT_TRUE(player.isBoardLocked());
    EXPECT_EQ(player.getBoardLockAxis(), 1);
    EXPECT_EQ(player.getStateFlags(), 0);
    for (const qv::ResourceKind kind : qv::RESOURCE_KINDS)
        EXPECT_EQ(player.getResource(kind), 0);
}

TEST(PlayerTest, HealthChangesRaiseOncePerRealChangeInTheFixedOrder)
{
    struct Case {
        const char* what;
        std::int32_t startHealth;
        std::int32_t startFlags;
        std::int32_t immortal;
        std::int32_t value;
        std::int32_t expectedHealth;
        std::int32_t expectedFlags;
        const char* expectedSignals;
    };
    // Deltas are taken after clamping: 150 from 40 gives 60, and -20 from 30 gives -30, not -50. A
    // killing blow raises health, then died, then clears the two lowest flag bits, so 0x107
    // becomes 0x104, logged as 260. Where those bits are already clear, no state signal follows.
    // An immortal player stops at 1, so 20 gives -19, with no death and the flags untouched.
    const std::vector<Case> cases = {
        {"over the maximum at full health", 100, 0, 0, 150, 100, 0, ""},
        {"over the maximum from 40", 40, 0, 0, 150, 100, 0, "health60"},
        {"killing blow, no ability flags", 30, 0x104, 0, 0, 0, 0x104, "health-30 died"},
        {"killing blow clears abilities and targetable", 30, 0x107, 0, -20, 0, 0x104, "health-30 died state260"},
        {"already dead stays quiet", 0, 0x107, 0, 0, 0, 0x107, ""},
        {"immortal stops at one", 20, 0x7, 1, -5, 1, 0x7, "health-19"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player player(L"P", 1, 0, Player::Seat::Guest, Player::Kind::Human);
        // Health goes first: setting it to 0 runs the death step, which would strip the start
        // flags of the row that begins dead with 0x107.
        player.setHealth(c.startHealth);
        player.setStateFlags(c.startFlags);
        player.setImmortal(c.immortal);
        // Attached after the setup, so the log holds just what the one call below raises.
        SignalLog log(player);
        player.setHealth(c.value);
        EXPECT_EQ(player.getHealth(), c.expectedHealth);
        EXPECT_EQ(player.getStateFlags(), c.expectedFlags);
        EXPECT_EQ(log.take(), c.expectedSignals);
    }
}

TEST(PlayerTest, ShieldAndResourcesAreClamped)
{
    Player player(L"P", 1, 0, Player::Seat::Guest, Player::Kind::Human);
    SignalLog log(player);

    // 250 is cut to 100 and -4 to 0. The third call finds the shield at 0 already and raises
    // nothing.
    player.setShield(250);
    player.setShield(-4);
    player.setShield(0);
    EXPECT_EQ(log.take(), "shield100 shield-100");

    player.setShield(100);
    player.setMaxShield(50);
    EXPECT_EQ(player.getShield(), 100); // not re-clamped until the next set
    // The same number as before now meets the ceiling of 50, so the shield drops and the signal
    // carries -50. Lowering the ceiling raised nothing itself.
    player.setShield(100);
    EXPECT_EQ(player.getShield(), 50);
    EXPECT_EQ(log.take(), "shield100 shield-50");

    player.setResource(qv::ResourceKind::Attack, 7000);
    player.setResource(qv::ResourceKind::Boost, -3);
    player.setResource(qv::ResourceKind::Defense, 20);
    player.setResource(qv::ResourceKind::Defense, 20);
    EXPECT_EQ(player.getResource(qv::ResourceKind::Attack), 6000);
    EXPECT_EQ(player.getResource(qv::ResourceKind::Boost), 0);
    EXPECT_EQ(player.getResource(qv::ResourceKind::Defense), 20);
    EXPECT_EQ(player.getResource(qv::ResourceKind::Disrupt), 0);
    // Two entries for four calls: -3 becomes 0, which the boost already was, and the second 20
    // changes nothing. The number before the colon is the kind's wire number.
    EXPECT_EQ(log.take(), "resource0:6000 resource1:20");
    // A number that names no kind never reaches the record.
    EXPECT_FALSE(qv::toResourceKind(5));
    EXPECT_FALSE(qv::toResourceKind(-1));
}

TEST(PlayerTest, FlagReadyCityAndLockSignals)
{
    Player player(L"P", 1, 0, Player::Seat::Guest, Player::Kind::Bot);
    SignalLog log(player);

    // Each flag has its own bit, 16 for the first setter and 8 for the second, and the signal
    // carries the whole set: 16, then 16 + 8 = 24, then 8. The repeated call is silent.
    player.setInDPC(true);
    player.setInDPC(true);
    player.setInSuddenDeath(true);
    player.setInDPC(false);
    EXPECT_TRUE(player.isInSuddenDeath());
    EXPECT_FALSE(player.isInDPC());
    EXPECT_EQ(log.take(), "state16 state24 state8");

    // A new player is not ready, so this first call changes nothing and leaves no entry.
    player.setReady(false);
    player.setReady(true);
    player.setCity(4);
    player.setCity(4);
    EXPECT_EQ(log.take(), "ready1 city");

    // The player already starts locked on axis 1.
    player.setBoardLock(true, 1); // unchanged values still raise
    player.setBoardLock(false, 0);
    EXPECT_EQ(log.take(), "lock1:1 lock0:0");

    // The lock returns to its starting value before the flags, which still held 8, go to 0. On the
    // second reset the flags are 0 already, so just the lock signal comes again.
    player.resetState();
    EXPECT_EQ(log.take(), "lock1:1 state0");
    player.resetState();
    EXPECT_EQ(log.take(), "lock1:1");
}
