#include "platform/gfx/Device.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/MovieParser.h"
#include "platform/gui/MovieView.h"
#include "platform/gui/Renderer.h"
#include "platform/gui/Translator.h"
#include "platform/gui/Utf.h"
#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

using namespace platform::gui;

namespace {

const std::filesystem::path GUI_FOLDER = std::filesystem::path(QV_SOURCE_DIR) / "data/gui";
const std::string FONT_LIBRARY = "fonts_en.gfx";

// The English texts, "Key = "text"" a line.
std::map<std::u16string, std::u16string> englishTexts()
{
    std::map<std::u16string, std::u16string> texts;
    std::istringstream lines(testsupport::readDataFile(std::string(QV_SOURCE_DIR) + "/data/localization/translate_en.lang"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find(" = \"");
        if (equals != std::string::npos && line.back() == '"')
            texts[u"$" + utf8ToUtf16(line.substr(0, equals))] = utf8ToUtf16(line.substr(equals + 4, line.size() - equals - 5));
    }
    return texts;
}

std::vector<std::string> shippedMovies()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(GUI_FOLDER)) {
        if (entry.path().extension() == ".gfx")
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

MovieData parsed(const std::string& name)
{
    const std::string text = testsupport::readDataFile((GUI_FOLDER / name).string());
    MovieData data;
    std::string error;
    EXPECT_TRUE(MovieParser::parse(std::vector<std::uint8_t>(text.begin(), text.end()), data, error)) << error;
    return data;
}

} // namespace

TEST(ShippedMoviesTest, EveryMovieLaysOutItsElementsWithEnglishTexts)
{
    const std::map<std::u16string, std::u16string> english = englishTexts();
    const std::vector<std::string> names = shippedMovies();
    EXPECT_EQ(names.size(), 41u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const MovieData data = parsed(name);
        if (name == FONT_LIBRARY) {
            EXPECT_TRUE(data.elements.empty()); // it only names fonts
            continue;
        }
        EXPECT_EQ(data.version, 2);
        EXPECT_FALSE(data.elements.empty());
        for (const auto& [textName, text] : data.texts) {
            if (!text.empty() && text[0] == u'$') {
                EXPECT_EQ(english.count(text), 1u) << textName << " " << utf16ToUtf8(text);
            }
        }
    }
}

// Draws every movie as the game places it full screen, at 16:9 and at 4:3, and checks that every
// letter of every shown text lands on the screen: nothing cut, nothing off the edges.
TEST(ShippedMoviesTest, EveryTextFitsAtBothAspects)
{
    class English : public Translator {
    public:
        std::uint32_t getCaps() const override { return 0; }
        bool translate(std::u16string& result, const std::u16string& key) override
        {
            const auto found = texts.find(key);
            if (found == texts.end())
                return false;
            result = found->second;
            return true;
        }
        std::map<std::u16string, std::u16string> texts = englishTexts();
    } english;

    auto device = std::make_shared<platform::gfx::Device>(1, platform::gfx::DeviceSettings{}, platform::gfx::DeviceCaps{});
    auto renderer = Renderer::create();
    ASSERT_TRUE(renderer->setDependentVideoMode(device.get(), {}, 1, nullptr));
    ASSERT_EQ(device->beginScene(), platform::gfx::Result::Ok);
    RenderConfig config;
    config.renderer = renderer;
    struct Screen {
        std::int32_t width;
        std::int32_t height;
    };
    for (const std::string& name : shippedMovies()) {
        if (name == FONT_LIBRARY)
            continue;
        MovieData data = parsed(name);
        for (auto& [textName, text] : data.texts)
            english.translate(text, std::u16string(text));
        const auto definition = std::make_shared<MovieDef>(name, std::move(data), nullptr, config);
        const auto view = definition->createInstance(true);
        std::optional<std::u16string> result;
        // The popups' movie shows one screen a popup; the others show their first state.
        std::vector<std::int32_t> screens{0};
        if (name == "InfoBox.gfx")
            screens = {1, 12, 16, 18, 24, 31};
        for (const std::int32_t screen : screens) {
            if (name == "InfoBox.gfx")
                view->invoke("ShowInfoScreen", "%d", {screen}, result);
            for (const Screen size : {Screen{1280, 720}, Screen{1024, 768}}) {
                SCOPED_TRACE(name + " " + std::to_string(size.width) + " screen " + std::to_string(screen));
                Viewport viewport;
                viewport.bufferWidth = size.width;
                viewport.bufferHeight = size.height;
                viewport.width = size.width;
                viewport.height = size.height;
                view->setViewport(viewport);
                view->display();
                std::map<std::int32_t, std::size_t> glyphs;
                for (const Quad& quad : renderer->lastQuads()) {
                    if (quad.kind != Quad::Kind::Glyph)
                        continue;
                    ++glyphs[quad.element];
                    EXPECT_GE(quad.area.x, 0.0f);
                    EXPECT_GE(quad.area.y, 0.0f);
                    EXPECT_LE(quad.area.x + quad.area.width, static_cast<float>(size.width));
                    EXPECT_LE(quad.area.y + quad.area.height, static_cast<float>(size.height));
                }
                const auto& elements = definition->data().elements;
                for (std::size_t i = 0; i < elements.size(); ++i) {
                    if (elements[i].kind != ElementKind::Label && elements[i].kind != ElementKind::Button)
                        continue;
                    if (!view->isShown(i))
                        continue;
                    std::size_t letters = 0;
                    for (const char16_t c : view->elementText(i))
                        letters += c != u' ' && c != u'\n' ? 1 : 0;
                    EXPECT_EQ(glyphs[static_cast<std::int32_t>(i)], letters) << elements[i].id;
                }
            }
        }
    }
}
