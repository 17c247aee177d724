/*
 * Hands ability messages to the client's ability system as the host would send them and checks
 * what follows: visuals in its lists, models and thunders taken from the pools, sounds, the
 * music's parameter and the log. Small builders put a message together: a head with type, instance
 * and kind, then fields that differ by type. deliver gives it to the handler registered for its
 * id, and from there it also reaches the missiles and the radar. Sound starts add up over a test,
 * so rows compare them with a count taken before or with a running total.
 */
#include "game/client/abilityvisuals/ResourceAbilitySystemClient.h"

#include "engine/particles/Effect.h"
#include "game/client/abilityvisuals/AbilityModelPart.h"
#include "game/client/abilityvisuals/AbilityVisualPools.h"
#include "game/client/abilityvisuals/BlackHoleAbilityVisualizer.h"
#include "game/client/abilityvisuals/MissileReflectorAbilityVisualizer.h"
#include "game/client/abilityvisuals/MissileVisualizerManager.h"
#include "game/client/abilityvisuals/PowerUpAbilityVisualizer.h"
#include "game/client/abilityvisuals/PuzzleLockAbilityVisualizer.h"
#include "game/client/abilityvisuals/RadarJamAbilityVisualizer.h"
#include "game/client/abilityvisuals/ResourceAbilityMenu.h"
#include "game/client/abilityvisuals/TargetingSystem.h"
#include "game/client/core/GameClient.h"
#include "game/puzzle/PuzzleModel.h"
#include "platform/audio/MusicPlayer.h"
#include "tests/game/client/abilityvisuals/AbilityTestContext.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace qv {
namespace {

using abilitytest::abilityMessage;
using tamsic::network::NetworkMessage;

// The resource kinds' numbers as a message carries them. A message's kind has to be the one that
// belongs to its type: a radar jam marked ATTACK is dropped, as a test below shows.
constexpr std::int32_t ATTACK = 0;
constexpr std::int32_t DEFENSE = 1;
constexpr std::int32_t BOOST = 2;
constexpr std::int32_t DISRUPT = 3;
const std::string THUNDER = "/global/sfx/gui/DisruptThunder";
const std::string USED = "global/sfx/strategy/ResourceAbilityUsed";

// The head of a start message. Mind the order: abilityMessage takes the instance before the kind,
// this helper the kind before the instance.
NetworkMessage started(abilitytest::TypeNumber type, std::int32_t kind, std::int32_t instance)
{
    return abilityMessage(msg::Game_PlayerResourceAbilityStarted, type, instance, kind);
}

// Adds the sender's id and then the target's behind the head. The reflector, the star generator
// and the end messages below go without this pair, so it is a step of its own. The message is
// taken by value, so a builder's result can be passed straight in.
NetworkMessage players(NetworkMessage message, std::uint8_t sender, std::uint8_t target)
{
    message.writeInt8(sender);
    message.writeInt8(target);
    return message;
}

// Local player 1 on slot 0, players 2 and 3 on slots 2 and 4, each with a city; the shipped visuals'
// data loaded; messages arrive through the handlers the system registered.
class ResourceAbilitySystemClientTest : public abilitytest::AbilityFixture {
protected:
    void SetUp() override
    {
        AbilityFixture::SetUp();
        // The data files are copied first, so that they are in place when the pools and the system
        // are built.
        abilitytest::copyAbilityVisualData();
        testsupport::copyGameDataFile("data/gui/TargetingSystem.gfx");
        testsupport::copyGameDataFile("data/gui/ResourceAbilityMenuPC.gfx");
        // The local player sits on slot 0, so a rival's place relative to him equals the rival's
        // slot. Players 2 and 3 have ids that differ from their neighbours' slots: id 3 sits on
        // slot 4.
        for (const auto& [id, slot] : {std::pair<std::uint8_t, std::int32_t>{1, 0}, {2, 2}, {3, 4}}) {
            addPlayer(id, slot);
            m_cityNodes[id] = std::make_shared<tamsic::scene::Entity>();
        }
        m_localId = 1;
        m_pools = std::make_unique<AbilityVisualPools>(*this);
        GameClient::Settings settings;
        settings.host = "127.0.0.1";
        settings.port = 9;
        // The system needs a client to refer to; the messages of these tests do not come through
        // it but straight from deliver.
        m_client = std::make_unique<GameClient>(settings);
        m_system = std::make_unique<ResourceAbilitySystemClient>(*this, *m_pools, *m_client, m_model, nullptr, nullptr,
                                                               qv::GameModeType::Deathmatch);
    }

    void TearDown() override
    {
        // The system was given references to the pools and the client, so it goes first, and all
        // three go before the base fixture takes down what they were built on.
        m_system.reset();
        m_client.reset();
        m_pools.reset();
        AbilityFixture::TearDown();
    }

    // Looks the handler up by the message's id. at throws when nothing is registered there, so a
    // lost registration fails the test and does not pass for a message without effect.
    void deliver(const NetworkMessage& message) { m_handlers.at(message.getId())(message); }

    // What the radar had been told to take off when a missile's hit reached a city.
    void onCityMissileHit(std::uint8_t id, std::int32_t damage) override
    {
        // The base fixture records the hit in m_cityHits; beside it goes the number of removals
        // the radar's movie has received so far. A 0 means the city was hit before the radar
        // dropped the missile.
        AbilityFixture::onCityMissileHit(id, damage);
        m_radarRemovalsAtHits.push_back(radarRemovals());
    }
    std::ptrdiff_t radarRemovals() const
    {
        // Counted from the calls the radar's movie received, so it tells what has reached the
        // movie and not what the radar lists.
        const auto names = calls(*m_system->getTargetingSystem()->getMovie());
        return std::count(names.begin(), names.end(), "RemoveMissile");
    }

    // The head of an update; the tests add the players and then the fields of the type, if it has
    // any.
    NetworkMessage update(abilitytest::TypeNumber type, std::int32_t kind, std::int32_t instance)
    {
        return abilityMessage(msg::Game_PlayerResourceAbilityUpdate, type, instance, kind);
    }
    // Behind this head an end carries the target's id, and a lock's end also whether it was
    // solved.
    NetworkMessage ended(abilitytest::TypeNumber type, std::int32_t kind, std::int32_t instance)
    {
        return abilityMessage(msg::Game_PlayerResourceAbilityEnded, type, instance, kind);
    }

    // A whole start message: the jam's duration of 30 seconds follows the players.
    NetworkMessage radarJam(std::int32_t instance, std::uint8_t sender, std::uint8_t target)
    {
        NetworkMessage message = players(started(ResourceAbilityType::RadarJam, DISRUPT, instance), sender, target);
        message.writeFloat(30.0f);
        return message;
    }

    // The model's link to the client yields null, so nothing done to the puzzle here is sent
    // anywhere.
    PuzzleModel m_model{[]() -> GameClientLink* { return nullptr; }};
    // Pools, client and system stand in the order they are built, the system last because it
    // refers to the other two and to the model above.
    std::unique_ptr<AbilityVisualPools> m_pools;
    std::unique_ptr<GameClient> m_client;
    std::unique_ptr<ResourceAbilitySystemClient> m_system;
    std::vector<std::ptrdiff_t> m_radarRemovalsAtHits;
};

TEST_F(ResourceAbilitySystemClientTest, EachStartedTypeReadsItsOwnLayout)
{
    // A row gives the change expected in each list, in the thunders and in the common use sound;
    // sound is null where no further event is checked. The use sound starts where the local player
    // is the user. A radar jam on him thunders but adds no visual, where one on another player
    // does both.
    const struct Case {
        const char* what;
        std::function<NetworkMessage()> message;
        std::size_t powerUps, reflectors, radarJams, locks, blackHoles, thunders;
        const char* sound;
        std::int32_t used;
    } cases[] = {
        {"power-up", [] { NetworkMessage m = players(started(ResourceAbilityType::PowerUp, BOOST, 1), 2, 2); m.writeFloat(30.0f); return m; },
         1, 0, 0, 0, 0, 0, nullptr, 0},
        {"reflector", [] { NetworkMessage m = started(ResourceAbilityType::MissileReflector, DEFENSE, 2); m.writeInt8(1); m.writeBool(true); return m; },
         0, 1, 0, 0, 0, 0, "global/sfx/rsa/ReflectorUsed", 1},
        {"radar jam on another", [this] { return radarJam(3, 1, 2); }, 0, 0, 1, 0, 0, 1, nullptr, 1},
        {"radar jam on the local player", [this] { return radarJam(4, 2, 1); }, 0, 0, 0, 0, 0, 1, nullptr, 0},
        {"puzzle lock", [] { NetworkMessage m = players(started(ResourceAbilityType::PuzzleLock, DISRUPT, 5), 2, 3); m.writeInt8(1); m.writeInt32(5); return m; },
         0, 0, 0, 1, 0, 1, nullptr, 0},
        {"black hole", [] { NetworkMessage m = players(started(ResourceAbilityType::BlackHole, DISRUPT, 6), 2, 3); m.writeFloat(10.0f); return m; },
         0, 0, 0, 0, 1, 1, nullptr, 0},
        {"zapper", [] { NetworkMessage m = players(started(ResourceAbilityType::MissileZapper, DEFENSE, 7), 3, 3); m.writeFloat(0.0f); return m; },
         0, 0, 0, 0, 0, 0, "/global/sfx/rsa/MissileZapper", 0},
        // The user follows the duration: read in order he is the local player.
        {"star generator", [] { NetworkMessage m = started(ResourceAbilityType::StarGenerator, BOOST, 8); m.writeFloat(25.0f); m.writeInt8(1); m.writeInt32(2); m.writeInt32(3); return m; },
         0, 0, 0, 0, 0, 0, "/global/sfx/rsa/StarGeneratorActivated", 1},
        {"missile", [] { return players(started(ResourceAbilityType::Missile, ATTACK, 9), 1, 2); }, 0, 0, 0, 0, 0, 0, nullptr, 1},
    };
    // Eight counts in the order of the expected list below. Running thunders and thunder starts
    // are counted apart, and both must change by the row's number: a thunder has to show as well
    // as sound.
    const auto counts = [this] {
        return std::vector<std::size_t>{m_system->getPowerUpVisuals().size(),    m_system->getReflectorVisuals().size(),
                                        m_system->getRadarJamVisuals().size(),   m_system->getPuzzleLockVisuals().size(),
                                        m_system->getBlackHoleVisuals().size(),  m_system->getRunningThunderCount(),
                                        static_cast<std::size_t>(starts(THUNDER)), static_cast<std::size_t>(starts(USED))};
    };
    for (const Case& c : cases) {
        // Visuals of earlier rows stay in their lists, so the rows compare differences and not
        // totals.
        const std::vector<std::size_t> before = counts();
        const std::int32_t soundBefore = c.sound != nullptr ? starts(c.sound) : 0;
        deliver(c.message());
        const std::vector<std::size_t> after = counts();
        const std::vector<std::size_t> expected = {c.powerUps, c.reflectors, c.radarJams, c.locks, c.blackHoles,
                                                   c.thunders, c.thunders, static_cast<std::size_t>(c.used)};
        // The subtraction is unsigned: a count that fell would wrap to a huge number and fail too.
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(after[i] - before[i], expected[i]) << c.what << ", count " << i;
        if (c.sound != nullptr) {
            EXPECT_EQ(starts(c.sound) - soundBefore, 1) << c.what;
        }
    }
}

TEST_F(ResourceAbilitySystemClientTest, TheLocalPlayersFirstAbilityTellsTheMusicOnce)
{
    platform::audio::MusicPlayer& music = *m_music->getMusicPlayer();
    deliver(players(started(ResourceAbilityType::Missile, ATTACK, 1), 2, 1));
    // Player 2 attacked and the local player was the target. Being hit is not a use, so the
    // parameter stays 0.
    EXPECT_EQ(music.getParameterValue(2), 0.0f);
    deliver(players(started(ResourceAbilityType::Missile, ATTACK, 2), 1, 2));
    EXPECT_EQ(music.getParameterValue(2), 1.0f);
    // Set back by hand to catch a second telling: if the next use told the music again, the
    // parameter would return to 1.
    m_music->setParameterValue(2, 0.0f);
    deliver(players(started(ResourceAbilityType::Missile, ATTACK, 3), 1, 3));
    EXPECT_EQ(music.getParameterValue(2), 0.0f);
    // The use sound follows both of the local player's missiles, though the music was told once.
    EXPECT_EQ(starts(USED), 2);
    m_system->stop();
    // Stopping forgets the first use, so this one counts as the first again; the handlers still
    // take messages after the stop.
    deliver(players(started(ResourceAbilityType::Missile, ATTACK, 4), 1, 3));
    EXPECT_EQ(music.getParameterValue(2), 1.0f);
}

TEST_F(ResourceAbilitySystemClientTest, BadHeadsAndCutFieldsAreDroppedWithALine)
{
    testsupport::LogCapture log;
    // This message ends after its type, with neither instance nor kind.
    NetworkMessage cut(msg::Game_PlayerResourceAbilityStarted);
    cut.writeInt8(toWire(ResourceAbilityType::RadarJam));
    // In order: the cut head, type 12, a jam with attack's kind, a black-hole update with boost's,
    // an end of type 13 and a jam of kind 7. Those with players name the local player as sender,
    // so the use sound would give away a message that got through.
    const NetworkMessage bad[] = {cut, players(started(12, DISRUPT, 1), 1, 2), players(started(ResourceAbilityType::RadarJam, ATTACK, 2), 1, 2),
                                  players(update(ResourceAbilityType::BlackHole, BOOST, 3), 1, 2), ended(13, DISRUPT, 4),
                                  players(started(ResourceAbilityType::RadarJam, 7, 7), 1, 2)}; // 7 names no resource kind
    for (const NetworkMessage& message : bad) {
        deliver(message);
        // The message's index plus one: each bad message adds exactly one line, so after the third
        // the count is 3.
        EXPECT_EQ(log.count(tamsic::util::LogLevel::Error, L"ResourceAbilitySystemClient: "), static_cast<std::size_t>(&message - bad + 1));
    }
    EXPECT_EQ(m_system->getRunningThunderCount(), 0u);
    EXPECT_EQ(starts(USED), 0);
    EXPECT_TRUE(log.contains(tamsic::util::LogLevel::Error, L"(type 9) dropped: its resource kind is no kind's number"));
    EXPECT_TRUE(log.contains(tamsic::util::LogLevel::Error, L"(type 9) dropped: its resource kind does not match its type"));

    // A start that does not read whole, or names no lock axis, is dropped before anything shows it:
    // no visual, no thunder, no use.
    NetworkMessage hole = players(started(ResourceAbilityType::BlackHole, DISRUPT, 5), 1, 2);
    // Its duration is missing behind the players, so the head is good but the rest cannot be read.
    deliver(hole);
    EXPECT_TRUE(m_system->getBlackHoleVisuals().empty());
    NetworkMessage lock = players(started(ResourceAbilityType::PuzzleLock, DISRUPT, 6), 1, 2);
    // Other locks in these tests name axis 1 or 2; 3 is neither. The message is otherwise whole,
    // so it is the axis that gets it dropped.
    lock.writeInt8(3);
    lock.writeInt32(4);
    deliver(lock);
    EXPECT_TRUE(m_system->getPuzzleLockVisuals().empty());
    EXPECT_EQ(m_system->getRunningThunderCount(), 0u);
    EXPECT_EQ(starts(USED), 0);
    // Six from the heads above, one from the black hole and one from the lock.
    EXPECT_EQ(log.count(tamsic::util::LogLevel::Error, L"ResourceAbilitySystemClient: "), 8u);
    EXPECT_TRUE(log.contains(tamsic::util::LogLevel::Error, L"(type 11) dropped: cut short"));
    EXPECT_TRUE(log.contains(tamsic::util::LogLevel::Error, L"(type 10) dropped: its lock axis is neither rows nor columns"));
}

TEST_F(ResourceAbilitySystemClientTest, UpdatesRestartRenewAndThunderOnlyWhereTheTableSays)
{
    // Three visuals to be updated. The power-up brings no thunder, the black hole and the lock one
    // each, so the table below starts from 2.
    NetworkMessage power = players(started(ResourceAbilityType::PowerUp, BOOST, 1), 2, 2);
    power.writeFloat(30.0f);
    deliver(power);
    NetworkMessage hole = players(started(ResourceAbilityType::BlackHole, DISRUPT, 2), 2, 3);
    hole.writeFloat(10.0f);
    deliver(hole);
    NetworkMessage lock = players(started(ResourceAbilityType::PuzzleLock, DISRUPT, 3), 2, 3);
    lock.writeInt8(2);
    lock.writeInt32(4);
    deliver(lock);
    // One second lets the power-up's opening clip run out, so finding it in create again at the
    // end means it was restarted.
    m_system->update(1.0f);
    ASSERT_EQ(m_system->getRunningThunderCount(), 2u);

    // A lock's update carries whether it is a renewal, how much is required, how much is done and
    // the axis. The first of these decides on the thunder: progress alone brings none.
    const auto lockUpdate = [this](std::int32_t instance, bool renewed, std::int32_t required, std::int32_t done) {
        NetworkMessage message = players(update(ResourceAbilityType::PuzzleLock, DISRUPT, instance), 2, 3);
        message.writeBool(renewed);
        message.writeInt32(required);
        message.writeInt32(done);
        message.writeInt8(2);
        return message;
    };
    // thunders is the running total: refresh and progress leave it at 2 and the renewal makes it
    // 3. Lock 99 and black hole 98 have no visual and add nothing, while the jam's restart
    // thunders although no visual has instance 97.
    const struct {
        const char* what;
        NetworkMessage message;
        std::int32_t thunders;
    } cases[] = {
        {"power-up refresh", players(update(ResourceAbilityType::PowerUp, BOOST, 1), 2, 2), 2},
        {"lock progress", lockUpdate(3, false, 4, 2), 2},
        {"lock renewal", lockUpdate(3, true, 6, 2), 3},
        {"lock of no visual", lockUpdate(99, true, 6, 2), 3},
        {"black-hole restart", players(update(ResourceAbilityType::BlackHole, DISRUPT, 2), 2, 3), 4},
        {"black hole of no visual", players(update(ResourceAbilityType::BlackHole, DISRUPT, 98), 2, 3), 4},
        {"radar-jam restart", players(update(ResourceAbilityType::RadarJam, DISRUPT, 97), 2, 3), 5},
    };
    for (const auto& c : cases) {
        deliver(c.message);
        EXPECT_EQ(starts(THUNDER), c.thunders) << c.what;
    }
    // No update of the system has run since the messages, so both visuals still stand at the
    // opening clip they were put back to.
    EXPECT_EQ(m_system->getPowerUpVisuals()[0]->getPart()->getClip(), "create");
    EXPECT_EQ(m_system->getBlackHoleVisuals()[0]->getPart()->getClip(), "create");
    EXPECT_EQ(m_system->getPuzzleLockVisuals()[0]->getPart()->getClip(), "idle2");

    // A lock update for an instance with no visual is not even read: cut, it says nothing.
    testsupport::LogCapture log;
    deliver(update(ResourceAbilityType::PuzzleLock, DISRUPT, 99));
    EXPECT_TRUE(log.empty());
}

// An update sent by the local player confirms his use with the visual's own sound, one by another
// player does not; a lock on the local player sounds at its end whether he solved it.
TEST_F(ResourceAbilitySystemClientTest, UseSoundsFollowTheSenderAndALocksEndSoundFollowsTheHost)
{
    NetworkMessage power = players(started(ResourceAbilityType::PowerUp, BOOST, 1), 2, 2);
    power.writeFloat(30.0f);
    deliver(power);
    NetworkMessage hole = players(started(ResourceAbilityType::BlackHole, DISRUPT, 2), 2, 3);
    hole.writeFloat(10.0f);
    deliver(hole);
    // Two locks on the local player, so that one can end solved and the other not.
    for (const std::int32_t instance : {3, 4}) {
        NetworkMessage lock = players(started(ResourceAbilityType::PuzzleLock, DISRUPT, instance), 2, 1);
        lock.writeInt8(1);
        lock.writeInt32(4);
        deliver(lock);
    }

    // Renews lock 3 with nothing done yet. The sender is what the rows vary, since the sound
    // depends on him.
    const auto lockRenewal = [this](std::uint8_t sender, std::int32_t required) {
        NetworkMessage message = players(update(ResourceAbilityType::PuzzleLock, DISRUPT, 3), sender, 1);
        message.writeBool(true);
        message.writeInt32(required);
        message.writeInt32(0);
        message.writeInt8(2);
        return message;
    };
    // starts is the change within a row. The sender decides and not the one who started the
    // visual: power-up 1 was started by player 2, and the update sent by player 1 still sounds.
    const struct {
        const char* what;
        NetworkMessage message;
        const char* sound;
        std::int32_t starts;
    } updates[] = {
        {"power-up by another", players(update(ResourceAbilityType::PowerUp, BOOST, 1), 2, 2), "global/sfx/rsa/PowerUpUsed", 0},
        {"power-up by the local player", players(update(ResourceAbilityType::PowerUp, BOOST, 1), 1, 2), "global/sfx/rsa/PowerUpUsed", 1},
        {"black hole by another", players(update(ResourceAbilityType::BlackHole, DISRUPT, 2), 2, 3), "global/sfx/rsa/BlackHoleUsed", 0},
        {"black hole by the local player", players(update(ResourceAbilityType::BlackHole, DISRUPT, 2), 1, 3), "global/sfx/rsa/BlackHoleUsed", 1},
        {"lock by another", lockRenewal(2, 6), "global/sfx/rsa/PuzzleLockUsed", 0},
        {"lock by the local player", lockRenewal(1, 8), "global/sfx/rsa/PuzzleLockUsed", 1},
    };
    for (const auto& c : updates) {
        const std::int32_t before = starts(c.sound);
        deliver(c.message);
        EXPECT_EQ(starts(c.sound) - before, c.starts) << c.what;
    }

    // These two are totals, not changes: the solved lock makes one solved sound, and that 1 still
    // stands when the second lock runs out and adds its time-over sound.
    const struct {
        std::int32_t instance;
        bool solved;
        std::int32_t solvedSounds;
        std::int32_t timeOverSounds;
    } ends[] = {{3, true, 1, 0}, {4, false, 1, 1}};
    for (const auto& c : ends) {
        NetworkMessage end = ended(ResourceAbilityType::PuzzleLock, DISRUPT, c.instance);
        end.writeInt8(1);
        end.writeBool(c.solved);
        deliver(end);
        EXPECT_EQ(starts("/global/sfx/rsa/PuzzleLockSolved"), c.solvedSounds) << c.solved;
        EXPECT_EQ(starts("/global/sfx/rsa/PuzzleLockTimeOver"), c.timeOverSounds) << c.solved;
    }
}

// A start confirms the local player's own use with the visual's sound; a black hole on his city
// sounds while it lasts and a lock on his board shows on it, where one on another city takes a model.
TEST_F(ResourceAbilitySystemClientTest, AStartSoundsForTheLocalUserAndShowsOnTheLocalTargetsSide)
{
    // Power-ups and black holes both carry a duration behind their players, here 10 seconds.
    const auto withDuration = [](NetworkMessage message) {
        message.writeFloat(10.0f);
        return message;
    };
    const auto lock = [](std::int32_t instance, std::uint8_t sender, std::uint8_t target) {
        NetworkMessage message = players(started(ResourceAbilityType::PuzzleLock, DISRUPT, instance), sender, target);
        message.writeInt8(1);
        message.writeInt32(4);
        return message;
    };
    // Models left in the lock's pool: a lock on another city takes one out, a change of -1, and a
    // lock on the local player's board takes none.
    const auto lockModels = [this] { return static_cast<std::int32_t>(m_pools->models(ResourceAbilityType::PuzzleLock).size()); };
    const auto holeSounds = [this] { return starts("/global/sfx/rsa/BlackHoleActive"); };
    // targetSide reads the number that tells on whose side the visual shows: models left for
    // locks, starts of the lasting sound for black holes. It is empty for the power-ups, which
    // have nothing to compare. used is 1 in the rows whose sender is player 1.
    const struct {
        const char* what;
        NetworkMessage message;
        const char* usedSound;
        std::int32_t used;
        std::function<std::int32_t()> targetSide;
        std::int32_t targetSideChange;
    } cases[] = {
        {"power-up by the local player", withDuration(players(started(ResourceAbilityType::PowerUp, BOOST, 1), 1, 1)),
         "global/sfx/rsa/PowerUpUsed", 1, nullptr, 0},
        {"power-up by another", withDuration(players(started(ResourceAbilityType::PowerUp, BOOST, 2), 2, 2)),
         "global/sfx/rsa/PowerUpUsed", 0, nullptr, 0},
        {"black hole by the local player on another",
         withDuration(players(started(ResourceAbilityType::BlackHole, DISRUPT, 3), 1, 2)),
         "global/sfx/rsa/BlackHoleUsed", 1, holeSounds, 0},
        {"black hole by another on the local player",
         withDuration(players(started(ResourceAbilityType::BlackHole, DISRUPT, 4), 2, 1)),
         "global/sfx/rsa/BlackHoleUsed", 0, holeSounds, 1},
        {"lock by the local player on another", lock(5, 1, 2), "global/sfx/rsa/PuzzleLockUsed", 1, lockModels, -1},
        {"lock by another on the local player", lock(6, 2, 1), "global/sfx/rsa/PuzzleLockUsed", 0, lockModels, 0},
    };
    for (const auto& c : cases) {
        const std::int32_t usedBefore = starts(c.usedSound);
        // Calling an empty std::function throws, so it is tested here and again after the
        // delivery.
        const std::int32_t sideBefore = c.targetSide ? c.targetSide() : 0;
        deliver(c.message);
        EXPECT_EQ(starts(c.usedSound) - usedBefore, c.used) << c.what;
        if (c.targetSide) {
            EXPECT_EQ(c.targetSide() - sideBefore, c.targetSideChange) << c.what;
        }
    }
}

TEST_F(ResourceAbilitySystemClientTest, EndedVisualsPlayTheirEndAndLeaveTheirListsWhenDone)
{
    NetworkMessage power = players(started(ResourceAbilityType::PowerUp, BOOST, 1), 2, 2);
    power.writeFloat(30.0f);
    deliver(power);
    // Aimed at player 3, because a jam on the local player would leave no visual to end.
    deliver(radarJam(2, 1, 3));
    NetworkMessage lock = players(started(ResourceAbilityType::PuzzleLock, DISRUPT, 3), 2, 3);
    lock.writeInt8(1);
    lock.writeInt32(4);
    deliver(lock);
    NetworkMessage powerEnd = ended(ResourceAbilityType::PowerUp, BOOST, 1);
    powerEnd.writeInt8(2);
    deliver(powerEnd);
    NetworkMessage jamEnd = ended(ResourceAbilityType::RadarJam, DISRUPT, 2);
    jamEnd.writeInt8(3);
    deliver(jamEnd);
    NetworkMessage lockEnd = ended(ResourceAbilityType::PuzzleLock, DISRUPT, 3);
    lockEnd.writeInt8(3);
    lockEnd.writeBool(true);
    deliver(lockEnd);
    // An end message does not take a visual away at once: after half a second all three are still
    // in their lists, playing out.
    m_system->update(0.5f);
    EXPECT_EQ(m_system->getPowerUpVisuals().size() + m_system->getRadarJamVisuals().size() +
                  m_system->getPuzzleLockVisuals().size(),
              3u);
    // 1.1 seconds in all is past their end clips, and the update that finds them done takes them
    // out.
    m_system->update(0.6f);
    EXPECT_TRUE(m_system->getPowerUpVisuals().empty());
    EXPECT_TRUE(m_system->getRadarJamVisuals().empty());
    EXPECT_TRUE(m_system->getPuzzleLockVisuals().empty());
    // Each pool is back at its full six models. A visual that kept its model would leave one fewer
    // for later abilities.
    EXPECT_EQ(m_pools->models(ResourceAbilityType::PowerUp).size(), 6u);
    EXPECT_EQ(m_pools->models(ResourceAbilityType::RadarJam).size(), 6u);
    EXPECT_EQ(m_pools->models(ResourceAbilityType::PuzzleLock).size(), 6u);
}

TEST_F(ResourceAbilitySystemClientTest, TheEleventhThunderShowsAndSoundsNothingUntilOneEnds)
{
    // Eleven jams, each with an instance of its own, against a pool of ten thunders.
    for (std::int32_t i = 0; i < 11; ++i)
        deliver(radarJam(i, 1, 2));
    EXPECT_EQ(m_system->getRunningThunderCount(), 10u);
    EXPECT_EQ(starts(THUNDER), 10);
    // The eleventh jam found the pool empty and got no thunder, and the ten starts above show that
    // its sound was left out with it.
    EXPECT_EQ(m_pools->disruptThunders().size(), 0u);
    // It begins at -1, so a parameter that was not read would show. The loop keeps the last
    // instance's value: the target on slot 2, seen from slot 0, gives 2.
    float location = -1.0f;
    for (const auto& instance : m_sound->getEventSystem()->getInstances(THUNDER))
        instance->getParameterValue("RelativeLocation", location);
    EXPECT_EQ(location, 2.0f);

    // 2.1 seconds outlast all ten thunders. They return to the pool, and the next jam has one
    // again; its start is number 11, since the jam left out was not counted.
    m_system->update(2.1f);
    EXPECT_EQ(m_system->getRunningThunderCount(), 0u);
    EXPECT_EQ(m_pools->disruptThunders().size(), 10u);
    deliver(radarJam(11, 1, 2));
    EXPECT_EQ(starts(THUNDER), 11);
}

TEST_F(ResourceAbilitySystemClientTest, EveryNeighbourReadsTheMessageFromItsOwnFields)
{
    // The radar and the missiles each read the jam's players after the system read them.
    deliver(radarJam(1, 2, 1));
    // Each reader has to begin at the message's own fields. Going on from where the one before
    // stopped would give it wrong players, and it would miss that the local player is the target.
    EXPECT_TRUE(m_system->getTargetingSystem()->isJammed());
    EXPECT_TRUE(m_system->getMissileVisualizerManager()->isJammed());
    NetworkMessage end = ended(ResourceAbilityType::RadarJam, DISRUPT, 1);
    // The end names the jam's target, here the local player, and lifts both jams.
    end.writeInt8(1);
    deliver(end);
    EXPECT_FALSE(m_system->getTargetingSystem()->isJammed());
    EXPECT_FALSE(m_system->getMissileVisualizerManager()->isJammed());

    // A missile's removal reaches the city through the missiles' manager.
    MissileImpactRecord impact;
    // A hit with damage 9 on the missile's target, player 3, has to arrive at the city as the pair
    // (3, 9).
    impact.hit = 1;
    impact.damage = 9;
    deliver(abilitytest::missileUpdate(ResourceAbilityType::Missile, 2, MissileUpdateKind::Removed, 2, 3, 5,
                                       abilitytest::flight(25.0f, 25.0f), false, impact));
    EXPECT_EQ(m_cityHits, (std::vector<std::pair<std::uint8_t, std::int32_t>>{{3, 9}}));
}

TEST_F(ResourceAbilitySystemClientTest, AMissileUpdateReachesTheMissilesBeforeTheRadar)
{
    // A hit on the local player: the city takes it while his radar still shows the missile.
    deliver(abilitytest::missileUpdate(ResourceAbilityType::Missile, 2, MissileUpdateKind::Launched, 2, 1, 5,
                                       abilitytest::flight(25.0f, 0.0f)));
    // 5 is the missile's instance. This is asserted because the order of the removal says nothing
    // unless the radar was showing the missile to begin with.
    ASSERT_EQ(m_system->getTargetingSystem()->getEntries().count(5), 1u);
    MissileImpactRecord impact;
    impact.hit = 1;
    impact.damage = 9;
    deliver(abilitytest::missileUpdate(ResourceAbilityType::Missile, 2, MissileUpdateKind::Removed, 2, 1, 5,
                                       abilitytest::flight(25.0f, 25.0f), false, impact));
    EXPECT_EQ(m_cityHits, (std::vector<std::pair<std::uint8_t, std::int32_t>>{{1, 9}}));
    // One hit, and at that moment no removal yet; the one that follows is counted in the next
    // line. With the radar served first, this entry would read 1.
    EXPECT_EQ(m_radarRemovalsAtHits, (std::vector<std::ptrdiff_t>{0}));
    EXPECT_EQ(radarRemovals(), 1);
}

TEST_F(ResourceAbilitySystemClientTest, ASwallowedMissileShakesTheBlackHoleOfItsLaunchersCity)
{
    // The black hole hangs over the city of player 3, who sits on slot 4.
    NetworkMessage hole = players(started(ResourceAbilityType::BlackHole, DISRUPT, 1), 1, 3);
    hole.writeFloat(10.0f);
    deliver(hole);
    // The signal carries the launcher's slot. Slot 2 is another city, so the hole stays in its
    // starting state; slot 4 is the city under the hole and moves its model to the ending state.
    // The id 3 matches neither number, so taking slots for ids would fail here.
    m_system->getMissileVisualizerManager()->missileSwallowed.emit(2);
    EXPECT_EQ(m_system->getBlackHoleVisuals()[0]->getPart()->getState(), AbilityModelPart::STATE_STARTING);
    m_system->getMissileVisualizerManager()->missileSwallowed.emit(4);
    EXPECT_EQ(m_system->getBlackHoleVisuals()[0]->getPart()->getState(), AbilityModelPart::STATE_ENDING);
}

TEST_F(ResourceAbilitySystemClientTest, ABlockedMenuHoldsTheMenuButNotTheVisualsAndThunders)
{
    // The system is activated and set running first, so that the block is what holds the menu
    // back.
    m_system->activate();
    m_system->setRunning();
    m_system->setMenuBlocked(true);
    NetworkMessage power = players(started(ResourceAbilityType::PowerUp, BOOST, 1), 2, 2);
    power.writeFloat(30.0f);
    deliver(power);
    deliver(radarJam(2, 1, 3));
    m_system->update(1.0f);
    // After one second the opening clip has given way to idle, so updates reach the visuals
    // although the menu is blocked.
    EXPECT_EQ(m_system->getPowerUpVisuals()[0]->getPart()->getClip(), "idle");
    m_system->update(1.1f);
    // 2.1 seconds in all, enough for the jam's thunder to run out.
    EXPECT_EQ(m_system->getRunningThunderCount(), 0u);
    EXPECT_TRUE(m_system->isMenuBlocked());
}

TEST_F(ResourceAbilitySystemClientTest, StoppingClearsEveryVisualAndReturnsTheThunders)
{
    // Sent by the local player, so the system has noted a use of his that the stop must forget.
    deliver(radarJam(1, 1, 3));
    NetworkMessage hole = players(started(ResourceAbilityType::BlackHole, DISRUPT, 2), 2, 1);
    hole.writeFloat(10.0f);
    deliver(hole);
    // No update follows, so the checks below see the work of stop alone: the visuals leave without
    // playing an end, and the thunder returns to the pool before it has run out.
    m_system->stop();
    EXPECT_TRUE(m_system->getRadarJamVisuals().empty());
    EXPECT_TRUE(m_system->getBlackHoleVisuals().empty());
    EXPECT_EQ(m_system->getRunningThunderCount(), 0u);
    EXPECT_EQ(m_pools->disruptThunders().size(), 10u);
    // The full six again, with the model of a black hole that had not ended.
    EXPECT_EQ(m_pools->models(ResourceAbilityType::BlackHole).size(), 6u);
    EXPECT_FALSE(m_system->isAbilityUsed());
}

TEST_F(ResourceAbilitySystemClientTest, MessagesAfterTheSystemIsGoneReachNothing)
{
    // The fixture still holds the registered handler, or at in deliver would throw. The call must
    // therefore do nothing once the system is gone, and the missing thunder shows that it did not
    // act.
    m_system.reset();
    deliver(radarJam(1, 1, 3));
    EXPECT_EQ(starts(THUNDER), 0);
}

} // namespace
} // namespace qv
