#include "game/client/modes/ChatPanel.h"

#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "game/shared/ChatLine.h"
#include "platform/gfx/Device.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/Renderer.h"
#include "support/GuiFixture.h"
#include "support/ScreenRects.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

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
