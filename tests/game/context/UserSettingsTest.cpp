/*
 * Checks how user settings are read from a config file, limited, written back and turned into a
 * render mode, along with the user folder lookup and the language codes. The cases write a small
 * file into the working folder, load it into a ConfigFile, run the function under test and compare
 * the resulting fields and, where it matters, the captured Warning lines. Captured lines pile up
 * during a test, so the loops that judge warnings clear the log before the call they look at.
 * Saving takes two steps: the settings go into the ConfigFile, then that file saves itself.
 */
#include "game/context/UserSettings.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/TextConversion.h"
#include "engine/graphics/RenderMode.h"
#include "game/context/Language.h"
#include "support/LogCapture.h"
#include "support/TempWorkspace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using tamsic::util::ConfigFile;
using tamsic::util::LogLevel;

namespace {

void writeFile(const std::string& path, const std::string& text)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // text is on disk before a caller loads it. Truncating lets loops reuse one file name without
    // remains of a longer earlier text.
    std::ofstream(path, std::ios::trunc) << text;
}

// A settings file holding exactly the text.
qv::UserSettings loadFrom(const std::string& text)
{
    writeFile("settings.cfg", text);
    ConfigFile file;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has to return settings.
    EXPECT_TRUE(file.load("settings.cfg"));
    qv::UserSettings settings;
    qv::loadUserSettings(file, settings);
    return settings;
}

class UserSettingsTest : public ::testing::Test {
protected:
    testsupport::TempWorkspace m_workspace;
    testsupport::LogCapture m_log;
};

TEST_F(UserSettingsTest, ReadingAnyFileReplacesTheConstructorValuesWithTheFileDefaults)
{
    // The constructed values differ from the defaults used for a missing key: quality 2 against 1,
    // vsync on against off, sensitivity 1.0 against 1.25. Loading an empty file therefore shows
    // that the loader writes its own default and does not leave the field alone.
    const qv::UserSettings constructed;
    EXPECT_EQ(constructed.m_graphicsQuality, 2);
    EXPECT_TRUE(constructed.m_vsyncEnabled);
    EXPECT_EQ(constructed.m_mouseSensitivity, 1.0f);

    const qv::UserSettings settings = loadFrom("");
    EXPECT_EQ(settings.m_screenWidth, 1280);
    EXPECT_EQ(settings.m_screenHeight, 1024);
    EXPECT_TRUE(settings.m_fullscreen);
    EXPECT_EQ(settings.m_graphicsQuality, 1);
    EXPECT_FALSE(settings.m_vsyncEnabled);
    EXPECT_EQ(settings.m_mouseSensitivity, 1.25f);
    // The field has the opposite sense of its key, MouseControllerEnable, so a missing key must
    // leave the controller enabled and this flag false.
    EXPECT_FALSE(settings.m_mouseControllerDisabled);
    EXPECT_TRUE(settings.m_gamePadRumbleEnabled);
    EXPECT_FALSE(settings.m_flippedMouseButtons);
    EXPECT_EQ(settings.m_soundVolume, 1.0f);
    EXPECT_EQ(settings.m_musicVolume, 1.0f);
    // Every missing key says so.
    EXPECT_EQ(m_log.at(LogLevel::Warning).size(), 12u);
}

TEST_F(UserSettingsTest, ValuesTheGameCannotUseGiveTheDefault)
{
    struct Case {
        const char* text;
        bool warns;
        std::int32_t width, height, quality, samples;
        float sound, music, sensitivity;
    };
    // The rows sit on both sides of each limit: width 639 and 16385 are refused while 640 passes,
    // and height 479 is refused while 16384 passes. A sample level of 1 becomes 2 without a
    // warning, and 17 falls back to 0. Finite volumes outside 0 to 1 are clamped silently, 1.5 to
    // 1 and -0.5 to 0, but a volume of -1/0 gives the default 1 with a warning, not the lower
    // limit.
    const Case cases[] = {
        {"ScreenWidth = 1600 ScreenHeight = 900", false, 1600, 900, 1, 0, 1.0f, 1.0f, 1.25f},
        {"ScreenWidth = 639", true, 1280, 1024, 1, 0, 1.0f, 1.0f, 1.25f},
        {"ScreenWidth = 16385", true, 1280, 1024, 1, 0, 1.0f, 1.0f, 1.25f},
        {"ScreenHeight = 479", true, 1280, 1024, 1, 0, 1.0f, 1.0f, 1.25f},
        {"ScreenWidth = 640 ScreenHeight = 16384", false, 640, 16384, 1, 0, 1.0f, 1.0f, 1.25f},
        {"GraphicsQuality = 3", true, 1280, 1024, 1, 0, 1.0f, 1.0f, 1.25f},
        {"GraphicsQuality = -1", true, 1280, 1024, 1, 0, 1.0f, 1.0f, 1.25f},
        {"GraphicsQuality = 0", false, 1280, 1024, 0, 0, 1.0f, 1.0f, 1.25f},
        {"GraphicsMultiSampleLevel = 1", false, 1280, 1024, 1, 2, 1.0f, 1.0f, 1.25f},
        {"GraphicsMultiSampleLevel = 16", false, 1280, 1024, 1, 16, 1.0f, 1.0f, 1.25f},
        {"GraphicsMultiSampleLevel = 17", true, 1280, 1024, 1, 0, 1.0f, 1.0f, 1.25f},
        {"GraphicsMultiSampleLevel = -2", true, 1280, 1024, 1, 0, 1.0f, 1.0f, 1.25f},
        {"SoundVolume = 1.5 MusicVolume = -0.5", false, 1280, 1024, 1, 0, 1.0f, 0.0f, 1.25f},
        {"SoundVolume = 0/0", true, 1280, 1024, 1, 0, 1.0f, 1.0f, 1.25f},
        {"MusicVolume = -1/0", true, 1280, 1024, 1, 0, 1.0f, 1.0f, 1.25f},
        {"MouseSensitivity = 1/0", true, 1280, 1024, 1, 0, 1.0f, 1.0f, 1.25f},
        {"MouseSensitivity = 2.5", false, 1280, 1024, 1, 0, 1.0f, 1.0f, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Every other key is present, so the only Warning can come from the value under test.
        const std::string complete = std::string("ScreenWidth = 1280 ScreenHeight = 1024 ScreenFullscreen = 1 "
                                                 "GraphicsVSyncEnabled = 0 GraphicsQuality = 1 "
                                                 "GraphicsMultiSampleLevel = 0 SoundVolume = 1 MusicVolume = 1 "
                                                 "MouseControllerEnable = 1 GamePadRumbleEnable = 1 "
                                                 "MouseSensitivity = 1.25 FlippedMouseButtons = 0\n") +
                                     c.text;
        m_log.clear();
        // The key under test occurs twice in this file and the later one counts: ScreenWidth =
        // 1280 followed by ScreenWidth = 1600 must load as 1600.
        const qv::UserSettings settings = loadFrom(complete);
        EXPECT_EQ(!m_log.at(LogLevel::Warning).empty(), c.warns);
        EXPECT_EQ(settings.m_screenWidth, c.width);
        EXPECT_EQ(settings.m_screenHeight, c.height);
        EXPECT_EQ(settings.m_graphicsQuality, c.quality);
        EXPECT_EQ(settings.m_multiSampleLevel, c.samples);
        EXPECT_EQ(settings.m_soundVolume, c.sound);
        EXPECT_EQ(settings.m_musicVolume, c.music);
        EXPECT_EQ(settings.m_mouseSensitivity, c.sensitivity);
    }
}

// A number that is not finite, in a float or an int setting, gives the default and one line that says
// which key was refused.
TEST_F(UserSettingsTest, ANumberThatIsNotFiniteGivesTheDefaultAndALineNamingTheKey)
{
    // 1e309 is beyond the range of a double. 1e80 is finite as a double but larger than the
    // largest float, about 3.4e38, and than any 32-bit integer, so it has to be refused for both
    // kinds of setting.
    for (const char* value : {"1e309", "-1e309", "0/0", "'NaN'", "'nan'", "'inf'", "1e80"}) {
        for (const char* key : {"MouseSensitivity", "SoundVolume", "ScreenWidth", "GraphicsQuality"}) {
            SCOPED_TRACE(std::string(key) + " = " + value);
            writeFile("settings.cfg", std::string(key) + " = " + value + "\n");
            ConfigFile file;
            ASSERT_TRUE(file.load("settings.cfg"));
            m_log.clear();
            qv::UserSettings settings;
            qv::loadUserSettings(file, settings);
            // The file holds a single key, so loading also warns about the missing ones. Those
            // lines are dropped here, leaving just the refusal of the value under test.
            const std::vector<std::wstring> refused = [&] {
                std::vector<std::wstring> lines;
                for (const std::wstring& line : m_log.at(LogLevel::Warning))
                    if (!line.starts_with(L"Could not find config value: "))
                        lines.push_back(line);
                return lines;
            }();
            // This must be fatal, since the next check reads the first element.
            ASSERT_EQ(refused.size(), 1u);
            EXPECT_TRUE(refused[0].starts_with(L"Config value out of range: \"" + tamsic::util::toWide(key) +
                                               L"\" in config file: settings.cfg value: "))
                << tamsic::util::toNarrow(refused[0]);
            // All four fields can be compared whichever key is being tried: the refused one and
            // the three absent ones must all end at their defaults.
            EXPECT_EQ(settings.m_mouseSensitivity, 1.25f);
            EXPECT_EQ(settings.m_soundVolume, 1.0f);
            EXPECT_EQ(settings.m_screenWidth, 1280);
            EXPECT_EQ(settings.m_graphicsQuality, 1);
        }
    }
}

TEST_F(UserSettingsTest, SensitivityIsLimitedByTheRules)
{
    struct Case {
        const char* rules;
        float sensitivity;
        float expected;
    };
    // With no rules the range is 0.5 to 3.5. The limits themselves are held between 0.1 and 10: a
    // minimum of 0 acts as 0.1, so 0.05 becomes 0.1, and a maximum of 50 acts as 10. When the two
    // cross, the minimum wins, so with minimum 2 and maximum 1 a sensitivity of 5 becomes 2.
    // Limits that are not finite count as absent.
    const Case cases[] = {
        {"", 9.0f, 3.5f},
        {"", 0.2f, 0.5f},
        {"", 2.0f, 2.0f},
        {"MouseMinSensitivity = 0", 0.05f, 0.1f},
        {"MouseMinSensitivity = 20", 30.0f, 10.0f},
        {"MouseMinSensitivity = 2 MouseMaxSensitivity = 1", 5.0f, 2.0f},
        {"MouseMaxSensitivity = 50", 30.0f, 10.0f},
        {"MouseMinSensitivity = 0/0 MouseMaxSensitivity = 1/0", 9.0f, 3.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        writeFile("rules.cfg", c.rules);
        const ConfigFile rules("rules.cfg", ConfigFile::Warnings::Silent);
        qv::UserSettings settings;
        settings.m_mouseSensitivity = c.sensitivity;
        qv::clampMouseSensitivity(rules, settings);
        EXPECT_FLOAT_EQ(settings.m_mouseSensitivity, c.expected);
    }
}

TEST_F(UserSettingsTest, SavingWritesEveryKeyAndKeepsTheOthers)
{
    // The starting text mixes a sample level that loading changes, a key that is not part of the
    // settings, an inverted flag and a boolean spelled as a word, so one save covers each of
    // these.
    writeFile("settings.cfg",
              "GraphicsMultiSampleLevel = 1\nLanguage = \"de\"\nMouseControllerEnable = 0\nFlippedMouseButtons = true\n");
    ConfigFile file;
    ASSERT_TRUE(file.load("settings.cfg"));
    qv::UserSettings settings;
    qv::loadUserSettings(file, settings);
    EXPECT_TRUE(settings.m_mouseControllerDisabled);
    EXPECT_TRUE(settings.m_flippedMouseButtons);
    // A change made after loading shows that the saved volume comes from the settings and not from
    // what the file held.
    settings.m_soundVolume = 0.25f;
    qv::saveUserSettings(file, settings);
    ASSERT_TRUE(file.save());

    // Read back through a new ConfigFile, so the checks see what reached the disk and not values
    // still held by the first object. The fallbacks, such as -1 and the empty string, differ from
    // the expected values, so a missing key cannot pass.
    ConfigFile saved("settings.cfg", ConfigFile::Warnings::Silent);
    EXPECT_EQ(saved.getValue<std::int32_t>("GraphicsMultiSampleLevel", -1), 2);
    // Neither LogLevel nor SoundSystemEnabled was in the starting text; saving adds them with
    // fixed values.
    EXPECT_EQ(saved.getValue<std::int32_t>("LogLevel", -1), 4);
    EXPECT_EQ(saved.getValue<std::string>("SoundSystemEnabled", ""), "1");
    EXPECT_EQ(saved.getValue<std::string>("MouseControllerEnable", ""), "0");
    EXPECT_EQ(saved.getValue<std::string>("Language", ""), "de");
    EXPECT_EQ(saved.getValue<float>("SoundVolume", -1.0f), 0.25f);
    for (const char* key : {"ScreenWidth", "ScreenHeight", "ScreenFullscreen", "GraphicsVSyncEnabled", "GraphicsQuality",
                            "MusicVolume", "GamePadRumbleEnable", "MouseSensitivity", "FlippedMouseButtons"})
        EXPECT_TRUE(saved.hasValue(key)) << key;
    // Booleans are the numbers 0 and 1, the one an earlier build wrote as true among them.
    std::ifstream in("settings.cfg", std::ios::binary);
    // The stream is opened in binary mode so the carriage returns arrive unchanged and the line
    // endings can be compared too.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* line : {"ScreenFullscreen = 1\r\n", "GraphicsVSyncEnabled = 0\r\n", "MouseControllerEnable = 0\r\n",
                             "GamePadRumbleEnable = 1\r\n", "FlippedMouseButtons = 1\r\n", "SoundSystemEnabled = 1\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // The starting text had FlippedMouseButtons = true, so this fails if the old spelling is
    // carried over.
    EXPECT_EQ(text.find("true"), std::string::npos);
    EXPECT_EQ(text.find("false"), std::string::npos);
}

TEST_F(UserSettingsTest, GlDebugOutputIsOnlyWhereTheFileAsksForIt)
{
    EXPECT_FALSE(loadFrom("").m_graphicsDebugOutput);
    EXPECT_FALSE(loadFrom("GraphicsDebugOutput = 0").m_graphicsDebugOutput);
    EXPECT_TRUE(loadFrom("GraphicsDebugOutput = 1").m_graphicsDebugOutput);
    // Without the key a file is complete: loading it warns of every other missing key, not of this one.
    m_log.clear();
    // Called for its warnings alone; the returned settings are not needed.
    loadFrom("");
    const std::vector<std::wstring> warnings = m_log.at(LogLevel::Warning);
    // Without this check the loop below would pass on an empty list and prove nothing.
    EXPECT_FALSE(warnings.empty());
    for (const std::wstring& line : warnings)
        EXPECT_EQ(line.find(L"GraphicsDebugOutput"), std::wstring::npos);

    // Saving neither adds the key nor drops it.
    for (const char* text : {"", "GraphicsDebugOutput = 1\n"}) {
        writeFile("settings.cfg", text);
        ConfigFile file;
        ASSERT_TRUE(file.load("settings.cfg"));
        qv::saveUserSettings(file, qv::UserSettings{});
        ASSERT_TRUE(file.save());
        // The last argument is true for the text that is not empty: the key must be there after
        // saving exactly when it was there before.
        EXPECT_EQ(ConfigFile("settings.cfg", ConfigFile::Warnings::Silent).hasValue("GraphicsDebugOutput"), *text != '\0');
    }
}

TEST_F(UserSettingsTest, TheRenderModeCarriesTheScreenChoices)
{
    qv::UserSettings settings;
    settings.m_screenWidth = 800;
    settings.m_screenHeight = 600;
    settings.m_fullscreen = false;
    settings.m_multiSampleLevel = 4;
    settings.m_vsyncEnabled = false;
    tamsic::graphics::RenderMode mode;
    // Set to the opposite of the expected result, so the check below shows that the conversion
    // writes this field itself.
    mode.cursorVisibleInFullscreen = true;
    qv::toRenderMode(settings, mode);
    EXPECT_EQ(mode.width, 800u);
    EXPECT_EQ(mode.height, 600u);
    EXPECT_FALSE(mode.isFullscreen);
    EXPECT_EQ(mode.multisampleLevel, 4);
    EXPECT_FALSE(mode.cursorVisibleInFullscreen);
    EXPECT_EQ(mode.title, L"Quarvel");
    EXPECT_FALSE(mode.vsyncEnabled);
}

TEST_F(UserSettingsTest, TheUserFolderCountsOnlyWhenItExists)
{
    // A marker value: success must replace it, and in the failing case below it must survive, so
    // callers keep their old path when the function returns false.
    std::string path = "untouched";
    ASSERT_TRUE(qv::getUserFolder(path));
    EXPECT_EQ(path, m_workspace.userFolder().string());
    EXPECT_TRUE(std::filesystem::is_directory(path));

    // A documents folder that is a file: the user folder cannot be made, and nothing claims it was.
    writeFile("documents-file", "");
    {
        // No folder can be created beneath a plain file, which forces the failure. The inner block
        // ends this object's life before another one is made for the same variable.
        const testsupport::ScopedEnv documents("XDG_DOCUMENTS_DIR", (m_workspace.work() / "documents-file").c_str());
        path = "untouched";
        EXPECT_FALSE(qv::getUserFolder(path));
        EXPECT_EQ(path, "untouched");
    }

    // A path far beyond 260 characters is used whole.
    const std::string deep = (m_workspace.work() / std::string(200, 'a') / std::string(200, 'b')).string();
    // The path is built from two names of 200 characters because common file systems limit a
    // single name to 255. Nothing here creates the folders beforehand, so the call must make the
    // missing parents as well.
    const testsupport::ScopedEnv documents("XDG_DOCUMENTS_DIR", deep.c_str());
    ASSERT_TRUE(qv::getUserFolder(path));
    EXPECT_EQ(path, deep + "/Quarvel");
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(UserSettingsTest, OnlyTheEightLanguageCodesAreTaken)
{
    const char* codes[] = {"sv", "en", "de", "es", "it", "fr", "pl", "su"};
    // Indexes start at 1, hence the shift into the array. That leaves 0 free as the answer for an
    // unknown code, while an index outside 1 to 8 turns into "en".
    for (std::int32_t index = 1; index <= 8; ++index) {
        EXPECT_EQ(qv::languageCodeToIndex(codes[index - 1]), index);
        EXPECT_EQ(qv::languageIndexToCode(index), codes[index - 1]);
    }
    // Codes are compared by exact case, so upper case is not recognised.
    EXPECT_EQ(qv::languageCodeToIndex("EN"), 0);
    EXPECT_EQ(qv::languageCodeToIndex(""), 0);
    EXPECT_EQ(qv::languageIndexToCode(0), "en");
    EXPECT_EQ(qv::languageIndexToCode(9), "en");

    struct Case {
        const char* text;
        const char* code;
        bool warns;
    };
    // A missing key quietly gives "en", but a value that is present and is not one of the codes
    // gives "en" with a warning. That covers longer text that merely begins with a code, as in
    // "en/../../x", and a number in place of a string.
    const Case cases[] = {
        {"Language = \"fr\"", "fr", false},
        {"", "en", false},
        {"Language = \"../../../etc/passwd\\0\"", "en", true},
        {"Language = \"en/../../x\"", "en", true},
        {"Language = 7", "en", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile("language.cfg", c.text);
        const ConfigFile file("language.cfg", ConfigFile::Warnings::Silent);
        // Cleared after the file is loaded, so only warnings from reading the language are
        // counted.
        m_log.clear();
        EXPECT_EQ(qv::readLanguageCode(file), c.code);
        EXPECT_EQ(!m_log.at(LogLevel::Warning).empty(), c.warns);
    }
    // The code becomes part of a file name, which is why the cases above must not let text with
    // path separators through.
    EXPECT_EQ(qv::translationFilePath("pl"), "data/localization/translate_pl.lang");
}

} // namespace
