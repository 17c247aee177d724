/*
 * Checks how the host player's own client reacts to foe, contender and repair messages that travel
 * over a loopback match. A test changes a player on the host or sends a message, then pumps until
 * the effect shows on this client. Marks are read from the movie calls of a city's HUD; repairs
 * from the active visuals, sounds, particle listings and the sizes of two pools. Starting a repair
 * takes a visual from the client system and an effect from the visualizer, and both return when
 * the visual is done or stopped. Since messages arrive later, several tests send a valid one last
 * and wait for it.
 */
#include "ClientMatchTest.h"

#include "engine/particles/ParticleEmitter.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/scene/ModelEntity.h"
#include "game/client/systems/FoeRepairVisual.h"
#include "game/client/systems/FoeRepairVisualizer.h"
#include "game/client/systems/FoeSystemClient.h"
#include "game/client/systems/RepairEffect.h"
#include "support/MovieCalls.h"

#include <algorithm>
#include <filesystem>

namespace clientsystemstest {
namespace {

using qv::FoeRepairVisualizer;
using qv::FoeSystemClient;
using Calls = std::vector<std::string>;

// Adds the visualizer and the foe system to the match of the base fixture. Both pools start with
// six entries when the repair model and its particles are there.
class FoeSystemClientTest : public ClientMatchTest {
protected:
    void SetUp() override
    {
        ClientMatchTest::SetUp();
        // A failed ASSERT in the base only returns from the base's SetUp(), so without this check
        // the systems would be built on a match that is not ready.
        if (HasFatalFailure())
            return;
        m_repairs = std::make_unique<FoeRepairVisualizer>(*m_context);
        m_foes = std::make_unique<FoeSystemClient>(*m_context, *m_globe, *m_repairs);
        // One pump round thus advances the visuals by one match step. Tests add a clock to this
        // list, or clear it to make the visuals stand still.
        m_systemSteps = {[this] { m_foes->update(testsupport::MATCH_STEP); }};
    }

    void releaseSystems() override
    {
        // The foe system was built with a reference to the visualizer and borrows its effects, so
        // it has to go first.
        m_foes.reset();
        m_repairs.reset();
    }

    // The host tells everybody that the player's repair bonus started.
    void repair(std::uint8_t id) const
    {
        tamsic::network::NetworkMessage message(qv::msg::Game_FoeRepairBonusStarted);
        message.writeInt8(static_cast<std::int8_t>(id));
        m_match->server.send(message, qv::GameServer::SEND_MODE);
    }

    // Dereferences the player's city, so it can be used only for players who are on the globe.
    Calls hudCalls(std::uint8_t id) const { return testsupport::movieCalls(cityOf(id)->getHud().get()); }
    void clearHudCalls(std::uint8_t id) const { testsupport::clearMovieCalls(cityOf(id)->getHud().get()); }

    // How often the particle engine lists the system.
    std::size_t listings(const std::shared_ptr<qv::RepairEffect>& effect) const
    {
        // Compares by pointer: 0 means the system is not listed, 1 is right while the effect
        // plays, and 2 would mean it was added again without having been taken out.
        const auto& active = m_systems->particles->getActiveSystems();
        return static_cast<std::size_t>(std::count(active.begin(), active.end(), effect->getParticleSystem()));
    }

    std::vector<std::string> foeWarnings() const
    {
        std::vector<std::string> lines = warnings();
        // Keeps the lines that name the foe system, so warnings from other parts of the client do
        // not upset the exact comparisons.
        std::erase_if(lines, [](const std::string& line) { return line.find("FoeSystemClient") == std::string::npos; });
        return lines;
    }

    std::unique_ptr<FoeRepairVisualizer> m_repairs;
    std::unique_ptr<FoeSystemClient> m_foes;
};

TEST_F(FoeSystemClientTest, FoeAndContenderMarksFollowTheHost)
{
    const std::uint8_t guest = join(L"Guest", 1);
    ASSERT_NE(cityOf(guest), nullptr);
    // The cases run in this order on one player, each starting from the marks the one before left.
    // Adding the foe already takes the contender mark away, yet removing the contender at the end
    // still sends SetContender(0).
    const struct {
        const char* name;
        void (qv::ServerPlayer::*change)(std::uint8_t);
        Calls calls;
    } cases[] = {
        {"contender on", &qv::ServerPlayer::addContender, {"SetContender(1)"}},
        {"foe on, which drops the contender mark", &qv::ServerPlayer::addFoe, {"SetContender(0)", "SetFoe(1)"}},
        {"foe off", &qv::ServerPlayer::removeFoe, {"SetFoe(0)"}},
        {"contender off", &qv::ServerPlayer::removeContender, {"SetContender(0)"}},
    };
    for (const auto& c : cases) {
        clearHudCalls(guest);
        (hostSideOfOwn().*c.change)(guest);
        EXPECT_TRUE(pump([&] { return hudCalls(guest) == c.calls; })) << c.name;
    }
}

TEST_F(FoeSystemClientTest, FoeUpdatesForNobodyUnknownPlayersCitiesNotShownAndShortMessagesChangeNothing)
{
    const std::uint8_t guest = join(L"Guest", 1);
    const std::uint8_t offGlobe = join(L"OffGlobe", -1);
    const std::uint8_t own = m_own->localPlayer()->getId();
    clearHudCalls(guest);
    clearHudCalls(own);
    qv::ServerPlayer& host = hostSideOfOwn();
    // Nobody and a player without a city are passed over without a warning; the unknown player 77
    // and the cut message below each leave one line.
    host.addFoe(FoeSystemClient::NO_PLAYER);
    host.addFoe(77);
    host.addFoe(offGlobe);
    tamsic::network::NetworkMessage cut(qv::msg::Game_PlayerFoeUpdate);
    cut.writeBool(true);
    cut.writeBool(true);
    m_match->server.sendToPlayer(host, cut, qv::GameServer::SEND_MODE);
    // The last update marks the guest, so once it shows every earlier one has been handled.
    host.addContender(guest);
    ASSERT_TRUE(pump([&] { return !hudCalls(guest).empty(); }));
    EXPECT_EQ(hudCalls(guest), (Calls{"SetContender(1)"}));
    EXPECT_TRUE(hudCalls(own).empty());
    EXPECT_EQ(foeWarnings(), (std::vector<std::string>{
                                 "FoeSystemClient::onPlayerFoeUpdate() - unknown player 77, message dropped",
                                 "FoeSystemClient::onPlayerFoeUpdate() - short message dropped"}));
    EXPECT_TRUE(m_log.at(tamsic::util::LogLevel::Error).empty());
}

// The second repair arrives while the first one still plays, so it takes nothing more: one sound,
// one listing, and each pool down from 6 to 5.
TEST_F(FoeSystemClientTest, TwoRepairsWithinTheVisualsTimeShowOneThatReturnsItsEffectWhenDone)
{
    const std::uint8_t guest = join(L"Guest", 1);
    repair(guest);
    repair(guest);
    ASSERT_TRUE(pump([&] { return soundStarts(REPAIR_SOUND) >= 1; }));
    // The wait above ends with the first repair's sound; these rounds give the second message time
    // to arrive, or the count of one would prove little.
    pumpFor(10);
    ASSERT_EQ(m_foes->getActiveVisuals().size(), 1u);
    const qv::FoeRepairVisual& visual = *m_foes->getActiveVisuals().at(guest);
    // Holds the effect itself, because the visual leaves the active map when it is done and the
    // effect is still examined after that.
    const std::shared_ptr<qv::RepairEffect> effect = visual.getEffect();
    ASSERT_TRUE(effect);
    EXPECT_EQ(soundStarts(REPAIR_SOUND), 1);
    EXPECT_EQ(m_repairs->getPoolSize(), 5u);
    EXPECT_EQ(m_foes->getPoolSize(), 5u);
    EXPECT_EQ(listings(effect), 1u);
    EXPECT_EQ(effect->getModel()->getParent(), cityOf(guest)->getNode());

    // The visual fades after 2.5 s and is done when the clip ends its cycle; the effect goes back.
    float seconds = 0.0f;
    m_systemSteps.push_back([&seconds] { seconds += testsupport::MATCH_STEP; });
    ASSERT_TRUE(pump([&] { return m_foes->getActiveVisuals().empty(); }));
    EXPECT_GE(seconds, 2.5f);
    EXPECT_LE(seconds, 2.5f + 1.0f + 0.1f);
    EXPECT_EQ(m_repairs->getPoolSize(), 6u);
    EXPECT_EQ(m_foes->getPoolSize(), 6u);
    EXPECT_EQ(listings(effect), 0u);
    EXPECT_EQ(effect->getModel()->getParent(), nullptr);

    // The next repair plays again.
    repair(guest);
    ASSERT_TRUE(pump([&] { return m_foes->getActiveVisuals().size() == 1; }));
    EXPECT_EQ(soundStarts(REPAIR_SOUND), 2);
}

TEST_F(FoeSystemClientTest, StoppingMidVisualCutsTheEffectAndTheNextStartListsItOnce)
{
    const std::uint8_t guest = join(L"Guest", 1);
    repair(guest);
    ASSERT_TRUE(pump([&] { return m_foes->getActiveVisuals().size() == 1; }));
    const std::shared_ptr<qv::RepairEffect> effect = m_foes->getActiveVisuals().at(guest)->getEffect();
    ASSERT_TRUE(effect);
    // Lets the visual run for a while, yet far from its end, so that stop() meets an effect that
    // is listed and playing.
    pumpFor(30);
    ASSERT_EQ(listings(effect), 1u);

    m_foes->stop();
    EXPECT_TRUE(m_foes->getActiveVisuals().empty());
    EXPECT_EQ(m_foes->getPoolSize(), 6u);
    EXPECT_EQ(m_repairs->getPoolSize(), 6u);
    EXPECT_EQ(listings(effect), 0u);
    EXPECT_FALSE(effect->isRunning());
    // Being off the engine's list is not enough: an emitter left active would carry over into the
    // next loan of this effect.
    for (const auto& emitter : effect->getParticleSystem()->getEmitters())
        EXPECT_FALSE(emitter->isActive());
    for (const auto& event : m_systems->sound->getEventSystem()->getInstances(REPAIR_SOUND))
        EXPECT_FALSE(event->isPlaying());

    // Every effect is lent once more; the one that was cut is listed once, like the others.
    const std::uint8_t others[] = {join(L"Second", 2), join(L"Third", 3), join(L"Fourth", 4), join(L"Fifth", 5)};
    repair(guest);
    for (const std::uint8_t id : others)
        repair(id);
    repair(m_own->localPlayer()->getId());
    ASSERT_TRUE(pump([&] { return m_foes->getActiveVisuals().size() == 6; }));
    EXPECT_EQ(m_repairs->getPoolSize(), 0u);
    for (const auto& [id, visual] : m_foes->getActiveVisuals())
        EXPECT_EQ(listings(visual->getEffect()), 1u) << static_cast<int>(id);
}

TEST_F(FoeSystemClientTest, ASeventhRepairWhileSixPlayIsIgnored)
{
    // The own player in city 0 and five others in cities 1 to 5 use up all six visuals.
    std::vector<std::uint8_t> ids{m_own->localPlayer()->getId()};
    for (int city = 1; city <= 5; ++city)
        ids.push_back(join(L"Player" + std::to_wstring(city), city));
    for (const std::uint8_t id : ids)
        repair(id);
    ASSERT_TRUE(pump([&] { return m_foes->getActiveVisuals().size() == 6; }));
    EXPECT_EQ(m_foes->getPoolSize(), 0u);

    // A sixth player leaves while his visual plays, a newcomer takes the city, and his repair finds
    // every visual busy; the visuals stand still meanwhile, however long the leave and the join take.
    m_systemSteps.clear();
    m_match->clients.back()->leave();
    ASSERT_TRUE(pump([&] { return m_own->client()->getNumPlayers() == 5; }));
    const std::uint8_t newcomer = join(L"Newcomer", 5);
    ASSERT_NE(cityOf(newcomer), nullptr);
    repair(newcomer);
    // A repeat for a player whose own visual is still playing, sent along with the newcomer's;
    // neither may start a sound.
    repair(ids[0]);
    // Nothing is expected to change, so there is no condition to wait for; a fixed number of
    // rounds lets both messages arrive.
    pumpFor(20);
    EXPECT_EQ(m_foes->getActiveVisuals().size(), 6u);
    EXPECT_EQ(soundStarts(REPAIR_SOUND), 6);
    // A repair that finds no free visual is ignored quietly, unlike one for an unknown player.
    EXPECT_TRUE(foeWarnings().empty());
}

TEST_F(FoeSystemClientTest, RepairsForUnknownPlayersAndShortMessagesAreDroppedWithOneLine)
{
    const std::uint8_t offGlobe = join(L"OffGlobe", -1);
    repair(offGlobe);
    repair(77);
    // Carries no player id at all.
    tamsic::network::NetworkMessage cut(qv::msg::Game_FoeRepairBonusStarted);
    m_match->server.send(cut, qv::GameServer::SEND_MODE);
    // This valid repair goes last, so once its visual shows the three messages before it have been
    // handled.
    repair(m_own->localPlayer()->getId());
    ASSERT_TRUE(pump([&] { return !m_foes->getActiveVisuals().empty(); }));
    EXPECT_EQ(m_foes->getActiveVisuals().size(), 1u);
    EXPECT_EQ(foeWarnings(),
              (std::vector<std::string>{"FoeSystemClient::onFoeRepairBonusStarted() - unknown player 77, message dropped",
                                        "FoeSystemClient::onFoeRepairBonusStarted() - short message dropped"}));
}

// The flag has to be set before the base SetUp(), which decides from it which files to write and
// then builds the visualizer from them.
class FoeSystemClientWithoutModelTest : public FoeSystemClientTest {
protected:
    void SetUp() override
    {
        m_repairFiles.model = false;
        FoeSystemClientTest::SetUp();
    }
};

// Without a model there is no effect to lend, but the visual still takes its place among the
// active ones and plays the sound. With no clip to finish, it ends right at 2.5 s, give or take
// two steps.
TEST_F(FoeSystemClientWithoutModelTest, AVisualIsDoneAfterItsTime)
{
    EXPECT_EQ(m_repairs->getPoolSize(), 0u);
    EXPECT_FALSE(m_repairs->hasModel());

    const std::uint8_t guest = join(L"Guest", 1);
    float seconds = 0.0f;
    m_systemSteps.push_back([&seconds] { seconds += testsupport::MATCH_STEP; });
    repair(guest);
    ASSERT_TRUE(pump([&] { return m_foes->getActiveVisuals().size() == 1; }));
    EXPECT_FALSE(m_foes->getActiveVisuals().at(guest)->getEffect());
    EXPECT_EQ(soundStarts(REPAIR_SOUND), 1);
    // The clock also ran while the message was on its way, so the visual's time is measured from
    // here.
    const float started = seconds;
    ASSERT_TRUE(pump([&] { return m_foes->getActiveVisuals().empty(); }));
    EXPECT_NEAR(seconds - started, 2.5f, 2.0f * testsupport::MATCH_STEP);
}

// Leaves the model in place and withholds only the particle system, so creating an effect fails at
// a later point than in the fixture above.
class FoeSystemClientWithoutParticlesTest : public FoeSystemClientTest {
protected:
    void SetUp() override
    {
        m_repairFiles.particles = false;
        FoeSystemClientTest::SetUp();
    }
};

TEST_F(FoeSystemClientWithoutParticlesTest, EveryEffectIsLostWithOneErrorLine)
{
    // SetUp() has already built one visualizer and logged its failures; clearing them leaves those
    // of the one built next.
    m_log.clear();
    const FoeRepairVisualizer repairs(*m_context);
    EXPECT_EQ(repairs.getPoolSize(), 0u);
    std::size_t creationErrors = 0;
    // The comparison adds 1 for a line that matches the whole text, so other errors are not
    // counted. Six matches mean that one failed effect does not stop the attempts at the rest.
    for (const std::wstring& line : m_log.at(tamsic::util::LogLevel::Error))
        creationErrors += line == L"FoeRepairVisualizer::createPools() - RepairEffect::RepairEffect() - Unable to create "
                                  L"particle system";
    EXPECT_EQ(creationErrors, 6u);
}

TEST_F(FoeSystemClientTest, ThePoolIsBuiltOnceAndReleasedByItsOwner)
{
    EXPECT_EQ(m_repairs->getPoolSize(), 6u);
    EXPECT_TRUE(m_repairs->hasModel());
    // A weak pointer watches the effect without keeping it alive, which would hide whether the
    // pool lets go of it.
    std::weak_ptr<qv::RepairEffect> lent;
    {
        // A second pool is built afresh; a lease gives its effect back when it goes, and the pool's
        // owner releases every effect.
        const auto repairs = std::make_unique<FoeRepairVisualizer>(*m_context);
        EXPECT_EQ(repairs->getPoolSize(), 6u);
        {
            // The lease lives for this inner block alone. While it does, the pool is at 5 with one
            // lent; when it goes, the count is back at 6 and the effect is still alive, now held
            // by the pool.
            const FoeRepairVisualizer::Lease taken = repairs->take();
            lent = taken.item();
            EXPECT_EQ(repairs->getPoolSize(), 5u);
            EXPECT_EQ(repairs->getLentCount(), 1u);
        }
        EXPECT_EQ(repairs->getPoolSize(), 6u);
        EXPECT_EQ(repairs->getLentCount(), 0u);
        EXPECT_FALSE(lent.expired());
    }
    // The visualizer went with the outer block and took its effects along, while the fixture's own
    // pool keeps its six.
    EXPECT_TRUE(lent.expired());
    EXPECT_EQ(m_repairs->getPoolSize(), 6u);
}

} // namespace
} // namespace clientsystemstest
