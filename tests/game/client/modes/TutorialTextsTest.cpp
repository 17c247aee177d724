#include "engine/gui/GuiTranslator.h"
#include "game/client/modes/TutorialGameModeClient.h"
#include "game/context/Language.h"
#include "game/shared/AbilityTypes.h"
#include "platform/gui/Utf.h"
#include "support/ParsedMovie.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using qv::ResourceAbilityType;

namespace {

const std::filesystem::path DATA = std::filesystem::path(QV_SOURCE_DIR) / "data";

platform::gui::MovieData parsedMovie(const std::string& name) { return testsupport::parsedMovie((DATA / "gui" / name).string()); }

// The translation key a movie's text name stands for; empty when the movie declares no such text.
std::u16string keyOf(const platform::gui::MovieData& movie, const std::string& text)
{
    const auto found = std::find_if(movie.texts.begin(), movie.texts.end(), [&](const auto& t) { return t.first == text; });
    return found == movie.texts.end() ? std::u16string() : found->second;
}

// The keys of the texts the labels directly in a panel show.
std::set<std::u16string> keysShownIn(const platform::gui::MovieData& movie, const std::string& panel)
{
    const auto& elements = movie.elements;
    const auto parent = std::find_if(elements.begin(), elements.end(), [&](const auto& e) { return e.id == panel; });
    std::set<std::u16string> keys;
    if (parent == elements.end())
        return keys;
    const auto parentIndex = static_cast<std::int32_t>(parent - elements.begin());
    for (const auto& element : elements)
        if (element.parent == parentIndex && element.kind == platform::gui::ElementKind::Label)
            keys.insert(keyOf(movie, element.text));
    return keys;
}

std::string kindWord(qv::ResourceKind kind)
{
    switch (kind) {
    case qv::ResourceKind::Attack: return "Attack";
    case qv::ResourceKind::Defense: return "Defense";
    case qv::ResourceKind::Boost: return "Boost";
    case qv::ResourceKind::Disrupt: return "Disrupt";
    }
    return "";
}

std::string narrow(const std::u16string& text) { return platform::gui::utf16ToUtf8(text); }

} // namespace

// Each ability is described by one text, its encyclopedia page, which names the ability the ability
// menu buys at that kind and level in every language; a lesson of the basics that has the player use
// an ability shows that same page under its praise, so the two never disagree.
TEST(TutorialTextsTest, TheBasicsAndTheEncyclopediaDescribeEachAbilityWithOneText)
{
    const platform::gui::MovieData encyclopedia = parsedMovie("TutorialAbilityEncyclopedia.gfx");
    const platform::gui::MovieData basics = parsedMovie("TutorialBasics.gfx");
    const platform::gui::MovieData menu = parsedMovie("ResourceAbilityMenuPC.gfx");
    const auto pageKey = [&](ResourceAbilityType type) {
        return keyOf(encyclopedia, "Page" + std::to_string(qv::TutorialGameModeClient::abilityTypeToGuiIndex(qv::toWire(type))));
    };

    std::vector<tamsic::gui::GuiTranslator> languages(qv::LANGUAGE_COUNT);
    for (std::int32_t index = 1; index <= qv::LANGUAGE_COUNT; ++index)
        languages[static_cast<std::size_t>(index - 1)].load(
            (std::filesystem::path(QV_SOURCE_DIR) / qv::translationFilePath(qv::languageIndexToCode(index))).string());
    std::set<std::u16string> pages;
    for (const qv::AbilityTypeRow& row : qv::ABILITY_TYPES) {
        const std::u16string page = pageKey(row.type);
        const std::u16string name = keyOf(menu, kindWord(row.kind) + "At" + std::to_string(row.level));
        ASSERT_FALSE(page.empty() || name.empty()) << "type " << qv::toWire(row.type);
        EXPECT_TRUE(pages.insert(page).second) << narrow(page) << " describes two abilities";
        for (std::size_t language = 0; language < languages.size(); ++language) {
            std::u16string description;
            std::u16string named;
            ASSERT_TRUE(languages[language].translate(description, page) && languages[language].translate(named, name))
                << qv::languageIndexToCode(static_cast<std::int32_t>(language) + 1) << ": " << narrow(page);
            EXPECT_TRUE(description.starts_with(named))
                << qv::languageIndexToCode(static_cast<std::int32_t>(language) + 1) << ": \"" << narrow(description)
                << "\" does not name \"" << narrow(named) << "\"";
        }
    }

    // The lesson whose praise follows the ability's use: the player's first missile landing, his
    // first missile defense, his star generator.
    const struct {
        int lesson;
        ResourceAbilityType type;
    } taught[] = {
        {4, ResourceAbilityType::Missile},
        {6, ResourceAbilityType::MissileDefense},
        {8, ResourceAbilityType::StarGenerator},
    };
    for (const auto& t : taught) {
        const std::set<std::u16string> shown = keysShownIn(basics, "s" + std::to_string(t.lesson) + "done");
        EXPECT_TRUE(shown.contains(pageKey(t.type)))
            << "lesson " << t.lesson << " does not show " << narrow(pageKey(t.type)) << " under its praise";
    }
}

namespace {

// What a name starts with in the forms a sentence gives it (a case, a compound): the name less its
// last two letters, or one of a four-letter name.
std::u16string stemOf(const std::u16string& name)
{
    return name.substr(0, name.size() - std::min<std::size_t>(2, name.size() > 3 ? name.size() - 3 : 0));
}

} // namespace

// The tutorial says where each ability goes and which stars it means, in every language. The
// encyclopedia's first page, which asks for every ability, names the four resources as the resource
// panel does (Attack and Disrupt for Orvin's city, Boost and Defense for one's own), not only Orvin.
// The star's lessons call it yellow, the star generator's page too, and the praise for the first star
// names the Disrupt blocks, whose grey stars are only their mark.
TEST(TutorialTextsTest, TheTutorialSaysWhereEachAbilityGoesAndWhichStarsItMeans)
{
    const platform::gui::MovieData encyclopedia = parsedMovie("TutorialAbilityEncyclopedia.gfx");
    const platform::gui::MovieData panel = parsedMovie("ResourceBar.gfx");
    // The word for the stars' colour, as each language starts it.
    const std::map<std::string, std::u16string> yellow = {{"en", u"yellow"}, {"de", u"gelb"}, {"es", u"amarill"},
        {"fr", u"jaune"}, {"it", u"giall"}, {"pl", u"żółt"}, {"su", u"keltai"}, {"sv", u"gul"}};
    for (std::int32_t index = 1; index <= qv::LANGUAGE_COUNT; ++index) {
        const std::string code = qv::languageIndexToCode(index);
        SCOPED_TRACE(code);
        tamsic::gui::GuiTranslator language;
        language.load((std::filesystem::path(QV_SOURCE_DIR) / qv::translationFilePath(code)).string());
        const auto text = [&](const std::u16string& key) {
            std::u16string translated;
            EXPECT_TRUE(language.translate(translated, key)) << narrow(key);
            return translated;
        };
        const std::u16string start = text(keyOf(encyclopedia, "Pagestart"));
        for (const char* resource : {"Attack", "Disrupt", "Boost", "Defense"})
            EXPECT_NE(start.find(stemOf(text(keyOf(panel, resource)))), std::u16string::npos)
                << "\"" << narrow(start) << "\" does not name " << resource;

        ASSERT_TRUE(yellow.contains(code));
        for (const char16_t* key : {u"$Tutorial_Mouse10", u"$Tutorial_Flipped10", u"$Tutorial_Pad10", u"$Gui_Ability0"}) {
            const std::u16string lesson = text(key);
            EXPECT_NE(lesson.find(yellow.at(code)), std::u16string::npos) << "\"" << narrow(lesson) << "\" does not call the star yellow";
        }
        const std::u16string firstStar = text(u"$Tutorial_Done9");
        EXPECT_NE(firstStar.find(stemOf(text(keyOf(panel, "Disrupt")))), std::u16string::npos)
            << "\"" << narrow(firstStar) << "\" does not name the Disrupt blocks";
    }
}

// The lesson that shows the player his resources, and the how-to page on them, say where the resource
// panel stands: in the screen's top left corner on every screen (TutorialHudLayoutTest holds it there),
// in every language; none says it stands by the board.
TEST(TutorialTextsTest, TheLessonsNameTheCornerTheResourcePanelStandsIn)
{
    const struct {
        const char* code;
        std::u16string corner; // the words for the top left corner
        std::u16string board;  // the language's word for the board, in the forms the texts give it
    } words[] = {
        {"en", u"top left corner", u"board"},       {"de", u"oben links", u"Brett"},
        {"es", u"esquina superior izquierda", u"tablero"}, {"fr", u"en haut à gauche", u"plateau"},
        {"it", u"in alto a sinistra", u"tabellone"}, {"pl", u"lewym górnym rogu", u"plansz"},
        {"su", u"yläkulma", u"Laudan"},               {"sv", u"övre vänstra hörnet", u"bräd"},
    };
    ASSERT_EQ(std::size(words), static_cast<std::size_t>(qv::LANGUAGE_COUNT));
    for (const auto& language : words) {
        SCOPED_TRACE(language.code);
        tamsic::gui::GuiTranslator translator;
        translator.load((std::filesystem::path(QV_SOURCE_DIR) / qv::translationFilePath(language.code)).string());
        for (const char16_t* key : {u"$Tutorial_Done2", u"$HowTo_Page2"}) {
            std::u16string text;
            ASSERT_TRUE(translator.translate(text, key)) << narrow(key);
            const std::u16string lead = text.substr(0, text.find_first_of(u".:"));
            EXPECT_NE(text.find(language.corner), std::u16string::npos) << "\"" << narrow(text) << "\"";
            EXPECT_EQ(lead.find(language.board), std::u16string::npos) << "\"" << narrow(lead) << "\"";
        }
    }
}
