/*
 * Drives the pad and mouse ability menus against a fixture that plays the game's part, then reads
 * back what they did: the calls their movies received, the sounds started, where the camera stands
 * and the requests sent. A choice goes in through select, the stick or a movie's command and comes
 * out as movie calls and network bytes. The fixture keeps one activated pad menu over three seated
 * players; tests that need other rules or the mouse build a menu of their own after changing the
 * rules. Movie calls and sent messages pile up, so steps clear them before the ones they mean to
 * check.
 */
#include "game/client/abilityvisuals/GamepadResourceAbilityMenu.h"
#include "game/client/abilityvisuals/MouseResourceAbilityMenu.h"

#include "engine/gui/GUI.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/MovieView.h"
#include "platform/gui/Utf.h"
#include "game/shared/GameMessages.h"
#include "tests/game/client/abilityvisuals/AbilityTestContext.h"
#include "support/GameControllers.h"
#include "support/ConfigWarnings.h"
#include "support/GameDataFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace qv {
namespace {

// Islands count from the local player's slot: he sits on slot 2, so slot 3 is island 1 (3 - 2) and
// slot 5 is island 3. Island 2 stays empty, which the test of an empty island relies on. The
// fixture itself is the context handed to the menus.
class ResourceAbilityMenuTest : public abilitytest::AbilityFixture {
protected:
    void SetUp() override
    {
        AbilityFixture::SetUp();
        // The menus load this movie when they are constructed, so it has to be in place before the
        // first one is made; a failed copy ends the setup here.
        ASSERT_TRUE(testsupport::copyGameDataFile("data/gui/ResourceAbilityMenuPC.gfx"));
        addPlayer(1, 2);    // local, island 0
        addPlayer(2, 3);    // island 1
        addPlayer(3, 5);    // island 3
        m_localId = 1;
        {
            // The capture spans the construction, so a movie that fails to load is reported with
            // its logged text and not as odd results later. ADD_FAILURE does not end the setup, so
            // all captured lines come out.
            testsupport::LogCapture log(tamsic::util::LogLevel::Error);
            m_menu = std::make_unique<GamepadResourceAbilityMenu>(*this, nullptr);
            for (const auto& line : log.at(tamsic::util::LogLevel::Error))
                ADD_FAILURE() << tamsic::util::toNarrow(line);
        }
        m_menu->activate();
        // What construction and activation told the movies is dropped; a test sees the calls it
        // causes itself.
        forget();
    }

    void forget()
    {
        // Each island has a movie with its own record, so all of them are cleared.
        for (std::int32_t i = 0; i < ResourceAbilityMenu::ISLANDS; ++i)
            m_menu->getMovie(i)->getMovieView().clearRecords();
    }

    // Names of the calls the island's movie received since the last forget, in order. The movie
    // must have loaded, as the pointer is not checked.
    std::vector<std::string> movieCalls(std::int32_t island) const { return calls(*m_menu->getMovie(island)); }

    std::unique_ptr<GamepadResourceAbilityMenu> m_menu;
};

TEST(GamepadAbilityMenu, StickAnglesPickSixtyDegreeSectorsCentredOnTheMovies)
{
    // Degrees clockwise from straight up, the way the movies go round.
    const auto stick = [](double degrees, double deflection) {
        // Sine goes to x and cosine to y: 0 degrees gives (0, 1), straight up, and 90 gives (1,
        // 0), to the right.
        const double radians = degrees * std::numbers::pi / 180.0;
        return GamepadResourceAbilityMenu::islandOfStick(static_cast<float>(std::sin(radians) * deflection),
                                                         static_cast<float>(std::cos(radians) * deflection));
    };
    // A sector holds its lower edge but not its upper one: island 1 begins at 30.0, 90.0 already
    // belongs to island 2, and 270.0 is island 5 while 269.9 is still 4. Island 0 wraps over the
    // top, from 330 to 30. The stick counts from a deflection above 0.8: exactly 0.8 gives -1, no
    // island, and 0.81 picks one.
    const struct {
        double degrees;
        double deflection;
        std::int32_t island;
    } cases[] = {{0.0, 1.0, 0},   {329.9, 1.0, 5}, {330.0, 1.0, 0}, {29.9, 1.0, 0}, {30.0, 1.0, 1},
                 {90.0, 1.0, 2},  {180.0, 1.0, 3}, {270.0, 1.0, 5}, {269.9, 1.0, 4}, {0.0, 0.8, -1}, {0.0, 0.81, 0},
                 {45.0, 0.5, -1}, {359.0, 0.9, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(stick(c.degrees, c.deflection), c.island) << c.degrees << " at " << c.deflection;
}

TEST_F(ResourceAbilityMenuTest, PointingAtAnotherPlayerOpensHisMenuAndSwingsTheCamera)
{
    m_menu->select(1, ResourceAbilityMenu::CameraMove::Follow);
    EXPECT_EQ(movieCalls(1), (std::vector<std::string>{"ShowStrategyMenu", "UpdateStarLevels", "SetAmountsNeeded"}));
    // A name in the record shows that the menu made the call; whether the movie carried it out is
    // a separate answer.
    for (const auto& call : m_menu->getMovie(1)->getMovieView().methodCalls())
        EXPECT_TRUE(call.succeeded) << call.method;
    // The first argument of ShowStrategyMenu says whether the menu is the local player's own: 0
    // for a rival, 1 on island 0.
    EXPECT_EQ(m_menu->getMovie(1)->getMovieView().methodCalls()[0].arguments[0], platform::gui::Value(0));
    EXPECT_TRUE(m_menu->getMovie(1)->isVisible());
    EXPECT_EQ(starts("global/sfx/strategy/ResourceAbilityMenuOpen"), 1);
    // Slot and island differ by the local player's slot: island 1 plus 2 is slot 3.
    EXPECT_EQ(m_menu->getSelectedSlot(), 3);
    EXPECT_EQ(m_menu->getSelectedIsland(), 1);
    // Island 1 lies 60 degrees round, so x is sin(60) * 25, about 21.65.
    EXPECT_NEAR(m_menu->getCameraTarget().x, std::sin(std::numbers::pi_v<float> / 3.0f) * 25.0f, 1e-4f);
    EXPECT_FLOAT_EQ(m_menu->getCameraTarget().z, 30.0f);

    // Half the rotate time: half-way along the smooth step.
    m_menu->ResourceAbilityMenu::update(0.175f);
    // The camera left z 0 for 30 and the smooth step is 0.5 at half time, hence 15. The qualified
    // call runs the base menu's update directly, without what the pad menu adds for the stick, so
    // the selection stays as the test set it.
    EXPECT_NEAR(m_menu->getCameraPosition().z, 15.0f, 1e-3f);
    // 0.175 + 0.2 = 0.375 goes past the 0.35 seconds of the move; the camera has to stop on its
    // target, not beyond it.
    m_menu->ResourceAbilityMenu::update(0.2f);
    EXPECT_FALSE(m_menu->isCameraMoving());
    EXPECT_FLOAT_EQ(m_menu->getCameraPosition().z, 30.0f);
}

TEST_F(ResourceAbilityMenuTest, MovingToAnotherPlayerClosesTheFirstMenuBeforeOpeningTheSecond)
{
    m_menu->select(1, ResourceAbilityMenu::CameraMove::Follow);
    // Drops the first opening's calls, so movie 1's record below holds the closing alone.
    forget();
    m_menu->select(3, ResourceAbilityMenu::CameraMove::Follow);
    EXPECT_EQ(movieCalls(1), (std::vector<std::string>{"HideStrategyMenu"}));
    EXPECT_FALSE(m_menu->getMovie(1)->isVisible());
    EXPECT_EQ(movieCalls(3), (std::vector<std::string>{"ShowStrategyMenu", "UpdateStarLevels", "SetAmountsNeeded"}));
    const auto over = m_sound->getEventSystem()->getInstances("global/sfx/strategy/ResourceAbilityMenuOver");
    // Asserted before front is used, which is undefined on an empty list. The event's Location is
    // the number of the island moved to, 3.
    ASSERT_EQ(over.size(), 1u);
    float location = 0.0f;
    over.front()->getParameterValue("Location", location);
    EXPECT_EQ(location, 3.0f);
}

TEST_F(ResourceAbilityMenuTest, UntargetablePlayersAreSelectedWithoutAMenuAndEmptyIslandsDropTheSelection)
{
    // Players are listed in the order they were added, so index 1 is player 2 on island 1. With
    // flag 1 he can still be selected and the camera still swings to him, but his movie gets no
    // call and no opening sound starts.
    m_players[1]->setStateFlags(1);
    m_menu->select(1, ResourceAbilityMenu::CameraMove::Follow);
    EXPECT_TRUE(movieCalls(1).empty());
    EXPECT_EQ(starts("global/sfx/strategy/ResourceAbilityMenuOpen"), 0);
    EXPECT_EQ(m_menu->getSelectedSlot(), 3);
    EXPECT_TRUE(m_menu->isCameraMoving());

    m_menu->select(2, ResourceAbilityMenu::CameraMove::Follow); // nobody on island 2
    // With nobody there the slot goes back to -1 and the camera heads for (0, 0, 1), although it
    // was told to follow to island 2.
    EXPECT_EQ(m_menu->getSelectedSlot(), -1);
    EXPECT_EQ(m_menu->getCameraTarget(), (tamsic::util::Vector3{0.0f, 0.0f, 1.0f}));
}

TEST_F(ResourceAbilityMenuTest, ALateJoinerOpensHisOwnMenuButNobodyTargetsHim)
{
    // Flag 1 alone kept the rival's menu shut in the test before; with 0x200 beside it, on the
    // local player's own island, the menu opens all the same.
    m_players[0]->setStateFlags(1 | 0x200);
    m_menu->select(0, ResourceAbilityMenu::CameraMove::Follow);
    EXPECT_EQ(movieCalls(0), (std::vector<std::string>{"ShowStrategyMenu", "UpdateStarLevels", "SetAmountsNeeded"}));
    EXPECT_EQ(m_menu->getMovie(0)->getMovieView().methodCalls()[0].arguments[0], platform::gui::Value(1));
}

// Closing a menu tells its movie whether it was the local player's own, as opening it did; a
// selection that does not follow with the camera leaves the camera where it is.
TEST_F(ResourceAbilityMenuTest, AClosingMenuTellsItsMovieWhetherItWasTheLocalPlayersOwn)
{
    const struct {
        std::int32_t island;
        std::int32_t own;
    } cases[] = {{0, 1}, {1, 0}, {3, 0}};
    for (const auto& c : cases) {
        m_menu->select(c.island, ResourceAbilityMenu::CameraMove::Stay);
        EXPECT_FALSE(m_menu->isCameraMoving()) << c.island;
        // The opening's calls go, so that the first record below is the closing call and its first
        // argument can be read.
        forget();
        // Selecting -1 means no island, which closes the open menu.
        m_menu->select(-1, ResourceAbilityMenu::CameraMove::Stay);
        ASSERT_EQ(movieCalls(c.island), (std::vector<std::string>{"HideStrategyMenu"})) << c.island;
        EXPECT_EQ(m_menu->getMovie(c.island)->getMovieView().methodCalls()[0].arguments[0], platform::gui::Value(c.own))
            << c.island;
    }
}

// Each command the movie sends, on one's own island and on another's: the request bytes or nothing.
TEST_F(ResourceAbilityMenuTest, TheMoviesCommandsBecomeRequestsOnlyForTheRightTarget)
{
    // The kind is the request's second byte: 0 attack, 1 defense, 2 boost, 3 disrupt. Attack and
    // Disrupt go out on a rival's island, Boost and Defense on one's own; the other pairings and
    // the unknown command send nothing.
    const struct {
        std::int32_t island;
        const char* command;
        std::int32_t kind; // -1: nothing sent
    } cases[] = {{1, "Attack", 0},  {1, "Disrupt", 3}, {1, "Boost", -1},  {1, "Defense", -1}, {0, "Attack", -1},
                 {0, "Disrupt", -1}, {0, "Boost", 2},  {0, "Defense", 1}, {1, "Other", -1}};
    for (const auto& c : cases) {
        // Without this, a command that sends nothing would be judged by the request of the case
        // before.
        m_sent.clear();
        m_menu->select(-1, ResourceAbilityMenu::CameraMove::Stay);
        m_menu->select(c.island, ResourceAbilityMenu::CameraMove::Stay);
        m_menu->getMovie(c.island)->getMovieView().sendCommand(c.command, "");
        if (c.kind == -1) {
            EXPECT_TRUE(m_sent.empty()) << c.command << " on island " << c.island;
            continue;
        }
        ASSERT_EQ(m_sent.size(), 1u) << c.command;
        const tamsic::network::NetworkMessage& request = m_sent.front();
        EXPECT_EQ(request.getId(), msg::Game_PlayerResourceAbilityRequest);
        ASSERT_EQ(request.getDataSize(), 2u);
        // The first byte is the target's player id, not his island: 1 for island 0 and 2 for
        // island 1.
        EXPECT_EQ(request.getData()[0], c.island == 0 ? 1 : 2) << c.command;
        EXPECT_EQ(request.getData()[1], c.kind) << c.command;
    }
}

TEST_F(ResourceAbilityMenuTest, AChoiceKeepsTheMenuOpenUntilItsButtonIsReleased)
{
    m_menu->select(1, ResourceAbilityMenu::CameraMove::Stay);
    m_menu->getMovie(1)->getMovieView().sendCommand("Attack", "");
    // Selecting nothing closes a menu at once when no choice was made; after one it waits for the
    // button to come up.
    m_menu->select(-1, ResourceAbilityMenu::CameraMove::Stay);
    EXPECT_TRUE(m_menu->isOpen());
    // The signal carries the pad and the button. Button 4 is not the one the choice waits for, so
    // the menu stays; 10 ends the wait.
    m_input->padButtonUp.emit(0, 4);
    EXPECT_TRUE(m_menu->isOpen());
    m_input->padButtonUp.emit(0, 10);
    EXPECT_FALSE(m_menu->isOpen());
}

// The menu on an SDL game controller as pad 0: its stick opens another player's menu, its A button
// attacks him, and the menu stays until A is released.
class AbilityMenuOnAControllerTest : public ResourceAbilityMenuTest {
protected:
    // One frame. The input goes first, so that the menu sees this frame's stick and buttons and
    // not those of the frame before. The menu's full update runs here, since its reading of the
    // stick is what is tested.
    void step()
    {
        m_input->update(0.016f);
        m_menu->update(0.016f);
    }

    // Built with the fixture object, before SetUp runs, and destroyed after TearDown, so the
    // virtual pad is there for the whole test.
    testsupport::GameControllers m_controllers;
};

TEST_F(AbilityMenuOnAControllerTest, TheStickOpensAPlayersMenuAndAAttacksHim)
{
    // With no pad 0 the steps below would fail for a reason they do not name, so the test stops
    // here.
    ASSERT_TRUE(m_input->isPadConnected(0));
    testsupport::VirtualPad& pad = m_controllers.pad();
    // Island 1 lies 60 degrees clockwise of straight up; SDL's vertical axis grows downwards.
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(std::sin(std::numbers::pi / 3.0) * 32767.0));
    // x comes to 28377 and y to -16383, a deflection of about 1.0 and so above the 0.8 the menu
    // asks for.
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(-std::cos(std::numbers::pi / 3.0) * 32767.0));
    step();
    EXPECT_EQ(m_menu->getSelectedIsland(), 1);
    EXPECT_EQ(movieCalls(1), (std::vector<std::string>{"ShowStrategyMenu", "UpdateStarLevels", "SetAmountsNeeded"}));

    pad.press(SDL_CONTROLLER_BUTTON_A);
    step();
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent.front().getId(), msg::Game_PlayerResourceAbilityRequest);
    ASSERT_EQ(m_sent.front().getDataSize(), 2u);
    EXPECT_EQ(m_sent.front().getData()[0], 2); // player 2, on island 1
    EXPECT_EQ(m_sent.front().getData()[1], 0); // attack

    // The stick let go with A still held: the choice keeps the menu open until A comes up.
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    // A stick at rest picks no island, which would close the menu but for the pending choice.
    step();
    EXPECT_TRUE(m_menu->isOpen());
    pad.release(SDL_CONTROLLER_BUTTON_A);
    step();
    EXPECT_FALSE(m_menu->isOpen());
    // Still one: neither holding A over another frame nor letting it go sent a second request.
    EXPECT_EQ(m_sent.size(), 1u);
}

TEST_F(ResourceAbilityMenuTest, StarLevelsRiseWithASoundAndFallWithout)
{
    // 3999 is still level 1 and 4000 is level 2. Reaching 3999 may start the sound itself, hence
    // the clearing that follows.
    m_players[0]->setResource(ResourceKind::Attack, 3999);
    for (const auto& instance : m_sound->getEventSystem()->getInstances("global/sfx/puzzle/ResourceLevelReached"))
        instance->stop();
    // With the old instances stopped and the sound updated, the instance found in front below is
    // the one started at 4000.
    m_sound->update(0.016f);
    const std::int32_t before = starts("global/sfx/puzzle/ResourceLevelReached");
    m_players[0]->setResource(ResourceKind::Attack, 4000);
    EXPECT_EQ(m_menu->getStarLevels()[0], 2);
    const auto reached = m_sound->getEventSystem()->getInstances("global/sfx/puzzle/ResourceLevelReached");
    ASSERT_EQ(starts("global/sfx/puzzle/ResourceLevelReached"), before + 1);
    float level = 0.0f;
    reached.front()->getParameterValue("Level", level);
    EXPECT_EQ(level, 2.0f);
    // One point less drops the level to 1 again, while the count of starts stays where it was.
    m_players[0]->setResource(ResourceKind::Attack, 3999);
    EXPECT_EQ(m_menu->getStarLevels()[0], 1);
    EXPECT_EQ(starts("global/sfx/puzzle/ResourceLevelReached"), before + 1);
}

// Under each ability the menu names what the resource's amount buys once the host would start it,
// and until then the amount to collect first, by the rules' costs: with the shipped ones a missile
// costs 1000 but asks 2000, the first level's share, so the 1000 a missile leaves of 2000 buy nothing.
TEST_F(ResourceAbilityMenuTest, TheAmountToCollectFirstReadsTheRulesCosts)
{
    ASSERT_TRUE(testsupport::copyGameDataFile("data/gameRules.cfg"));
    ASSERT_TRUE(m_rules.load("data/gameRules.cfg"));
    // Reads the amounts as the movie holds them, as text, in the order attack, boost, disrupt,
    // defense; that is the order of getAmountsNeeded but not of the kinds' numbers. A variable
    // that is not set reads as an empty string and fails the comparison. The menu need not be
    // open: movie 1 is kept up to date while shut.
    const auto needsOf = [this](const ResourceAbilityMenu& menu) {
        std::vector<std::string> needs;
        for (const char* const variable : {"attackNeeded", "boostNeeded", "disruptNeeded", "defenseNeeded"})
            needs.push_back(platform::gui::utf16ToUtf8(menu.getMovie(1)->getMovieView().getVariable(variable).value_or(u"")));
        return needs;
    };
    {
        // This menu has a scope of its own, so it is stopped and gone before the costs change.
        GamepadResourceAbilityMenu menu(*this, nullptr);
        menu.activate();
        // 1000 attack falls short of the 2000 asked, while the 2000 boost set next is enough, so
        // its entry is 0.
        m_players[0]->setResource(ResourceKind::Attack, 1000);
        m_players[0]->setResource(ResourceKind::Boost, 2000);
        EXPECT_EQ(menu.getAmountsNeeded(), (std::array<std::int32_t, 4>{2000, 0, 2000, 2000}));
        EXPECT_EQ(needsOf(menu), (std::vector<std::string>{"2000", "0", "2000", "2000"}));
        menu.stop();
    }
    // Dearer abilities ask more, at their own level; one the amount pays shows its name.
    m_rules.setValue("MissileCost", 3000);
    m_rules.setValue("TripleMissileCost", 5000);
    m_rules.setValue("RadarJamCost", 2500);
    m_rules.setValue("MissileDefenseCost", -1); // refused, as the host refuses it: the default
    GamepadResourceAbilityMenu menu(*this, nullptr);
    menu.activate();
    // Attack, traced: at 2999 the missile's 3000 is still asked; 3000 pays it and gives 0; 4000 is
    // the next level, whose triple missile asks 5000; 5000 pays that. Disrupt asks the radar jam's
    // 2500 until it is reached. Boost is not set in the loop and keeps the 2000 from above, hence
    // 0 in each row.
    const struct {
        std::int32_t attack;
        std::int32_t disrupt;
        std::array<std::int32_t, 4> needs;
    } cases[] = {{1000, 1000, {3000, 0, 2500, 2000}}, {2999, 2000, {3000, 0, 2500, 2000}},
                 {3000, 2500, {0, 0, 0, 2000}}, {4000, 4000, {5000, 0, 0, 2000}}, {5000, 6000, {0, 0, 0, 2000}},
                 {6000, 0, {0, 0, 2500, 2000}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attack);
        m_players[0]->setResource(ResourceKind::Attack, c.attack);
        m_players[0]->setResource(ResourceKind::Disrupt, c.disrupt);
        // One short of 2000, so defense asks 2000 in each row: the refused -1 has not made it
        // free.
        m_players[0]->setResource(ResourceKind::Defense, 1999);
        EXPECT_EQ(menu.getAmountsNeeded(), c.needs);
    }
    // The open menu shows the amount in place of the ability's name.
    m_players[0]->setResource(ResourceKind::Attack, 2000);
    // 2000 attack is below the missile's 3000, so the amount shows and the name is hidden; at 3000
    // they change places while the menu stays open.
    menu.select(1, ResourceAbilityMenu::CameraMove::Stay);
    const platform::gui::MovieView& view = menu.getMovie(1)->getMovieView();
    // The view answers by element index, so the id is first looked up in the movie's definition.
    // An unknown id is reported as a failure, since the false returned for it would satisfy
    // EXPECT_FALSE.
    const auto shown = [&view](const std::string& id) {
        const auto& elements = view.definition().data().elements;
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (elements[i].id == id)
                return view.isShown(i);
        ADD_FAILURE() << "no element " << id;
        return false;
    };
    EXPECT_TRUE(shown("rivalFirstNeeds"));
    EXPECT_FALSE(shown("rivalFirstBuys"));
    EXPECT_EQ(needsOf(menu)[0], "3000");
    m_players[0]->setResource(ResourceKind::Attack, 3000);
    EXPECT_FALSE(shown("rivalFirstNeeds"));
    EXPECT_TRUE(shown("rivalFirstBuys"));
    menu.stop();
}

TEST_F(ResourceAbilityMenuTest, TheRadarSlidesOutWhileTheOwnIslandIsSelected)
{
    m_menu->select(0, ResourceAbilityMenu::CameraMove::Follow);
    // The slide takes 0.1 seconds: 0.05 gives 0.5, another 0.1 would make 1.5 and is held at 1.0,
    // and 0.025 after leaving the own island takes off 0.25.
    m_menu->ResourceAbilityMenu::update(0.05f);
    EXPECT_NEAR(m_menu->getSlideFactor(), 0.5f, 1e-4f);
    m_menu->ResourceAbilityMenu::update(0.1f);
    EXPECT_FLOAT_EQ(m_menu->getSlideFactor(), 1.0f);
    m_menu->select(1, ResourceAbilityMenu::CameraMove::Follow);
    m_menu->ResourceAbilityMenu::update(0.025f);
    EXPECT_NEAR(m_menu->getSlideFactor(), 0.75f, 1e-4f);
}

TEST_F(ResourceAbilityMenuTest, BadCameraTimesInTheRulesGiveTheDefaultWithAWarning)
{
    m_rules.setValue("RAMGamepadCameraRotateTime", 0.0f);
    m_rules.setValue("RadarSlideTime", -1.0f);
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    GamepadResourceAbilityMenu menu(*this, nullptr);
    const auto warnings = log.at(tamsic::util::LogLevel::Warning);
    // Other warnings may be logged too, so those with this prefix are counted: one for the zero
    // time and one for the negative.
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::wstring& line) { return line.starts_with(L"Config value out of range: "); }),
              2);
    menu.select(1, ResourceAbilityMenu::CameraMove::Follow);
    // The same half-way point as with no rule set, which shows the default of 0.35 seconds in use.
    menu.ResourceAbilityMenu::update(0.175f);
    EXPECT_NEAR(menu.getCameraPosition().z, 15.0f, 1e-3f);
}

// The mouse menu reads its camera, the radar's slide, its ring and where the mouse hits, then its move
// delay once more, and uses that last read.
TEST_F(ResourceAbilityMenuTest, TheMouseMenuReadsItsRulesInOrderAndItsMoveDelayAgainLast)
{
    std::vector<std::wstring> menuKeys;
    {
        // None of these rules is set, so a read logs its key as missing and the order of the lines
        // is the order of the reads. The filter leaves out keys that are not the menu's own.
        testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
        const MouseResourceAbilityMenu menu(*this, nullptr);
        for (const std::wstring& key : testsupport::keysWarnedMissing(log))
            if (key.starts_with(L"RAM") || key == L"RadarSlideTime")
                menuKeys.push_back(key);
    }
    const std::vector<std::wstring> order = {L"RAMMouseCameraMoveDelay", L"RAMMouseCameraZoomAmount",
        L"RAMMouseCameraRotateAmount", L"RAMMouseCameraRotateTime", L"RadarSlideTime", L"RAMMouseGUIScale",
        L"RAMMouseGUIOffset", L"RAMMouseGUIHitRadius", L"RAMMouseGUIHitOffset", L"RAMMouseCameraMoveDelay"};
    EXPECT_EQ(menuKeys, order);

    // An unusable delay is refused at both reads.
    m_rules.setValue("RAMMouseCameraMoveDelay", -1.0f);
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    const MouseResourceAbilityMenu menu(*this, nullptr);
    EXPECT_EQ(log.count(L"Config value out of range: \"RAMMouseCameraMoveDelay\""), 2u);
}

// The rules may make the menus larger, but never so small that their text cannot be read, nor so
// large that they cover the board. A scale that is not finite is no scale: the smallest, the default.
TEST_F(ResourceAbilityMenuTest, TheRulesMenuScaleIsHeldBetweenReadableAndClearOfTheBoard)
{
    // 1 and 2 are both accepted without a warning. 0.5 and -3 are raised to 1, and 2.5 is lowered
    // to 2. Infinity does not count as very large: like NaN it gives 1, not 2.
    const struct {
        float rule;
        float used;
        bool warned;
    } cases[] = {{1.0f, 1.0f, false}, {1.5f, 1.5f, false}, {2.0f, 2.0f, false}, {0.5f, 1.0f, true},
                 {-3.0f, 1.0f, true}, {std::nanf(""), 1.0f, true}, {2.5f, 2.0f, true},
                 {std::numeric_limits<float>::infinity(), 1.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        m_rules.setValue("RAMMouseGUIScale", c.rule);
        testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
        EXPECT_EQ(readRulesGuiScale(m_rules, "RAMMouseGUIScale"), c.used);
        EXPECT_EQ(log.at(tamsic::util::LogLevel::Warning).empty(), !c.warned);
    }
    // The mouse and the pad menus use the rule's scale as held.
    m_rules.setValue("RAMMouseGUIScale", 0.25f);
    m_rules.setValue("RAMGamepadGUIScale", 0.25f);
    const MouseResourceAbilityMenu mouse(*this, nullptr);
    const GamepadResourceAbilityMenu pad(*this, nullptr);
    // 0.25 is held at 1, the scale the fixture's menu got with no rule set, so the movies come out
    // equally high. The casts give the list one pointer type for two different classes.
    for (const ResourceAbilityMenu* menu : {static_cast<const ResourceAbilityMenu*>(&mouse), static_cast<const ResourceAbilityMenu*>(&pad)})
        EXPECT_FLOAT_EQ(menu->getMovie(0)->getHeight(), m_menu->getMovie(0)->getHeight());
}

TEST_F(ResourceAbilityMenuTest, AMissingMovieLeavesItsIslandOutWithALine)
{
    // Removed after the fixture's own menu has loaded, so the menu made below is the one that
    // misses it.
    std::filesystem::remove("data/gui/ResourceAbilityMenuPC.gfx");
    testsupport::LogCapture log(tamsic::util::LogLevel::Error);
    GamepadResourceAbilityMenu menu(*this, nullptr);
    EXPECT_FALSE(log.at(tamsic::util::LogLevel::Error).empty());
    menu.activate();
    // There is no movie to open, yet the player on slot 3 is still found, and select and stop have
    // to get by without one.
    menu.select(1, ResourceAbilityMenu::CameraMove::Follow);
    EXPECT_EQ(menu.getSelectedSlot(), 3);
    menu.stop();
}

// With the mouse the first button fires Attack on a rival and Boost on oneself, the second Disrupt
// and Defense, the other way round with swapped buttons; the menu names the buttons and keys that
// fire each of the two abilities it offers, and the pad's letters only on the pad.
TEST_F(ResourceAbilityMenuTest, TheMouseMenusButtonsFireTheAbilitiesItNames)
{
    // Button 0 is the first and 1 the second. Take flipped 1 on island 0: button 1 fires kind 2,
    // boost, and the movie shows ownMouseSwapped.
    const struct {
        std::int32_t flipped;
        std::int32_t island;
        std::int32_t button;
        std::int32_t kind;
        const char* shown;
    } cases[] = {{0, 1, 0, 0, "rivalMouseUsual"}, {0, 1, 1, 3, "rivalMouseUsual"}, {0, 0, 0, 2, "ownMouseUsual"},
                 {0, 0, 1, 1, "ownMouseUsual"},   {1, 1, 1, 0, "rivalMouseSwapped"}, {1, 1, 0, 3, "rivalMouseSwapped"},
                 {1, 0, 1, 2, "ownMouseSwapped"}, {1, 0, 0, 1, "ownMouseSwapped"}};
    const auto indexOf = [](const platform::gui::MovieView& view, const std::string& id) {
        const auto& elements = view.definition().data().elements;
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (elements[i].id == id)
                return i;
        ADD_FAILURE() << "no element " << id;
        return std::size_t{0};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + " button " + std::to_string(c.button));
        // Each case sets the flag and then makes a new menu, so no menu outlives a change of the
        // setting.
        m_flippedMouseButtons = c.flipped;
        MouseResourceAbilityMenu menu(*this, nullptr);
        menu.activate();
        m_sent.clear();
        menu.select(c.island, ResourceAbilityMenu::CameraMove::Stay);
        platform::gui::MovieView& view = menu.getMovie(c.island)->getMovieView();
        // One group of the six may be visible: the one that fits the device, whose island it is
        // and whether the buttons are swapped.
        for (const char* group : {"rivalPad", "ownPad", "rivalMouseUsual", "rivalMouseSwapped", "ownMouseUsual",
                                  "ownMouseSwapped"})
            EXPECT_EQ(view.isShown(indexOf(view, group)), std::string(group) == c.shown) << group;
        platform::gui::InputEvent press;
        press.type = platform::gui::EventType::MouseDown;
        press.button = c.button;
        // The press goes to the movie's view; the request it leads to comes back through the menu
        // into m_sent.
        view.handleEvent(press);
        ASSERT_EQ(m_sent.size(), 1u);
        EXPECT_EQ(m_sent.front().getData()[1], c.kind);
    }

    // On the pad the menu shows the pad's letters.
    m_menu->select(1, ResourceAbilityMenu::CameraMove::Stay);
    const platform::gui::MovieView& padView = m_menu->getMovie(1)->getMovieView();
    EXPECT_TRUE(padView.isShown(indexOf(padView, "rivalPadFirst")));
    EXPECT_FALSE(padView.isShown(indexOf(padView, "rivalMouseUsualFirst")));
}

TEST_F(ResourceAbilityMenuTest, TheMouseHitsAMovieWithinItsRadius)
{
    MouseResourceAbilityMenu menu(*this, nullptr);
    // Island 0's movie sits at y 0.2 and island 3's opposite at 0.8, with y growing downwards.
    // 0.2999 hits and 0.3001 misses, a radius of 0.1, and the middle belongs to no movie.
    EXPECT_EQ(menu.islandAt(0.5f, 0.2f), 0);
    EXPECT_EQ(menu.islandAt(0.5f, 0.2999f), 0);
    EXPECT_EQ(menu.islandAt(0.5f, 0.3001f), -1);
    EXPECT_EQ(menu.islandAt(0.5f, 0.8f), 3);
    EXPECT_EQ(menu.islandAt(0.5f, 0.5f), -1);
}

} // namespace
} // namespace qv
