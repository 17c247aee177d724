#include "game/client/modes/ChatPanel.h"

#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "game/shared/ChatLine.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Window.h"
#include "platform/gfx/WindowMessage.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/Renderer.h"
#include "support/GuiFixture.h"
#include "support/ScreenRects.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using testsupport::ScreenSize;

// The chat as the game places it, in the lower left corner, over the shipped movie.
class ChatPanelTest : public guitest::GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        std::filesystem::copy_file(std::filesystem::path(QV_SOURCE_DIR) / "data/gui/Chat.gfx", "data/gui/Chat.gfx");
    }

    // The chat's list drawn anew; what it drew, its letters in order.
    std::u32string drawnNow(tamsic::gui::GUI& movie) const
    {
        movie.render(0.0f, nullptr, tamsic::gui::ViewportFlags::Clear, tamsic::gui::RenderTiming::Immediate);
        return drawnLines(movie);
    }

    // The wheel turned over the middle of the chat's lines as a player turns it: through the window and
    // the input system.
    void turnTheWheelOverTheLines(const tamsic::gui::GUI& movie, std::int32_t notches) const
    {
        const platform::gui::MovieView& view = movie.getMovieView();
        platform::gui::Viewport viewport;
        view.getViewport(viewport);
        const auto& elements = view.definition().data().elements;
        const auto lines = std::find_if(elements.begin(), elements.end(), [](const auto& element) { return element.id == "lines"; });
        ASSERT_NE(lines, elements.end());
        const platform::gui::PixelRect rect = view.layout()[static_cast<std::size_t>(lines - elements.begin())];
        platform::gfx::Window& window = *m_render->getWindowHandle();
        window.injectMouseMove(viewport.left + static_cast<std::int32_t>(rect.centreX()),
                               viewport.top + static_cast<std::int32_t>(rect.centreY()));
        m_input->update(1.0f / 60.0f);
        window.injectMouseWheel(notches * platform::gfx::WHEEL_NOTCH);
        m_input->update(1.0f / 60.0f);
    }

    // What the list of lines drew in the last frame, its letters in order.
    std::u32string drawnLines(const tamsic::gui::GUI& movie) const
    {
        const auto& elements = movie.getMovieView().definition().data().elements;
        std::u32string drawn;
        for (const platform::gui::Quad& quad : m_guiSystem->getRenderer().lastQuads())
            if (quad.kind == platform::gui::Quad::Kind::Glyph && elements[static_cast<std::size_t>(quad.element)].id == "lines")
                drawn += quad.character;
        return drawn;
    }
};

std::u32string lettersOf(const std::wstring& text)
{
    std::u32string letters;
    for (const wchar_t c : text)
        if (c != L' ')
            letters += static_cast<char32_t>(c);
    return letters;
}

} // namespace

// A line as long as the chat's field takes, of words, after a name as long as a profile takes, shows
// whole below the lines before it on every screen the options offer: its name, every word, nothing
// cut, the panel in its corner. The lines before it scroll away.
TEST_F(ChatPanelTest, ALineAsLongAsTheFieldTakesShowsWholeOnEveryScreen)
{
    const std::wstring name = L"Magnus Wikström";
    const std::wstring line =
        L"Good game, everyone! Shall we play one more round against the hard bots, or would anyone else like to host the next one?";
    ASSERT_EQ(line.size(), qv::MAX_CHAT_LINE_LENGTH);
    const ScreenSize screens[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 800}, {1280, 1024}, {1920, 1080}};
    for (const ScreenSize& screen : screens) {
        SCOPED_TRACE(screen);
        start(screen.width, screen.height);
        std::shared_ptr<tamsic::gui::GUI> movie = m_guiSystem->loadGUI("data/gui/Chat.gfx", tamsic::gui::AspectMode::Stretch);
        ASSERT_NE(movie, nullptr);
        {
            const qv::ChatPanel chat(movie, qv::ChatPanel::Audience::Players);
            chat.addStatus(L"Kira", qv::ChatPanel::Status::BotJoined);
            chat.addChatLine(L"Tomas Lind", L"Hej Zofia, redo?");
            chat.addChatLine(name, line);
            ASSERT_EQ(m_render->getDevice()->beginScene(), platform::gfx::Result::Ok);
            movie->render(0.0f, nullptr, tamsic::gui::ViewportFlags::Clear, tamsic::gui::RenderTiming::Immediate);
            const std::u32string drawn = drawnLines(*movie);
            EXPECT_TRUE(drawn.ends_with(lettersOf(name + L": " + line))) << std::string(drawn.begin(), drawn.end());
            EXPECT_EQ(drawn.find(U'\u2026'), std::u32string::npos);
            const std::vector<testsupport::ScreenRect> rects = testsupport::shownElements("chat", movie.get(), 12.0f);
            ASSERT_FALSE(rects.empty());
            for (const testsupport::ScreenRect& rect : rects) {
                EXPECT_GE(rect.left, 0.0f) << rect.name;
                EXPECT_LE(rect.bottom, static_cast<float>(screen.height) + 0.5f) << rect.name;
            }
        }
        movie.reset();
        stop();
    }
}

// Bots and players who come and go after a line as long as the field takes leave its start, with the
// name of who said it, at the top of the chat, for as long as any of it shows. The wheel over the chat,
// turned as a player turns it, scrolls back until that line shows whole, and no further; turned
// towards him, back to the newest lines.
TEST_F(ChatPanelTest, LinesAfterALongLineKeepItsSenderInViewAndTheWheelScrollsBackToIt)
{
    const std::wstring name = L"Magnus Wikström";
    const std::wstring line =
        L"Good game, everyone! Shall we play one more round against the hard bots, or would anyone else like to host the next one?";
    const std::wstring later[] = {L"Kira joined the game as a bot", L"Dino joined the game as a bot",
                                  L"Zofia Lis left the game", L"Sven Ek joined the game"};
    for (const ScreenSize& screen : {ScreenSize{640, 480}, ScreenSize{1280, 720}}) {
        SCOPED_TRACE(screen);
        start(screen.width, screen.height);
        m_guiSystem->setTranslationFile((std::filesystem::path(QV_SOURCE_DIR) / "data/localization/translate_en.lang").string());
        std::shared_ptr<tamsic::gui::GUI> movie = m_guiSystem->loadGUI("data/gui/Chat.gfx", tamsic::gui::AspectMode::Stretch);
        ASSERT_NE(movie, nullptr);
        {
            const qv::ChatPanel chat(movie, qv::ChatPanel::Audience::Players);
            chat.addChatLine(name, line);
            ASSERT_EQ(m_render->getDevice()->beginScene(), platform::gfx::Result::Ok);
            const std::u32string said = lettersOf(name + L": " + line);
            ASSERT_EQ(drawnNow(*movie), said);
            std::u32string joins;
            for (const std::wstring& each : later)
                joins += lettersOf(each);
            const std::u32string sender = lettersOf(name + L":");
            chat.addStatus(L"Kira", qv::ChatPanel::Status::BotJoined);
            chat.addStatus(L"Dino", qv::ChatPanel::Status::BotJoined);
            const std::u32string cut = drawnNow(*movie);
            EXPECT_TRUE(cut.starts_with(sender)) << std::string(cut.begin(), cut.end());
            EXPECT_TRUE(cut.ends_with(U"\u2026" + lettersOf(later[0]) + lettersOf(later[1])));
            chat.addStatus(L"Zofia Lis", qv::ChatPanel::Status::Left);
            chat.addStatus(L"Sven Ek", qv::ChatPanel::Status::Joined);
            const std::u32string newest = drawnNow(*movie);
            EXPECT_TRUE(newest.starts_with(sender)) << std::string(newest.begin(), newest.end());
            EXPECT_TRUE(newest.ends_with(U"\u2026" + joins));

            ASSERT_NO_FATAL_FAILURE(turnTheWheelOverTheLines(*movie, 10));
            const std::u32string back = drawnNow(*movie);
            EXPECT_TRUE(back.starts_with(said)) << std::string(back.begin(), back.end());
            EXPECT_EQ(back.find(U'\u2026'), std::u32string::npos);
            ASSERT_NO_FATAL_FAILURE(turnTheWheelOverTheLines(*movie, -10));
            EXPECT_EQ(drawnNow(*movie), newest);
        }
        movie.reset();
        stop();
    }
}
