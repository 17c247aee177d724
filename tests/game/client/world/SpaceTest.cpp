/*
 * Checks the reading of space files and the way a view shows a space: which idle clip a model
 * plays, what happens when spaces are switched, and where the space comes in the order of a frame.
 * The parser test stands alone and judges one file per case by its result and its log line. The
 * other tests share a fixture that writes a model with a 2 s and a 1 s clip, then write their own
 * space file and show it through the view. setSpace() replaces the space object, so anything taken
 * from the old one has to be fetched again.
 */
#include "CityTestSupport.h"

#include "game/client/world/Globe.h"

#include "engine/particles/Effect.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/ModelEntity.h"
#include "game/client/world/GameView.h"
#include "game/client/world/Space.h"
#include "game/client/world/SpaceDefParser.h"
#include "game/client/world/SpaceModelAnimationController.h"

#include <cstring>
#include <functional>

namespace worldtest {
namespace {

using tamsic::util::LogLevel;

// Uses no world fixture, since the parser needs nothing but the file and the log.
TEST(SpaceDefParserTest, Files)
{
    struct Case {
        const char* name;
        std::string text;
        std::wstring error; // empty: the file parses
        // Called when the file is expected to parse; the cases with an error pass a check that
        // does nothing.
        std::function<void(const qv::SpaceDef&)> check;
    };
    const auto nothing = [](const qv::SpaceDef&) {};
    // Leaves the braces of stars and animationClips open. A case that uses it closes its own clip
    // and then needs four more braces: for the clips, the model, models and space.
    const std::string model = "stars = { modelFile = 'stars.bpm', animationClips = { ";
    // Each failing case breaks one thing and names the line it must log. In Lua 1/0 is infinity
    // and 0/0 is not a number, so both pass as numbers and have to be caught by a separate test
    // for finite values. The case without usable clips is no error: a model may stand still.
    const std::vector<Case> cases = {
        {"every key",
         "space = { models = { " + model +
             "idle0 = { animationClip = 'drift', playBackSpeed = 0.5, looped = true }, "
             "random_idle0_0 = { animationClip = 'flash', playBackSpeed = 2 }, skip = 3 }, "
             "childModels = { 'dust' }, randomAnimationChance = 2.0 }, notAModel = 5 }, "
             "effects = { glow = { effectFile = 'glow.pe', skeleton = 'stars', bone = 'core', "
             "animationClips = { 'idle0' } } } }",
         L"",
         [](const qv::SpaceDef& def) {
             // Just one model, so the entry notAModel = 5 was passed over without failing the
             // file. The stray skip = 3 among the clips does no harm either.
             ASSERT_EQ(def.m_models.size(), 1u);
             const qv::SpaceModelDef& stars = def.m_models.at("stars");
             EXPECT_EQ(stars.m_modelFile, "stars.bpm");
             EXPECT_EQ(stars.m_animationClips.at("idle0").m_animationClip, "drift");
             EXPECT_EQ(stars.m_animationClips.at("idle0").m_playBackSpeed, 0.5f);
             EXPECT_TRUE(stars.m_animationClips.at("idle0").m_looped);
             // This clip leaves looped out, which reads as false.
             EXPECT_FALSE(stars.m_animationClips.at("random_idle0_0").m_looped);
             EXPECT_EQ(stars.m_childModels, std::vector<std::string>{"dust"});
             // A chance above 1 is kept as written, so users of the definition cannot count on a
             // range of 0 to 1.
             EXPECT_EQ(stars.m_randomAnimationChance, 2.0f) << "not clamped";
             ASSERT_EQ(def.m_effects.size(), 1u);
             EXPECT_EQ(def.m_effects[0].m_bone, "core");
         }},
        {"no clips is no animation", "space = { models = { stars = { modelFile = 's.bpm', animationClips = 4 } } }", L"",
         [](const qv::SpaceDef& def) { EXPECT_TRUE(def.m_models.at("stars").m_animationClips.empty()); }},
        {"not Lua", "space = {", L"SpaceDefParser::parseSpaceDef() - Error loading space def from file: \"s.spa\"",
         nothing},
        {"no space table", "other = {}",
         L"SpaceDefParser::parseSpaceDef() - No table called space found in file: \"s.spa\"", nothing},
        {"models not a table", "space = { models = 'x' }",
         L"SpaceDefParser::parseSpaceDef() - No models found in file: \"s.spa\"", nothing},
        {"no models", "space = { models = {} }",
         L"SpaceDefParser::parseSpaceDef() - No models defined for space: \"s.spa\"", nothing},
        {"no modelFile", "space = { models = { stars = {} } }", L"Could not find attribute: \"modelFile\"", nothing},
        {"no playBackSpeed", "space = { models = { " + model + "idle0 = { animationClip = 'a' } } } } }",
         L"SpaceDefParser::readModels() - Invalid anim clip playback speed!", nothing},
        {"a negative playBackSpeed", "space = { models = { " + model + "idle0 = { animationClip = 'a', playBackSpeed = -1 } } } } }",
         L"SpaceDefParser::readModels() - Invalid anim clip playback speed!", nothing},
        {"a playBackSpeed that is not finite",
         "space = { models = { " + model + "idle0 = { animationClip = 'a', playBackSpeed = 1/0 } } } } }",
         L"SpaceDefParser::readModels() - Invalid anim clip playback speed!", nothing},
        {"a clip name of the wrong type", "space = { models = { " + model + "idle0 = { animationClip = 3, playBackSpeed = 1 } } } } }",
         L"SpaceDefParser::readModels() - Invalid anim clip name!", nothing},
        {"a chance of the wrong type", "space = { models = { stars = { modelFile = 's.bpm', randomAnimationChance = 'x' } } }",
         L"SpaceDefParser::readModels() - Invalid random animation chance!", nothing},
        {"a chance that is not finite", "space = { models = { stars = { modelFile = 's.bpm', randomAnimationChance = 0/0 } } }",
         L"SpaceDefParser::readModels() - Invalid random animation chance!", nothing},
        {"an effect without file",
         "space = { models = { stars = { modelFile = 's.bpm' } }, effects = { e = { effectFile = '', skeleton = 's' } } }",
         L"SpaceDefParser - No effectFile specified!", nothing},
        {"an effect without skeleton",
         "space = { models = { stars = { modelFile = 's.bpm' } }, effects = { e = { effectFile = 'e.pe', skeleton = '' } } }",
         L"SpaceDefParser::readEffects() - No skeleton specified!", nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("s.spa", c.text);
        // A fresh capture for each case, so that a line logged by an earlier case cannot satisfy
        // this one.
        testsupport::LogCapture log;
        qv::SpaceDef def;
        const bool parsed = qv::SpaceDefParser::parseSpaceDef("s.spa", def);
        // Ties the return value to the expected error: the parser must report success exactly when
        // no error text is given.
        EXPECT_EQ(parsed, c.error.empty());
        if (c.error.empty())
            c.check(def);
        else
            EXPECT_TRUE(log.contains(LogLevel::Error, c.error));
    }
}

// A space of one model "stars" whose clips are listed as (state, clip, speed, looped).
std::string spaceText(const std::string& clips, float chance = 0.1f)
{
    // Also attaches the effect glow to the state idle0, so the clips passed in decide whether the
    // effect has a state to run in. The chance matters once a random idle is among the clips.
    return "space = { models = { stars = { modelFile = 'stars.bpm', randomAnimationChance = " + std::to_string(chance) +
           ", animationClips = { " + clips + " } } }, effects = { glow = { effectFile = 'glow.pe', skeleton = 'stars', "
           "animationClips = { 'idle0' } } } }\n";
}

class SpaceTest : public WorldTest {
protected:
    // Writes the model, shader and effect that spaceText() refers to. The view is not built here,
    // so a test can still add its space files first.
    void SetUp() override
    {
        WorldTest::SetUp();
        writeGlobeData();
        writeModel("stars.bpm", {{{"drift", 2.0f}, {"flash", 1.0f}}, {"root"}, "space.fx"});
        writeShader("space.fx");
        writeEffect("glow.pe", 100.0f);
    }

    void releaseWorld() override { m_view.reset(); }

    // Builds the view on first use without precaching any content. A test that needs cities has to
    // call precacheContent() itself.
    qv::GameView& view()
    {
        if (!m_view)
            m_view = std::make_unique<qv::GameView>(*m_context);
        return *m_view;
    }

    // Needs a current space with a model named "stars", as nothing on the way is checked for null.
    // The slot belongs to that space, so call this again after each setSpace().
    const qv::SpaceModelAnimationController::ModelSlot& stars() const
    {
        return *m_view->getSpace()->getAnimationController()->findSlot("stars");
    }

    std::unique_ptr<qv::GameView> m_view;
};

TEST_F(SpaceTest, ClipsPlayAtTheirSpeedAndRandomIdlesByChance)
{
    writeFile("data/spaces/slow.spa", spaceText("idle0 = { animationClip = 'drift', playBackSpeed = 0.5 }"));
    ASSERT_TRUE(view().setSpace("data/spaces/slow.spa"));
    // Keeps the animation state itself, so that the same clip can be watched across its end and
    // restart.
    const auto drift = stars().m_clip->m_clip;
    EXPECT_TRUE(view().getSpace()->findEffect("glow")->isArmed()) << "bound to idle0";
    // 15 steps of 0.25 s are 3.75 s, which at half speed bring the clip to 1.875 s, just short of
    // its end at 2 s.
    for (int i = 0; i < 15; ++i)
        view().update(0.25f);
    EXPECT_FLOAT_EQ(drift->getTime(), 1.875f) << "a 2 s clip at half speed lasts 4 s";
    view().update(0.25f);
    EXPECT_FLOAT_EQ(drift->getTime(), 0.0f) << "ended at 4 s and chose its idle again";

    // With a chance of 1 a random idle is always chosen over idle0. Of the two listed,
    // random_idle0_9 is refused with an error while the rest of the space still loads, which
    // leaves random_idle0_0 as the one choice.
    writeFile("data/spaces/random.spa",
              spaceText("idle0 = { animationClip = 'drift', playBackSpeed = 1 }, "
                        "random_idle0_0 = { animationClip = 'flash', playBackSpeed = 1 }, "
                        "random_idle0_9 = { animationClip = 'flash', playBackSpeed = 1 }",
                        1.0f));
    ASSERT_TRUE(view().setSpace("data/spaces/random.spa"));
    EXPECT_TRUE(m_log.contains(LogLevel::Error, L"Invalid space model state name - space: data/spaces/random.spa, "
                                          L"model: stars, state name: random_idle0_9"));
    // Runs 3 s of a 1 s clip. The state is read before each step, so the first choice and those
    // made after 1 s and 2 s are all seen.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(stars().m_state, 2) << "idle0 never plays";
        view().update(0.25f);
    }

    writeFile("data/spaces/loop.spa", spaceText("idle0 = { animationClip = 'flash', playBackSpeed = 1, looped = true }"));
    ASSERT_TRUE(view().setSpace("data/spaces/loop.spa"));
    // After 5 s the 1 s clip has gone round several times and the model is still in the same
    // state.
    for (int i = 0; i < 20; ++i)
        view().update(0.25f);
    EXPECT_EQ(stars().m_state, qv::SpaceModelAnimationController::STATE_IDLE0);
    EXPECT_TRUE(stars().m_clip->m_clip->isLooping());
}

TEST_F(SpaceTest, SwitchingSpaces)
{
    writeFile("data/spaces/a.spa", spaceText("idle0 = { animationClip = 'drift', playBackSpeed = 1 }"));
    EXPECT_TRUE(view().precacheSpace("data/spaces/a.spa"));
    // Drops what the precache logged, so the next check concerns setSpace() alone.
    m_log.clear();
    ASSERT_TRUE(view().setSpace("data/spaces/a.spa"));
    EXPECT_TRUE(m_log.at(LogLevel::Warning).empty());
    // Holding this pointer keeps the old space alive. Its address cannot be reused, so the
    // comparison below really tells two objects apart.
    const std::shared_ptr<qv::Space> first = view().getSpace();
    // Moves the animation off zero; otherwise a space that was kept could not be told from a new
    // one by its time.
    view().update(0.5f);

    // Twice the same name: a fresh space, its animations from the start.
    ASSERT_TRUE(view().setSpace("data/spaces/a.spa"));
    EXPECT_NE(view().getSpace(), first);
    EXPECT_EQ(stars().m_clip->m_clip->getTime(), 0.0f);

    // Never precached but it parses: one Warning, then it shows.
    writeFile("data/spaces/b.spa", spaceText("idle0 = { animationClip = 'flash', playBackSpeed = 1 }"));
    ASSERT_TRUE(view().setSpace("data/spaces/b.spa"));
    // The whole list is compared, so a second warning would fail as well.
    EXPECT_EQ(m_log.at(LogLevel::Warning),
              std::vector<std::wstring>{L"GameView::setSpace()- space: \"data/spaces/b.spa\" is not precached"});
    // Showing a space that was not precached also puts it into the precache.
    EXPECT_TRUE(view().isSpacePrecached("data/spaces/b.spa"));

    // Unknown and unparsable: two Warnings, and the old space stays.
    const std::shared_ptr<qv::Space> shown = view().getSpace();
    // The first name has no file and the second has one without models. Both must end the same
    // way.
    for (const char* name : {"data/spaces/none.spa", "data/spaces/bad.spa"}) {
        SCOPED_TRACE(name);
        writeFile("data/spaces/bad.spa", "space = { models = {} }");
        m_log.clear();
        EXPECT_FALSE(view().setSpace(name));
        EXPECT_EQ(m_log.at(LogLevel::Warning).size(), 2u);
        // Widens the name character by character, which is enough for plain ASCII paths.
        EXPECT_TRUE(m_log.contains(LogLevel::Warning, L"GameView::setSpace() - Failed to precached space: " +
                                                    std::wstring(name, name + std::strlen(name))));
        EXPECT_EQ(view().getSpace(), shown);
        // A failed name is not remembered as precached.
        EXPECT_FALSE(view().isSpacePrecached(name));
    }

    // A missing model drops that model only.
    writeFile("data/spaces/c.spa", "space = { models = { a = { modelFile = 'stars.bpm' }, b = { modelFile = 'gone.bpm' } } }");
    ASSERT_TRUE(view().setSpace("data/spaces/c.spa"));
    EXPECT_TRUE(m_log.contains(LogLevel::Error, L"Unable to load space model: gone.bpm"));
    EXPECT_EQ(view().getSpace()->getModels().size(), 1u);

    // After a reset there is no space at all, and renderSpace() has to cope with that by drawing
    // nothing.
    view().resetWorld();
    EXPECT_EQ(view().getSpace(), nullptr);
    EXPECT_TRUE(drawsOf([this] { view().renderSpace(0.0f, 1.0f); }).empty());
}

TEST_F(SpaceTest, ThePassesDrawInFrameOrder)
{
    writeFile("data/spaces/a.spa", spaceText("idle0 = { animationClip = 'drift', playBackSpeed = 1 }"));
    // Has to come before addCity(), which fails for a city without a precache.
    view().precacheContent();
    ASSERT_TRUE(view().setSpace("data/spaces/a.spa"));
    // A local of this test, while the view belongs to the fixture and lives longer. The cities are
    // therefore cleared in the last line, before the player goes.
    qv::Player player(L"Ann", 1, 0, qv::Player::Seat::Guest, qv::Player::Kind::Human);
    player.setCity(0);
    view().getGlobe()->addCity(player);
    // Gives the city a dome to draw; without a shield there would be no shield pass to find.
    player.setShield(50);

    const auto& draws = drawsOf([this] {
        view().renderSpace(0.0f, 1.0f);
        view().renderGlobe(0.0f, 1.0f);
        view().renderCityShields(0.0f, 1.0f);
        view().renderCityHuds(0.0f);
        // The panels are drawn here and not in renderCityHuds(), so this call has to come last for
        // them to lie on top.
        m_gui->renderQueued(0.0f);
    });
    const auto shader = [this](const char* name) { return m_resources->getShaderFolder().get(name).lock()->getEffect(); };
    std::vector<std::string> passes;
    // Names each draw by its shader and merges neighbours with the same name, so space, space,
    // globe, city, city becomes space, globe, city. A pass that is interrupted and resumed appears
    // twice.
    for (const auto& draw : draws) {
        std::string pass = "other";
        if (draw.effect == shader("space.fx"))
            pass = "space";
        else if (draw.effect == shader("globe.fx"))
            pass = "globe";
        else if (draw.effect == shader("world.fx"))
            pass = "city";
        else if (draw.effect == shader("shield.fx"))
            pass = "shield";
        else if (draw.kind == platform::gfx::DrawCall::Kind::Sprite || draw.effect == nullptr)
            pass = "hud";
        if (passes.empty() || passes.back() != pass)
            passes.push_back(pass);
    }
    // Gives the first place of a pass, or the length of the list if it is missing. A missing
    // globe, city or shield thus fails the comparison with the next pass; a missing hud would not,
    // which is why the last entry is checked as well.
    const auto at = [&](const std::string& pass) {
        return std::find(passes.begin(), passes.end(), pass) - passes.begin();
    };
    EXPECT_EQ(passes.front(), "space");
    EXPECT_LT(at("space"), at("globe"));
    EXPECT_LT(at("globe"), at("city"));
    EXPECT_LT(at("city"), at("shield"));
    EXPECT_LT(at("shield"), at("hud"));
    EXPECT_EQ(passes.back(), "hud");
    view().getGlobe()->clearCities();
}

} // namespace
} // namespace worldtest
