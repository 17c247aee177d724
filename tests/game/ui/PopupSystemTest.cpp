/*
 * Exercises the queue of modal popups that PopupSystem shows through one info box movie. A test
 * asks for popups with show(), lets update() bring up the next one, and plays the movie's part by
 * sending a command, which reaches the popup's callback as a Response. Most tests use a small
 * scripted movie that records the screen number; the last uses the shipped one with real key
 * input. Checked throughout are the order of the queue, that a withdrawn popup's callback stays
 * silent, and that input to the game and to other movies is switched off and given back.
 */
#include "game/ui/PopupSystem.h"

#include "engine/gui/GUI.h"
#include "game/context/GameContext.h"
#include "platform/gfx/Window.h"
#include "platform/gui/MovieView.h"
#include "support/GameDataFiles.h"
#include "support/GuiFixture.h"
#include "support/LogCapture.h"
#include "support/OwnTestFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qv::PopupSystem;
using Response = qv::PopupSystem::Response;

constexpr float FRAME_STEP = 1.0f / 60.0f;

// A stand-in info box: it records the screen asked for and sends what the test makes it send.
testsupport::MovieSource scriptedInfoBox()
{
    // The movie starts hidden, so its becoming visible is the popup system's doing. ShowInfoScreen
    // keeps its argument in the variable that screen() reads back.
    testsupport::MovieSource source;
    source.visible = false;
    source.body = "var screen 0\nmethod ShowInfoScreen nothing\nset ShowInfoScreen screen\n";
    return source;
}

class PopupSystemTest : public guitest::GuiFixture {
protected:
    void SetUp() override
    {
        m_folder = std::make_unique<testsupport::OwnTestFolder>(); // one test's info box is never another's
        GuiFixture::SetUp();
        // The GUI system must be there before the context is built, as the context is given its
        // pointer.
        start();
        qv::GameContext::Systems systems;
        systems.guiSystem = m_guiSystem.get();
        m_context = std::make_unique<qv::GameContext>(systems);
    }

    void TearDown() override
    {
        // The popup system refers to both the context and the GUI system, so it goes first. The
        // folder holding the movie files goes last, after the fixture has let go of everything
        // loaded from it.
        m_popups.reset();
        m_other.reset();
        m_context.reset();
        GuiFixture::TearDown();
        m_folder.reset();
    }

    void create(bool withMovie = true)
    {
        // The movie has to be written before the constructor below, which loads it. Without it the
        // popup system starts with no info box.
        if (withMovie)
            testsupport::writeMovie("data/gui/InfoBox.gfx", scriptedInfoBox());
        m_popups = std::make_unique<PopupSystem>(*m_guiSystem, *m_context);
    }

    // The info box: the GUI the popup system loaded (the first one registered after the other movie).
    tamsic::gui::GUI& infoBox() const
    {
        for (tamsic::gui::GUI* gui : m_guiSystem->getGUIs())
            if (gui->getName().find("InfoBox") != std::string::npos)
                return *gui;
        // Throwing makes a test fail at this point, where returning a reference to nothing would
        // be undefined.
        throw std::runtime_error("no info box");
    }

    // A movie without the variable gives "?", which matches no screen number, so a comparison
    // fails instead of reading an empty optional.
    std::u16string screen() const { return infoBox().getMovieView().getVariable("screen").value_or(u"?"); }
    // Sends the command as the movie would; the callback has already run when this returns, so
    // tests can check its effects on the next line.
    void answer(const std::string& command) { infoBox().getMovieView().sendCommand(command, ""); }

    // A callback that notes its popup's answers.
    PopupSystem::ResponseCallback noting(std::vector<Response>& into)
    {
        // The list is held by reference, so it must outlive the popup or at least its last
        // possible answer.
        return [&into](Response response) { into.push_back(response); };
    }

    std::unique_ptr<testsupport::OwnTestFolder> m_folder;
    std::unique_ptr<qv::GameContext> m_context;
    std::unique_ptr<PopupSystem> m_popups;
    std::unique_ptr<tamsic::gui::GUI> m_other;
};

TEST_F(PopupSystemTest, PopupsAreShownOneAfterTheOtherWithRisingHandles)
{
    create();
    std::vector<Response> first, second;
    // Handles count up from 0 in the order of the calls, whether or not the popup has been shown
    // yet.
    EXPECT_EQ(m_popups->show(12, noting(first)), 0);
    EXPECT_EQ(m_popups->show(13, noting(second)), 1);
    EXPECT_EQ(m_popups->show(14, nullptr), 2);
    EXPECT_FALSE(infoBox().isVisible()); // nothing shows before an update
    EXPECT_FALSE(m_popups->isShowing());

    m_popups->update(FRAME_STEP);
    EXPECT_TRUE(infoBox().isVisible());
    EXPECT_TRUE(m_popups->isShowing());
    EXPECT_EQ(screen(), u"12");
    m_popups->update(FRAME_STEP); // the second waits for the first's answer
    EXPECT_EQ(screen(), u"12");

    answer("Yes");
    EXPECT_EQ(first, std::vector<Response>{Response::Yes});
    EXPECT_FALSE(infoBox().isVisible());
    EXPECT_FALSE(m_popups->isShowing());
    // An answer only closes the current popup; the next in the queue comes up at the following
    // update().
    m_popups->update(FRAME_STEP);
    EXPECT_EQ(screen(), u"13");
    answer("No");
    m_popups->update(FRAME_STEP);
    EXPECT_EQ(screen(), u"14");
    answer("Cancel"); // an empty callback: the popup just closes
    EXPECT_FALSE(m_popups->isShowing());
    EXPECT_EQ(second, std::vector<Response>{Response::No});
}

TEST_F(PopupSystemTest, CommandsMapToAnswersAndOthersAreIgnored)
{
    create();
    struct Case {
        std::string command;
        Response response;
    };
    for (const Case& test : {Case{"Ok", Response::Ok}, Case{"Cancel", Response::Cancel}, Case{"Yes", Response::Yes},
                             Case{"No", Response::No}}) {
        SCOPED_TRACE(test.command);
        std::vector<Response> answers;
        m_popups->show(5, noting(answers));
        m_popups->update(FRAME_STEP);
        answer("Maybe"); // unknown: the popup stays
        // Commands are matched with their case, so "ok" is as unknown as "Maybe" and leaves the
        // popup open.
        answer("ok");
        EXPECT_TRUE(m_popups->isShowing());
        answer(test.command);
        EXPECT_EQ(answers, std::vector<Response>{test.response});
        answer(test.command); // nothing is shown any more: no second answer
        EXPECT_EQ(answers.size(), 1u);
    }
}

TEST_F(PopupSystemTest, DismissWithdrawsShownAndQueuedPopupsWithoutTheirCallbacks)
{
    create();
    std::vector<Response> answers;
    // These get handles 0, 1 and 2. After the update below, 7 is on screen while 8 and 9 wait.
    const int shown = m_popups->show(7, noting(answers));
    const int queued = m_popups->show(8, noting(answers));
    const int last = m_popups->show(9, noting(answers));
    m_popups->update(FRAME_STEP);

    // Withdrawing a waiting popup must not disturb the one shown. The handles -1 and 42 were never
    // given out here, so dismissing them changes nothing.
    m_popups->dismiss(queued);
    m_popups->dismiss(-1);
    m_popups->dismiss(42);
    EXPECT_EQ(screen(), u"7");
    EXPECT_TRUE(m_popups->isShowing());

    // Dismissing the shown popup closes it and gives the game its input back at once, without
    // waiting for an update.
    m_popups->dismiss(shown);
    EXPECT_FALSE(m_popups->isShowing());
    EXPECT_TRUE(m_context->m_gameInputEnabled);
    m_popups->dismiss(shown); // already gone
    m_popups->update(FRAME_STEP);
    EXPECT_EQ(screen(), u"9"); // the queued 8 never came
    m_popups->dismiss(last);
    m_popups->update(FRAME_STEP);
    EXPECT_FALSE(m_popups->isShowing());
    // All three requests share this list, so it being empty shows that no form of withdrawal ran a
    // callback.
    EXPECT_TRUE(answers.empty());
}

TEST_F(PopupSystemTest, WithoutTheMovieNothingIsShownAndCallbacksNeverRun)
{
    testsupport::LogCapture log;
    create(false);
    bool called = false;
    // With no movie the request is turned down rather than queued, which the caller can tell from
    // NO_HANDLE. The calls that follow must then do nothing, and the game input must stay on,
    // since no answer could ever switch it back.
    EXPECT_EQ(m_popups->show(24, [&called](Response) { called = true; }), PopupSystem::NO_HANDLE);
    m_popups->update(FRAME_STEP);
    m_popups->dismiss(PopupSystem::NO_HANDLE);
    m_popups->closeCurrent();
    m_popups->render(FRAME_STEP);
    EXPECT_FALSE(m_popups->isShowing());
    EXPECT_TRUE(m_context->m_gameInputEnabled);
    EXPECT_FALSE(called);
}

TEST_F(PopupSystemTest, WhileShownOnlyTheInfoBoxTakesInputAndTheGameInputIsOff)
{
    // A second movie that takes input is loaded first, so there is something besides the info box
    // for the popup to shut out.
    m_other = load("Menu.gfx", testsupport::MovieSource{});
    create();
    m_popups->show(16, nullptr);
    m_popups->update(FRAME_STEP);
    EXPECT_FALSE(m_context->m_gameInputEnabled);
    EXPECT_FALSE(m_other->isInputEnabled());
    EXPECT_TRUE(infoBox().isInputEnabled());

    answer("Ok");
    // The answer alone restores the game input and the other movie, with no update in between. The
    // info box keeps its own input enabled.
    EXPECT_TRUE(m_context->m_gameInputEnabled);
    EXPECT_TRUE(m_other->isInputEnabled());
    EXPECT_TRUE(infoBox().isInputEnabled());
}

TEST_F(PopupSystemTest, TheGameInputComesBackAsItWasBeforeNestedPopupsAndUnderThePauseMenu)
{
    create();
    // Two popups, the second asked for while the first is shown.
    m_popups->show(1, nullptr);
    m_popups->update(FRAME_STEP);
    m_popups->show(2, nullptr);
    // Though the second popup is already queued, the game input is on again between this answer
    // and the next update, which then switches it off anew.
    answer("Ok");
    EXPECT_TRUE(m_context->m_gameInputEnabled);
    m_popups->update(FRAME_STEP);
    EXPECT_FALSE(m_context->m_gameInputEnabled);
    answer("Ok");
    EXPECT_TRUE(m_context->m_gameInputEnabled);

    // The pause menu holds the gate closed; a popup over it leaves it closed.
    m_context->pushGameInputDisabled();
    m_popups->show(24, nullptr);
    m_popups->update(FRAME_STEP);
    answer("Ok");
    EXPECT_FALSE(m_context->m_gameInputEnabled);
    m_context->popGameInput();
    EXPECT_TRUE(m_context->m_gameInputEnabled);
}

TEST_F(PopupSystemTest, ACallbackRunsWhileItsPopupIsCurrentAndMayCloseItOrAskForAnother)
{
    create();
    struct Case {
        std::string name;
        std::function<void(PopupSystem&, int)> insideCallback;
    };
    const std::vector<Case> cases{
        {"nothing", [](PopupSystem&, int) {}},
        {"closeCurrent", [](PopupSystem& popups, int) { popups.closeCurrent(); }},
        {"dismiss", [](PopupSystem& popups, int handle) { popups.dismiss(handle); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The callback captures these by reference. The handle is set when show() returns, which
        // is before the callback can run, because that takes an update and an answer.
        int handle = PopupSystem::NO_HANDLE;
        bool wasShowing = false;
        int next = PopupSystem::NO_HANDLE;
        // The callback owns a large capture, so a request freed during its own call shows under the sanitizer.
        auto payload = std::make_shared<std::vector<int>>(1000, 7);
        handle = m_popups->show(18, [&, payload](Response) {
            wasShowing = m_popups->isShowing();
            // Closing or dismissing from inside the callback must not close the popup a second
            // time afterwards, nor give back the input twice.
            test.insideCallback(*m_popups, handle);
            // Asked for after the popup may already have been closed, to check that a request made
            // at this moment is queued and not lost.
            next = m_popups->show(11, nullptr);
            EXPECT_EQ(payload->at(999), 7);
        });
        // The callback's copy is now the only owner of the payload, so it lives exactly as long as
        // the stored callback does.
        payload.reset();
        m_popups->update(FRAME_STEP);
        answer("Cancel");
        EXPECT_TRUE(wasShowing);
        EXPECT_FALSE(m_popups->isShowing()); // the asked-for popup waits for the next update
        EXPECT_TRUE(m_context->m_gameInputEnabled);
        EXPECT_TRUE(infoBox().isInputEnabled());
        m_popups->update(FRAME_STEP);
        EXPECT_EQ(screen(), u"11");
        // Withdraws the follow-up popup, so the next case starts with nothing shown and nothing
        // queued.
        m_popups->dismiss(next);
        EXPECT_TRUE(m_context->m_gameInputEnabled);
    }
}

TEST_F(PopupSystemTest, TheShippedInfoBoxHasAScreenForEveryNumberAndAnswersByKeyboardAndPad)
{
    ASSERT_TRUE(testsupport::copyGameDataFile("data/gui/InfoBox.gfx"));
    ASSERT_TRUE(testsupport::copyGameDataFile("data/localization/translate_en.lang"));
    // The translation is set before the popup system loads the movie, so the texts read below are
    // the translated ones.
    m_guiSystem->setTranslationFile("data/localization/translate_en.lang");
    m_popups = std::make_unique<PopupSystem>(*m_guiSystem, *m_context);
    // The numbers are not continuous: 19, 20 and 28 to 30 are left out. For each one listed the
    // movie must have three texts, for 16 these being Info16Title, Info16Text and Info16Buttons.
    for (const int number : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25, 26, 27, 31}) {
        SCOPED_TRACE(number);
        for (const char* part : {"Title", "Text", "Buttons"}) {
            const std::optional<std::u16string> text =
                infoBox().getMovieView().getText("Info" + std::to_string(number) + part);
            ASSERT_TRUE(text.has_value());
            EXPECT_EQ(text->find(u'$'), std::u16string::npos); // translated
        }
    }

    // A popup given a name hands it to the movie before its screen comes up.
    m_popups->show(27, {}, L"Broken");
    m_popups->update(FRAME_STEP);
    EXPECT_EQ(screen(), u"27");
    EXPECT_EQ(infoBox().getMovieView().getVariable("argument"), std::optional<std::u16string>(u"Broken"));
    // Clears the named popup away, so that popup 16 below is not left waiting behind it.
    m_popups->closeCurrent();

    // Each popup is answered once it has shown for half a second, as the game's loop updates its movies;
    // a key struck as it comes (the second of a double press meant for the screen before) is not taken.
    const auto strike = [this](std::int32_t key) {
        // Press and release are both injected before the single input update, so one call stands
        // for one complete key stroke.
        m_render->getWindowHandle()->injectKeyDown(static_cast<std::uint32_t>(key));
        m_render->getWindowHandle()->injectKeyUp(static_cast<std::uint32_t>(key));
        m_input->update(FRAME_STEP);
    };
    const auto shown = [this](int popupNumber, PopupSystem::ResponseCallback callback) {
        m_popups->show(popupNumber, std::move(callback));
        m_popups->update(FRAME_STEP);
    };
    const auto read = [this] {
        // 40 frames of a sixtieth of a second are about 0.67 seconds, comfortably past the half
        // second during which the movie takes no answer.
        for (int frame = 0; frame < 40; ++frame)
            m_guiSystem->update(FRAME_STEP);
    };
    std::vector<Response> answers;
    shown(16, noting(answers));
    EXPECT_EQ(screen(), u"16");
    strike(27);
    // The early stroke must be dropped and not kept for later: after the wait the same key gives
    // one Cancel, not two.
    EXPECT_EQ(answers, std::vector<Response>{});
    read();
    strike(27);
    EXPECT_EQ(answers, std::vector<Response>{Response::Cancel});

    shown(24, noting(answers));
    // This stroke falls in the waiting time as well, so of the two only the second adds an Ok to
    // the list.
    strike(13);
    read();
    strike(13);
    EXPECT_EQ(answers, (std::vector<Response>{Response::Cancel, Response::Ok}));

    // Pad buttons reach a movie as the keys they stand for.
    for (const tamsic::media::PadButton button : {tamsic::media::PadButton::A, tamsic::media::PadButton::B}) {
        shown(31, noting(answers));
        read();
        strike(tamsic::gui::GUI::padButtonToKey(static_cast<std::int32_t>(button)));
    }
    // The list has been growing since popup 16: Cancel and Ok from the keys, then Ok from pad
    // button A and Cancel from B.
    EXPECT_EQ(answers, (std::vector<Response>{Response::Cancel, Response::Ok, Response::Ok, Response::Cancel}));
}

} // namespace
