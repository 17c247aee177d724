/*
 * Checks a bot player from outside: its star timers, its play and idle clocks, and how it builds,
 * feeds and replaces its driver. BotFixture installs a JournalFactory in the host's server before
 * a bot is made, because the bot asks for its driver while it is being constructed. Every call a
 * JournalController receives becomes one text line in the journal its factory holds. A test
 * therefore calls the bot and compares the journal, or compares driver addresses with the
 * factory's list.
 */
#include "engine/core/ConfigFile.h"
#include "engine/core/Exception.h"
#include "engine/core/Random.h"
#include "game/host/match/BotController.h"
#include "game/host/match/BotControllerFactory.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/host/match/MatchTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records what the bot hands its driver.
class JournalController : public qv::BotController {
public:
    explicit JournalController(std::vector<std::string>& journal) : m_journal(&journal) {}

    void onAbilityStarted(const std::shared_ptr<qv::ResourceAbility>&, qv::ResourceAbilityType type) override
    {
        m_journal->push_back("started " + std::to_string(qv::toWire(type)));
    }
    void onAbilityEnded(const std::shared_ptr<qv::ResourceAbility>&, qv::ResourceAbilityType type) override
    {
        m_journal->push_back("ended " + std::to_string(qv::toWire(type)));
    }
    // The step length is dropped, so the journal shows how many steps arrived, not how long they
    // were.
    void update(float) override { m_journal->push_back("update"); }
    void onDPCMission(qv::DPCMission* mission) override
    {
        m_journal->push_back(mission == nullptr ? "no mission" : "mission");
    }
    void onKilled() override { m_journal->push_back("killed"); }
    void setTargetPlayer(std::uint8_t id) override { m_journal->push_back("target " + std::to_string(id)); }
    void setFiringEnabled(bool on) override { m_journal->push_back(on ? "firing on" : "firing off"); }
    void fireMissile() override { m_journal->push_back("fire"); }

private:
    // Not owned: it points at the journal inside the factory, which must outlive any driver still
    // being called.
    std::vector<std::string>* m_journal;
};

// Keeps every driver it made, so a driver made later never takes the address of one a bot let go.
class JournalFactory : public qv::BotControllerFactory {
public:
    void connectAbilities(qv::BotServerPlayer&, tamsic::util::ConnectionList&) override {}
    std::shared_ptr<qv::BotController> createController(qv::BotServerPlayer&) override
    {
        // Throws before made grows, so made counts only drivers that were really built.
        if (failing)
            throw tamsic::util::Exception("Missing state NetworkBot");
        made.push_back(std::make_shared<JournalController>(journal));
        return made.back();
    }

    bool failing = false;
    std::vector<std::string> journal;
    std::vector<std::shared_ptr<qv::BotController>> made;
};

struct BotFixture {
    BotFixture() { host.server.setBotControllerFactory(factory); }

    std::shared_ptr<qv::BotServerPlayer> makeBot(qv::BotServerPlayer::Role role = qv::BotServerPlayer::Role::Ordinary)
    {
        return std::make_shared<qv::BotServerPlayer>(
            host.server, host.config, ai, L"Bot", 1, qv::BotServerPlayer::DIFFICULTY_EASY, role);
    }

    matchtest::Host host;
    tamsic::util::ConfigFile ai;
    std::shared_ptr<JournalFactory> factory = std::make_shared<JournalFactory>();
};

TEST(BotServerPlayerTest, StarsLiveTheirTimeAndAreUsedOldestFirstByChance)
{
    BotFixture f;
    auto bot = f.makeBot();
    bot->addStarTimers(3);
    ASSERT_EQ(bot->getNumPendingStars(), 3u);

    tamsic::util::seedRandom(1);
    // Chances 0 and 1 settle the outcome whatever is drawn: 0 uses no star, 1 uses one, so 3
    // pending stars become 2.
    EXPECT_FALSE(bot->useStarWithChance(0.0f));
    EXPECT_EQ(bot->getNumPendingStars(), 3u);
    EXPECT_TRUE(bot->useStarWithChance(1.0f));
    EXPECT_EQ(bot->getNumPendingStars(), 2u);

    // Before any round a star lives the rules' default star time, 10 s; one more star added later
    // outlives the first two.
    bot->updateStarTimers(6.0f);
    // Added at 6 s, this star has 10 s left while the two older ones have 4 s. After 3.9 s more
    // those hold about 0.1 s, so the next 0.1 s drops both and leaves 1, which then has 6 s to go.
    bot->addStarTimers(1);
    bot->updateStarTimers(3.9f);
    EXPECT_EQ(bot->getNumPendingStars(), 3u);
    bot->updateStarTimers(0.1f);
    EXPECT_EQ(bot->getNumPendingStars(), 1u);
    bot->updateStarTimers(6.0f);
    EXPECT_EQ(bot->getNumPendingStars(), 0u);
    // A round's reset gives the round's star time, as it gives a board's.
    bot->resetForRound(4, 0);
    // 3.9 s keep this star and 0.1 s more end it, so its life is the 4 passed to resetForRound and
    // no longer 10 s.
    bot->addStarTimers(1);
    bot->updateStarTimers(3.9f);
    EXPECT_EQ(bot->getNumPendingStars(), 1u);
    bot->updateStarTimers(0.1f);
    EXPECT_EQ(bot->getNumPendingStars(), 0u);
    bot->addStarTimers(1);
    // resetState drops the pending stars; with none left, even a chance of 1 reports that nothing
    // was used.
    bot->resetState();
    EXPECT_EQ(bot->getNumPendingStars(), 0u);
    EXPECT_FALSE(bot->useStarWithChance(1.0f));
}

TEST(BotServerPlayerTest, ItsDriverGetsTheStepsEventsAndTutorialHooks)
{
    BotFixture f;
    auto bot = f.makeBot();
    ASSERT_NE(bot->getController(), nullptr);
    bot->update(0.5f);
    bot->update(0.25f);
    EXPECT_FLOAT_EQ(bot->getBotPlayTime(), 0.75f);
    EXPECT_FLOAT_EQ(bot->getIdleTime(qv::ResourceKind::Attack), 0.75f);
    bot->onKilled();
    bot->onDPCMissionChanged(nullptr);
    bot->onAbilityEnded(nullptr, qv::ResourceAbilityType::MissileBoost);
    bot->setTargetPlayer(3);
    bot->setFiringEnabled(true);
    bot->fireMissile();
    // A dead bot hears of no new ability, but of every end.
    bot->setHealth(0);
    bot->onAbilityStarted(nullptr, qv::ResourceAbilityType::PowerUp);
    bot->onAbilityEnded(nullptr, qv::ResourceAbilityType::PowerUp);
    // The exact comparison also proves order and absence: the one killed line comes from onKilled,
    // so setHealth(0) by itself reports no kill.
    const std::vector<std::string> expected = {"update", "update", "killed", "no mission", "ended 4", "target 3",
        "firing on", "fire", "ended 5"};
    EXPECT_EQ(f.factory->journal, expected);
}

TEST(BotServerPlayerTest, AResetReplacesTheDriverButTheTutorialBotKeepsItsOwn)
{
    BotFixture f;
    auto bot = f.makeBot();
    ASSERT_EQ(f.factory->made.size(), 1u);
    bot->resetState();
    ASSERT_EQ(f.factory->made.size(), 2u);
    EXPECT_EQ(bot->getController(), f.factory->made.back().get());

    auto tutorial = f.makeBot(qv::BotServerPlayer::Role::Tutorial);
    const qv::BotController* scripted = tutorial->getController();
    ASSERT_NE(scripted, nullptr);
    tutorial->resetState();
    // The factory still holds the first driver, so a rebuilt one would have another address; an
    // equal pointer means the same driver.
    EXPECT_EQ(tutorial->getController(), scripted);
}

TEST(BotServerPlayerTest, ADriverThatCannotBeBuiltLeavesTheBotWithoutOneAndAnErrorLine)
{
    BotFixture f;
    // Set before makeBot, since the driver is requested in the constructor. The exception must not
    // escape from there, but its text must reach the log.
    f.factory->failing = true;
    testsupport::LogCapture log(tamsic::util::LogLevel::Error);
    auto bot = f.makeBot();
    EXPECT_EQ(bot->getController(), nullptr);
    EXPECT_TRUE(log.contains(tamsic::util::LogLevel::Error, L"Missing state NetworkBot"));
    // A later reset tries again; the step runs without a driver meanwhile.
    bot->update(0.1f);
    f.factory->failing = false;
    bot->resetState();
    EXPECT_NE(bot->getController(), nullptr);
}

TEST(BotServerPlayerTest, WithoutAFactoryABotKeepsOnlyItsTimers)
{
    // BotFixture is not used here because its constructor would install a factory.
    matchtest::Host host;
    tamsic::util::ConfigFile ai;
    qv::BotServerPlayer bot(host.server, host.config, ai, L"Bot", 1, 0, qv::BotServerPlayer::Role::Ordinary);
    EXPECT_EQ(bot.getController(), nullptr);
    bot.update(1.0f);
    EXPECT_FLOAT_EQ(bot.getBotPlayTime(), 1.0f);
}

} // namespace
