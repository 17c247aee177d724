/*
 * Tests a whole city: its panel, dome, tombstone, ghost, halo and markers, and how they answer the
 * player's values. The fixture sets up one player and builds the city from files, and a change to
 * the player's health or shield reaches the panel and the dome at once, while fades, ramps and
 * blinking need updates. Results are read from the calls recorded by the panel's movie view, from
 * shader values after a render and from sound starts. Tests that change files or rules do so
 * before they build.
 */
#include "CityTestSupport.h"

#include "engine/particles/Effect.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/ModelEntity.h"
#include "game/client/world/City.h"
#include "game/client/world/CityShield.h"
#include "game/client/world/DPCDeadCityHalo.h"

#include <cmath>
#include <filesystem>

namespace worldtest {
namespace {

using platform::gui::Value;

class CityTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        writeCityData(0, 0.0f);
        qv::CityShield::loadResources(*m_context);
        m_player = std::make_unique<qv::Player>(L"Ann", 3, 2, qv::Player::Seat::Guest, qv::Player::Kind::Human);
        m_player->setCity(1);
        m_player->setHealth(55);
    }

    void releaseWorld() override { m_city.reset(); }

    // Reads the files anew at each call, so a file removed or rewritten beforehand shows in the
    // next city.
    qv::City& build()
    {
        m_precache = readPrecache(0);
        m_city = std::make_unique<qv::City>(*m_context, *m_player, 2, 0, m_precache);
        return *m_city;
    }

    void step(float seconds, float dt = 0.25f)
    {
        for (float t = 0.0f; t < seconds; t += dt)
            m_city->update(dt);
    }

    // The shader must already be loaded: the weak handle is locked and used without a check.
    std::shared_ptr<const platform::gfx::ShaderEffect> shaderEffect(const std::string& name) const
    {
        return m_resources->getShaderFolder().get(name).lock()->getEffect();
    }

    // For cities that have a panel; getHud() is null when the panel file is missing.
    tamsic::gui::GUI& hud() const { return *m_city->getHud(); }

    std::unique_ptr<qv::Player> m_player;
    qv::CityPrecache m_precache;
    std::unique_ptr<qv::City> m_city;
};

TEST_F(CityTest, ThePanelFollowsHealthAndShield)
{
    build();
    EXPECT_EQ(panelMethods(hud()),
              (std::vector<std::string>{"SetFoe", "SetPlayerName", "SetHealth", "SetShield"}));
    EXPECT_FALSE(hud().isVisible());
    // Drops the calls made while building, so that the cases see their own calls alone.
    hud().getMovieView().clearRecords();

    struct Case {
        const char* name;
        int health;
        int shield;
        std::vector<std::string> methods;
        std::vector<Value> values;
    };
    // One city runs through the cases in order, so each starts from the values the one before
    // left. Health 55 to 60 sends the share 60 / 100 = 0.6 and the gain 5, shield 0 to 30 sends
    // 0.3 and 30. A loss sends the new share without a repair call, as shield 30 to 20 sends just
    // 0.2.
    const Case cases[] = {
        {"health +5 to 60", 60, 0, {"UpdateHealth", "RepairHealth"}, {0.6, 5u}},
        {"shield +30", 60, 30, {"UpdateShield", "RepairShield"}, {0.3, 30u}},
        {"shield -10", 60, 20, {"UpdateShield"}, {0.2}},
        {"health -60 to 0", 0, 20, {"UpdateHealth"}, {0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hud().getMovieView().clearRecords();
        // Both setters are called in every case, and the one whose value stays the same must cause
        // no panel call.
        m_player->setHealth(c.health);
        m_player->setShield(c.shield);
        EXPECT_EQ(panelMethods(hud()), c.methods);
        std::vector<Value> values;
        for (const auto& call : hud().getMovieView().methodCalls()) {
            EXPECT_TRUE(call.succeeded) << call.method;
            ASSERT_EQ(call.arguments.size(), 1u) << call.method;
            values.push_back(call.arguments.front());
        }
        ASSERT_EQ(values.size(), c.values.size());
        // The expected value decides the comparison: shares are doubles and compared with a
        // tolerance, gains are whole numbers and must match exactly. A share sent as another type
        // makes std::get throw, which fails the test too.
        for (std::size_t i = 0; i < values.size(); ++i)
            if (std::holds_alternative<double>(c.values[i]))
                EXPECT_NEAR(std::get<double>(values[i]), std::get<double>(c.values[i]), 1e-6);
            else
                EXPECT_EQ(values[i], c.values[i]);
    }
    // Health reached 0 once, in the last case.
    EXPECT_EQ(soundStarts(LOCATION_DEATH), 1);
    EXPECT_FLOAT_EQ(soundParameter(LOCATION_DEATH, "Location"), 1.0f);
}

TEST_F(CityTest, TheDomeFollowsTheShield)
{
    build();
    const qv::CityShield& dome = *m_city->getShield();
    m_player->setShield(40);
    EXPECT_EQ(dome.getState(), qv::CityShield::STATE_SPAWN);
    EXPECT_EQ(soundStarts(SHIELD_UP), 1);

    // Outside a round the dome drops without its sound.
    m_player->setShield(0);
    EXPECT_EQ(dome.getState(), qv::CityShield::STATE_DIE);
    EXPECT_EQ(soundStarts(SHIELD_DOWN), 0);

    // Shield regained while the dome dies: it rises again rather than leave the player without one.
    step(0.5f);
    m_player->setShield(10);
    EXPECT_EQ(dome.getState(), qv::CityShield::STATE_SPAWN);
    EXPECT_EQ(soundStarts(SHIELD_UP), 2);

    // The flag is the difference from the first drop: within a round, losing the shield plays the
    // sound.
    m_player->setStateFlags(qv::PLAYER_STATE_IN_ROUND);
    m_player->setShield(0);
    EXPECT_EQ(soundStarts(SHIELD_DOWN), 1);
}

TEST_F(CityTest, TheTombstoneFadesTheCityOutThenStandsAlone)
{
    build();
    const auto cityShader = shaderEffect("world.fx");
    const auto fadeShader = shaderEffect("tombstone_fx.fx");
    m_city->startTombstoneTransform(6.0f);
    m_city->startTombstoneTransform(3.0f); // ignored while one runs
    // Times and alphas of a 6 s transform. The city stays opaque until 2 s are left and then fades
    // evenly: at 5 s it is (6 - 5) / 2 = 0.5, at 5.75 s it is 0.25 / 2 = 0.125. Had the second
    // call with 3 s counted, the transform would be over before the first checkpoint.
    const std::pair<float, float> checkpoints[] = {{4.0f, 1.0f}, {5.0f, 0.5f}, {5.75f, 0.125f}};
    float time = 0.0f;
    for (const auto& [at, alpha] : checkpoints) {
        // Steps by the time since the last checkpoint: 4 s, 1 s and 0.75 s, whole numbers of
        // updates.
        step(at - time);
        time = at;
        m_city->render(0.0f, 1.0f);
        // The value reaches the shaders during render, and both must get the same alpha to fade
        // together.
        EXPECT_FLOAT_EQ(shaderFloat(cityShader, "tombstoneAlphaAmount"), alpha) << at;
        EXPECT_FLOAT_EQ(shaderFloat(fadeShader, "tombstoneAlphaAmount"), alpha) << at;
    }
    // Completes the 6 s.
    step(0.25f);
    ASSERT_TRUE(m_city->isTombstoneDone());
    // A run's log tells when the tombstone has replaced the city, and whose it is.
    EXPECT_EQ(m_log.count(tamsic::util::LogLevel::Info, L"a tombstone stands for player: Ann"), 1u);

    std::vector<std::shared_ptr<const platform::gfx::ShaderEffect>> drawn;
    for (const auto& draw : drawsOf([this] { m_city->render(0.0f, 1.0f); }))
        drawn.push_back(draw.effect);
    // The city's own shader is missing from the draws: after the fade, just the tombstone and then
    // its emblem are drawn.
    EXPECT_EQ(drawn, (std::vector<std::shared_ptr<const platform::gfx::ShaderEffect>>{shaderEffect("tombstone.fx"),
                                                                               shaderEffect("emblem.fx")}));
    EXPECT_FLOAT_EQ(shaderFloat(shaderEffect("tombstone.fx"), "tombstoneAlphaAmount"), 1.0f);

    // The emblem's spawn clip, then its idle on a loop.
    EXPECT_TRUE(m_city->getEmblemModel()->getAnimationState("spawn")->isEnabled());
    step(0.75f);
    const auto idle = m_city->getEmblemModel()->getAnimationState("idle");
    EXPECT_TRUE(idle->isEnabled());
    EXPECT_TRUE(idle->isLooping());

    m_city->startTombstoneTransform(6.0f);
    EXPECT_TRUE(m_city->isTombstoneDone()) << "ignored once done";
    // A finished transform blocks new ones until this reset, so the start below takes effect.
    m_city->resetTombstoneTransform();
    EXPECT_FALSE(m_city->isTombstoneDone());
    m_city->startTombstoneTransform(0.0f);
    EXPECT_TRUE(m_city->isTombstoneDone()) << "a duration of 0 is done at once";
}

TEST_F(CityTest, ALateJoinerBlinksAsLongAsTheFlagHolds)
{
    build();
    m_player->setStateFlags(qv::PLAYER_STATE_LATE_JOINER);
    std::vector<float> blink;
    for (int i = 0; i < 48; ++i) { // 12 s
        m_city->update(0.25f);
        blink.push_back(m_city->getBlinkAmount());
    }
    // The blink is 2 * sin(10 * t) - 1, with t the time since the last restart. The first update
    // gives t = 0.25, hence sin(2.5).
    const float first = 2.0f * std::sin(2.5f) - 1.0f;
    EXPECT_FLOAT_EQ(blink[0], first);
    // The sine restarts every 5 s: a 0 on the step the timer ends, then the first value again.
    EXPECT_EQ(blink[19], 0.0f);
    // Update 20 ends the 5 s at index 19, so index 20 is again t = 0.25.
    EXPECT_FLOAT_EQ(blink[20], first);
    EXPECT_EQ(blink[39], 0.0f);
    EXPECT_FLOAT_EQ(blink[40], first);
    // Index 47 is 12 s in. After restarts at 5 s and 10 s, t is 2, hence sin(20).
    EXPECT_FLOAT_EQ(blink[47], 2.0f * std::sin(20.0f) - 1.0f);

    m_player->setStateFlags(0);
    // The blink is worked out in update, so clearing the flag shows after the next one.
    m_city->update(0.25f);
    EXPECT_EQ(m_city->getBlinkAmount(), 0.0f);
}

TEST_F(CityTest, PanelPlaceAndMarkers)
{
    m_rules->setValue("loi4_pos_x", 0.8f);
    m_rules->setValue("loi4_pos_y", 0.25f);
    build();
    hud().getMovieView().clearRecords();

    m_city->setHudPosition(2);
    EXPECT_TRUE(panelMethods(hud()).empty());
    const auto [x2, y2] = hud().getPosition();
    // The place given is the panel's centre, while getPosition returns its corner, so half the
    // size is added before comparing.
    EXPECT_NEAR(x2 + hud().getWidth() / 2.0f, 0.5f, 1e-5);
    EXPECT_NEAR(y2 + hud().getHeight() / 2.0f, 0.5f, 1e-5);

    m_city->setHudPosition(4);
    // Place 4 flips the panel with one call, and place 2 above made no panel call at all.
    EXPECT_EQ(panelCalls(hud(), "FlipLOI"), (std::vector<std::vector<Value>>{{1}}));
    const auto [x4, y4] = hud().getPosition();
    EXPECT_NEAR(x4 + hud().getWidth() / 2.0f, 0.8f, 1e-5);
    EXPECT_NEAR(y4 + hud().getHeight() / 2.0f, 0.25f, 1e-5);

    hud().getMovieView().clearRecords();
    m_city->increaseDPCScore(0);
    m_city->showFoe();
    m_city->update(0.25f);
    m_city->showContender(); // the foe effect plays: no contender effect
    m_city->resetDPCScore();
    m_city->decreaseDPCScore(2.5f);
    m_city->update(0.25f);
    // The time appears once, after the decrease: the earlier update, run before a decrease, sent
    // none.
    EXPECT_EQ(panelMethods(hud()),
              (std::vector<std::string>{"SetContender", "SetFoe", "SetContender", "ResetDPCScore", "DecreaseDPCScore",
                                        "UpdateDPCTime"}));
    EXPECT_TRUE(m_city->getFoeEffect()->isPlaying());
    EXPECT_FALSE(m_city->getContenderEffect()->isPlaying() || m_city->getContenderEffect()->isArmed());
}

TEST_F(CityTest, GhostHaloAndSpawn)
{
    build();
    m_city->startGhostTransform(qv::City::GhostVisibility::Visible, 1.0f);
    step(0.5f);
    // The ghost amount rises evenly over the given duration: 0.5 s of 1 s is 0.5.
    EXPECT_FLOAT_EQ(m_city->getGhostAmount(), 0.5f);
    EXPECT_FALSE(m_city->getHalo()->isActive());
    step(0.5f);
    EXPECT_TRUE(m_city->getHalo()->isActive()) << "the halo spawns at the end of the ramp";

    m_city->playSpawnEffect(qv::City::SpawnKind::Resurrection);
    // Resurrecting hides the halo right away, without waiting for an update.
    EXPECT_FALSE(m_city->getHalo()->isActive());
    EXPECT_TRUE(m_city->getResEffect()->isArmed());
    step(1.0f);
    // The spawn ramp takes 2 s, so one second gives 0.5.
    EXPECT_FLOAT_EQ(m_city->getSpawnAmount(), 0.5f);
    step(1.0f);
    EXPECT_FLOAT_EQ(m_city->getSpawnAmount(), 1.0f);

    m_city->startGhostTransform(qv::City::GhostVisibility::Visible, 0.0f);
    EXPECT_TRUE(m_city->getHalo()->isActive()) << "a ghost of duration 0 shows its halo at once";
    m_city->startTombstoneTransform(-1.0f);
    EXPECT_FALSE(m_city->getHalo()->isActive()) << "a negative duration only stops the ghost";
    EXPECT_FALSE(m_city->isTombstoneDone());
}

TEST_F(CityTest, MissingPartsAreLeftOut)
{
    // Removed before the build, so that the city is made without its panel, tombstone, emblem and
    // halo.
    std::filesystem::remove("data/gui/CityInfo.gfx");
    std::filesystem::remove("data/models/tombstone.bpm");
    std::filesystem::remove("data/models/emblem.bpm");
    std::filesystem::remove("data/models/dpc_dead_city_halo.bpm");
    build();
    EXPECT_EQ(m_city->getHud(), nullptr);
    EXPECT_EQ(m_city->getTombstoneModel(), nullptr);
    // The calls from here to renderHud touch the parts that are missing, and each has to cope with
    // a null one.
    m_player->setHealth(60);
    m_player->setShield(10);
    m_city->showFoe();
    m_city->setHudPosition(4);
    m_city->decreaseDPCScore(1.0f);
    m_city->startGhostTransform(qv::City::GhostVisibility::Visible, 0.0f);
    m_city->startTombstoneTransform(0.5f);
    step(1.0f);
    // The transform runs on time and not on the model, so it finishes without a tombstone to show.
    EXPECT_TRUE(m_city->isTombstoneDone());
    m_city->render(0.0f, 1.0f);
    m_city->renderHud(0.0f);
    m_city.reset();

    // A missing city model is what a city cannot do without.
    writeLocation(0, 0.0f, "missing.bpm");
    // The throw leaves build before m_city is assigned, so the fixture has no city to release
    // afterwards.
    EXPECT_THROW(build(), std::runtime_error);
}

} // namespace
} // namespace worldtest
