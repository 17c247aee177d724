/*
 * Follows a city's model animations through the controller's states: idles picked by health, hits,
 * transitions between health bands, random idles, ghost, win and lose. The fixture writes the city
 * files, builds a City for one player and advances it in fixed steps, and the tests read the state
 * and clip of the models "base" and "tower". Health and shield are set on the player before the
 * city is told of a hit, since the hit state depends on the values after it.
 */
#include "CityTestSupport.h"

#include "engine/particles/Effect.h"
#include "engine/scene/AnimationState.h"
#include "game/client/world/City.h"
#include "game/client/world/CityModelAnimationController.h"
#include "game/client/world/CityShield.h"

namespace worldtest {
namespace {

using Controller = qv::CityModelAnimationController;

class CityAnimationTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        writeCityData(0, 0.0f);
        qv::CityShield::loadResources(*m_context);
        m_player = std::make_unique<qv::Player>(L"Ann", 3, 2, qv::Player::Seat::Guest, qv::Player::Kind::Human);
        m_player->setCity(0);
    }

    void releaseWorld() override { m_city.reset(); }

    // Writes the chance of random idles into the location file, then reads that file back, so the
    // two steps must stay in this order. The new city is constructed before the assignment
    // destroys an old one, so tests reset m_city before they build again.
    qv::City& build(float chance)
    {
        writeLocation(0, chance);
        m_precache = readPrecache(0);
        m_city = std::make_unique<qv::City>(*m_context, *m_player, 2, 0, m_precache);
        return *m_city;
    }

    // Steps of 0.25 s, exact in binary, so clips end on known steps.
    void step(float seconds)
    {
        // Runs updates until the time is reached: step(1.25f) makes five, and a length that is no
        // multiple of 0.25 is rounded up to the next step.
        for (float t = 0.0f; t < seconds; t += 0.25f)
            m_city->update(0.25f);
    }

    // The name must belong to a model of the city, as the slot found is used without a null check.
    int state(const std::string& model) const
    {
        return m_city->getAnimationController()->findSlot(model)->m_state;
    }

    // A stopped model has no clip, which gives an empty name here.
    std::string clip(const std::string& model) const
    {
        const auto& current = m_city->getAnimationController()->findSlot(model)->m_clip;
        return current ? current->getName() : "";
    }

    std::unique_ptr<qv::Player> m_player;
    qv::CityPrecache m_precache;
    std::unique_ptr<qv::City> m_city;
};

TEST_F(CityAnimationTest, HitsPlayTheirClipsOnEveryModelThenTheIdleOfTheNewHealth)
{
    struct Case {
        const char* name;
        int before;
        int after;
        int shield;
        int hitState;
        int baseIdle;  // the base has no "idle2": at health 0 it stops
        int towerIdle;
    };
    // Health 60 and 55 share idle 0, health 40, 35 and 30 share idle 1, and 0 has idle 2. A hit
    // within a band plays that band's hit clip, as 40 to 35 plays hit 1. A hit that leaves the
    // band plays the transition out of it, as 60 to 30 plays transition 0. With shield left after
    // the hit, the models stay in their idle.
    const Case cases[] = {
        {"60 to 55", 60, 55, 0, Controller::STATE_HIT0, Controller::STATE_IDLE0, Controller::STATE_IDLE0},
        {"40 to 35", 40, 35, 0, Controller::STATE_HIT1, Controller::STATE_IDLE1, Controller::STATE_IDLE1},
        {"60 to 30", 60, 30, 0, Controller::STATE_TRANSITION0, Controller::STATE_IDLE1, Controller::STATE_IDLE1},
        {"30 to 0", 30, 0, 0, Controller::STATE_TRANSITION1, Controller::STATE_NONE, Controller::STATE_IDLE2},
        {"shield up", 60, 55, 50, Controller::STATE_IDLE0, Controller::STATE_IDLE0, Controller::STATE_IDLE0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The player lives on through the cases, so the last case's shield and health are replaced
        // before the next city picks its first idle.
        m_player->setShield(0);
        m_player->setHealth(c.before);
        build(0.0f);
        m_player->setShield(c.shield);
        m_player->setHealth(c.after);
        m_city->onMissileHit(c.before - c.after);
        EXPECT_EQ(state("base"), c.hitState);
        EXPECT_EQ(state("tower"), c.hitState);
        // Six updates, enough for the hit or transition clip to end and the idle to be chosen.
        step(1.5f);
        EXPECT_EQ(state("base"), c.baseIdle);
        EXPECT_EQ(state("tower"), c.towerIdle);
        // A model stopped at state 0 is never advanced again; its child keeps its own idle going.
        step(2.0f);
        EXPECT_EQ(state("base"), c.baseIdle);
        EXPECT_EQ(state("tower"), c.towerIdle);
        m_city.reset();
    }
}

TEST_F(CityAnimationTest, RandomIdlesAreTakenByTheChance)
{
    // Chance 1: every idle choice, the first one included, takes the random idle the base has; the
    // tower has none, so it idles as usual.
    build(1.0f);
    EXPECT_EQ(state("base"), Controller::STATE_RANDOM_IDLE0_0);
    EXPECT_EQ(clip("base"), "random0");
    EXPECT_EQ(state("tower"), Controller::STATE_IDLE0);
    // The first random clip has ended by now, and the next choice takes the random idle again.
    step(1.25f);
    EXPECT_EQ(state("base"), Controller::STATE_RANDOM_IDLE0_0);
    m_city.reset();

    // Chance 0: only a draw of exactly 0 would take it.
    build(0.0f);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(state("base"), Controller::STATE_IDLE0);
        step(1.0f);
    }
}

TEST_F(CityAnimationTest, EffectsFollowTheStatesTheyAreBoundTo)
{
    // Set before the build, so that the first idle chosen is already the one the smoke is bound
    // to.
    m_player->setHealth(40);
    build(0.0f);
    const auto smoke = m_city->findEffect("smoke");
    ASSERT_NE(smoke, nullptr);
    // Bound to "idle1", which the base plays at health 40.
    EXPECT_EQ(state("base"), Controller::STATE_IDLE1);
    EXPECT_TRUE(smoke->isArmed() || smoke->isPlaying());

    m_player->setHealth(35);
    m_city->onMissileHit(5);
    EXPECT_EQ(state("base"), Controller::STATE_HIT1);
    // The hit state is not one the smoke is bound to, so leaving idle 1 stops it until that idle
    // returns.
    EXPECT_TRUE(smoke->isStopped());

    step(1.25f);
    EXPECT_EQ(state("base"), Controller::STATE_IDLE1);
    EXPECT_TRUE(smoke->isPlaying());
}

TEST_F(CityAnimationTest, ForcedStatesWinLoseGhostAndNamedClips)
{
    build(0.0f);
    Controller& controller = *m_city->getAnimationController();
    std::vector<std::pair<int, int>> raised;
    const tamsic::util::Connection connection =
        controller.m_stateChanged.connect([&](int slot, int s) { raised.emplace_back(slot, s); });

    for (const int repeating : {Controller::STATE_WIN, Controller::STATE_LOSE}) {
        controller.setStateAll(repeating);
        EXPECT_EQ(state("base"), repeating);
        EXPECT_EQ(state("tower"), repeating) << "a child follows its parent";
        step(3.0f);
        EXPECT_EQ(state("base"), repeating) << "repeats until another state is set";
    }
    // Two states were set on two models, yet there are two signals and not four: the child
    // following its parent raises none, and neither do the repeats.
    EXPECT_EQ(raised, (std::vector<std::pair<int, int>>{{2, Controller::STATE_WIN}, {2, Controller::STATE_LOSE}}));

    controller.startGhostTransition();
    EXPECT_EQ(state("base"), Controller::STATE_GHOST_TRANSITION);
    EXPECT_EQ(clip("base"), "ghosttransition");
    step(1.25f);
    EXPECT_EQ(state("base"), Controller::STATE_GHOST);
    // The ghost state has no clip name of its own here: it plays idle0, so state and clip must be
    // checked separately.
    EXPECT_EQ(clip("base"), "idle0");
    step(2.0f);
    EXPECT_EQ(state("base"), Controller::STATE_GHOST);

    controller.playNamedAnimation("talk", tamsic::scene::Playback::Once);
    EXPECT_EQ(state("base"), Controller::STATE_NAMED);
    EXPECT_EQ(clip("tower"), "talk");
    step(1.25f);
    EXPECT_EQ(state("base"), Controller::STATE_IDLE0) << "a clip played once ends into the health idle";

    controller.playNamedAnimation("talk", tamsic::scene::Playback::Loop);
    step(3.0f);
    EXPECT_EQ(state("base"), Controller::STATE_NAMED);
    // A looped clip does not end by itself, so a reset is needed to get back to the health idle,
    // and with Skip it is there at once.
    controller.resetState(Controller::Transition::Skip);
    EXPECT_EQ(state("base"), Controller::STATE_IDLE0);
}

TEST_F(CityAnimationTest, AnUnknownStateNameIsOneErrorAtSetup)
{
    std::string text = locText(0.0f);
    // The 11 is the length of "win = 'win'". If the location text no longer held it, find would
    // return npos and replace would throw.
    text.replace(text.find("win = 'win'"), 11, "win = 'win', sparkle = 'idle0'");
    writeFile(qv::cityDefFileName(0), text);
    m_precache = readPrecache(0);
    m_city = std::make_unique<qv::City>(*m_context, *m_player, 2, 0, m_precache);
    EXPECT_EQ(m_log.count(tamsic::util::LogLevel::Error, L"Invalid city model state name - city: "
                                                   L"data/locations/location_1.loc, model: base, state name: sparkle"),
              1u);
    // Running on must not log again, so the name is reported while the city is set up and not on
    // later updates.
    step(3.0f);
    EXPECT_EQ(m_log.count(L"Invalid city model state name"), 1u);
}

} // namespace
} // namespace worldtest
