/*
 * Exercises the reading, writing, saving, replacing, deleting and loading of player profiles
 * against real files. A hand-built byte image, sampleFile, and a profile built through setters,
 * sampleProfile, describe the same data, so writer and reader are held to the layout and not only
 * to each other. ProfileFilesTest gives its tests an empty folder; they put damaged files, pipes,
 * folders and links there and check the result, the folder's contents and the logged messages
 * together. LogCapture is created just before the calls whose messages are counted.
 */
#include "game/profile/PlayerProfileFiles.h"

#include "engine/core/Random.h"
#include "engine/core/TextConversion.h"
#include "platform/os/FileSystem.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qv;
using tamsic::util::LogLevel;
using testsupport::LogCapture;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Lowest byte first whatever the host's own byte order: 5 becomes 05 00 00 00, and 0xABCE becomes
// CE AB 00 00, one off the magic number CD AB 00 00.
Bytes le32(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes zeros(std::size_t count) { return Bytes(count, 0); }

// The file of a profile named "A", U+1F600, "b", as this game has always written it.
Bytes sampleFile()
{
    // 164 bytes in all: magic and version (8), the name's length and text (12), six numbers (24),
    // eight city counts (32), twenty records (80), the game name's length and text (8). Lengths
    // count UTF-16 units, not characters: U+1F600 takes the surrogate pair D83D DE00, so the
    // three-character name has length 4. Record 0 is the float 1.5, 0x3FC00000, lowest byte first.
    return concat({{0xCD, 0xAB, 0x00, 0x00}, le32(5), le32(4), {'A', 0, 0x3D, 0xD8, 0x00, 0xDE, 'b', 0},
        le32(3), le32(100), le32(4), le32(2), le32(5), le32(6),   // language, time, rounds, won, best pair
        zeros(4), le32(3), zeros(24),                              // cities
        {0x00, 0x00, 0xC0, 0x3F}, zeros(72), {0x00, 0x00, 0x00, 0x40}, // records 0 and 19
        le32(2), {'G', 0, 'o', 0}});
}

// Must describe the same data as sampleFile, value for value; a change to one needs the same
// change in the other. City 1 played 3 times is the single 3 between the zeros of the city block.
PlayerProfile sampleProfile()
{
    PlayerProfile profile(L"A\U0001F600b", 3);
    profile.addPlayTime(100);
    profile.addRoundsPlayed(4);
    profile.addRoundsWon(2);
    profile.updateBestPair(5, 6);
    profile.addCityPlayed(1, 3);
    profile.getRecords().setRecord(0, 1.5f);
    profile.getRecords().setRecord(19, 2.0f);
    profile.setGameName(L"Go");
    return profile;
}

// A file that cannot be opened gives an empty result, not an error. The stream-buffer iterator
// copies raw bytes, where formatted reading would skip those that look like white space.
Bytes readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. Given no bytes it still creates the file, which the save test uses
// to occupy names.
void writeBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A folder of its own per test: the suite's tests run side by side in one working directory.
class ProfileFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::string("profiles_") + testing::UnitTest::GetInstance()->current_test_info()->name();
        // A run that stopped before TearDown may have left the folder with files in it, and they
        // would upset the exact listings the tests compare.
        std::filesystem::remove_all(m_folder);
        ASSERT_TRUE(platform::os::createFolder(m_folder));
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string path(const std::string& name) const { return m_folder + "/" + name; }
    // Folders and links are listed as well as files. The tests compare the result with fixed or
    // sorted vectors, so they count on listFolder giving the names in order.
    std::vector<std::string> fileNames() const
    {
        std::vector<platform::os::FolderEntry> entries;
        platform::os::listFolder(m_folder, entries);
        std::vector<std::string> names;
        for (const auto& entry : entries)
            names.push_back(entry.name);
        return names;
    }

    std::string m_folder;
};

} // namespace

// The codes, as the table shows them: 0 accepted, 1 fewer than two characters, 2 longer than max,
// 3 white space at either end, 4 a line break inside, 5 no letter at all. The limit itself is
// still allowed: with max 15, 15 letters pass and 16 fail; with max 22 the edge lies between 22
// and 23.
TEST(PlayerNameTest, CheckTable)
{
    struct Case {
        const wchar_t* name;
        std::size_t max;
        std::int32_t expected;
    };
    // The process keeps the "C" locale here: letters and spaces are still those of C.UTF-8.
    const Case cases[] = {
        {L"Abcdefghijklmno", 15, 0}, {L"Abcdefghijklmnop", 15, 2}, {L"A", 15, 1}, {L"", 15, 1},
        {L" Ann", 15, 3}, {L"Ann\t", 15, 3}, {L"An\u3000", 15, 3}, {L"An\nn", 15, 4}, {L"An\r\nn", 15, 4},
        {L"1234", 15, 5}, {L"12 _!", 15, 5}, {L"\u00e9\u00e9", 15, 0}, {L"Zo\u00eb 2", 15, 0},
        {L"Abcdefghijklmnopqrstuv", 22, 0}, {L"Abcdefghijklmnopqrstuvw", 22, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << tamsic::util::wideToUtf8(c.name));
        EXPECT_EQ(checkPlayerName(c.name, c.max), c.expected);
    }
    EXPECT_EQ(intToWString(-1203), L"-1203");
}

// Comparing with the hand-built bytes catches a mistake that writer and reader share, which a
// round trip alone would let through.
TEST_F(ProfileFilesTest, WritesTheByteExactFileAndReadsItBack)
{
    const PlayerProfile written = sampleProfile();
    ASSERT_TRUE(writePlayerProfile(path("a.profile"), written));
    EXPECT_EQ(readBytes(path("a.profile")), sampleFile());
    EXPECT_EQ(fileNames(), std::vector<std::string>{"a.profile"}); // nothing left beside it

    PlayerProfile read;
    ASSERT_TRUE(readPlayerProfile(path("a.profile"), read));
    EXPECT_EQ(read.getName(), written.getName());
    EXPECT_EQ(read.getLanguage(), 3);
    EXPECT_EQ(read.getPlayTime(), 100);
    EXPECT_EQ(read.getRoundsPlayed(), 4);
    EXPECT_EQ(read.getRoundsWon(), 2);
    EXPECT_EQ(read.getBestMajor(), 5);
    EXPECT_EQ(read.getBestMinor(), 6);
    EXPECT_EQ(read.getCityPlayCount(1), 3);
    EXPECT_EQ(read.getRecords().getRecord(0), 1.5f);
    EXPECT_EQ(read.getRecords().getRecord(19), 2.0f);
    EXPECT_EQ(read.getGameName(), L"Go");

    // With statistics off the values stay as they were, and a save still writes them.
    read.disableStatsRecording();
    // These 50 must not count: the file written next has to equal sampleFile, where the play time
    // is still 100.
    read.addPlayTime(50);
    ASSERT_TRUE(writePlayerProfile(path("b.profile"), read));
    EXPECT_EQ(readBytes(path("b.profile")), sampleFile());
}

// Every field holds a value no other field holds, so one read into another's place, or written and not
// read, shows here where the sample's zeros would hide it.
TEST_F(ProfileFilesTest, EveryFieldComesBackFromTheFileWithItsOwnValue)
{
    PlayerProfile written(L"Zo\u00eb \U0001F600", 7);
    written.addPlayTime(1001);
    written.addRoundsPlayed(1002);
    written.addRoundsWon(1003);
    // The negative second value also shows that the field is read back as signed.
    written.updateBestPair(1004, -1005);
    for (std::int32_t city = 0; city < PlayerProfile::CITY_COUNT; ++city)
        written.addCityPlayed(city, 1100 + city);
    // 0.25, 1.25 and so on have exact float forms, so the values read back can be compared for
    // equality without a tolerance.
    for (std::int32_t index = 0; index < PlayerRecords::RECORD_COUNT; ++index)
        written.getRecords().setRecord(index, 0.25f + static_cast<float>(index));
    written.setGameName(L"\u00c5sa's \U0001F600 match");
    ASSERT_TRUE(writePlayerProfile(path("a.profile"), written));

    PlayerProfile read;
    ASSERT_TRUE(readPlayerProfile(path("a.profile"), read));
    EXPECT_EQ(read.getName(), written.getName());
    EXPECT_EQ(read.getLanguage(), 7);
    EXPECT_EQ(read.getPlayTime(), 1001);
    EXPECT_EQ(read.getRoundsPlayed(), 1002);
    EXPECT_EQ(read.getRoundsWon(), 1003);
    EXPECT_EQ(read.getBestMajor(), 1004);
    EXPECT_EQ(read.getBestMinor(), -1005);
    for (std::int32_t city = 0; city < PlayerProfile::CITY_COUNT; ++city)
        EXPECT_EQ(read.getCityPlayCount(city), 1100 + city) << "city " << city;
    for (std::int32_t index = 0; index < PlayerRecords::RECORD_COUNT; ++index)
        EXPECT_EQ(read.getRecords().getRecord(index), 0.25f + static_cast<float>(index)) << "record " << index;
    EXPECT_EQ(read.getGameName(), written.getGameName());

    // Written again, the profile read gives the same file.
    ASSERT_TRUE(writePlayerProfile(path("b.profile"), read));
    EXPECT_EQ(readBytes(path("b.profile")), readBytes(path("a.profile")));
}

TEST_F(ProfileFilesTest, RefusesBadFilesWithTheirErrorAndKeepsTheProfile)
{
    const Bytes good = sampleFile();
    const Bytes header = concat({{0xCD, 0xAB, 0x00, 0x00}, le32(5)});
    // Each file must be refused with exactly one Error of the given text. The digits-only and NUL
    // files are otherwise complete: their 136 zero bytes cover the 24 of numbers, 32 of cities and
    // 80 of records, so only the name check can refuse them. Doubled into bytes, the length
    // 0x7FFFFFFF overflows a signed 32-bit number and 0xFFFFFFFF an unsigned one. The too large
    // file begins with a whole good profile and is refused for its size alone.
    struct Case {
        const char* what;
        Bytes bytes;
        const wchar_t* error;
    };
    // The name's text starts at byte 12, after magic, version and length: 'A' is at 12, the high
    // surrogate at 14 and the low one at 16.
    Bytes lonePair = good;
    lonePair[16] = 'x'; // the high surrogate loses its low half
    lonePair[17] = 0;
    const Case cases[] = {
        {"bad magic", concat({le32(0xABCE), le32(5)}), L"Profile file is not a valid profile file: "},
        {"old version", concat({{0xCD, 0xAB, 0x00, 0x00}, le32(4), zeros(200)}),
            L"Profile file is not correct version, file version: 4, required version: 5. File: "},
        {"name past the end", concat({header, le32(0x7FFFFFFF), zeros(200)}), L"Profile file is not a valid profile file: "},
        {"game name past the end", concat({Bytes(good.begin(), good.end() - 8), le32(0xFFFFFFFF), {'G', 0}}),
            L"Profile file is not a valid profile file: "},
        {"too large", concat({good, zeros(70000)}), L"Profile file is not a valid profile file: "},
        {"digits only", concat({header, le32(2), {'1', 0, '2', 0}, zeros(136), le32(0)}), L"Profile name is not valid: 12"},
        {"a NUL inside", concat({header, le32(3), {'a', 0, 0, 0, 'b', 0}, zeros(136), le32(0)}), L"Profile name is not valid: "},
        {"lone surrogate", lonePair, L"Profile name is not valid: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(path("bad.profile"), c.bytes);
        LogCapture log;
        // Starts with a known name, so that a reader which filled it in before finding the error
        // would be noticed.
        PlayerProfile profile(L"Kept", 1);
        EXPECT_FALSE(readPlayerProfile(path("bad.profile"), profile));
        EXPECT_EQ(profile.getName(), L"Kept");
        EXPECT_EQ(log.count(LogLevel::Error, c.error), 1u);
        EXPECT_TRUE(platform::os::deleteFile(path("bad.profile"))); // not held open
    }
}

TEST_F(ProfileFilesTest, EveryTruncationAndRandomBytesFail)
{
    const Bytes good = sampleFile();
    LogCapture log;
    // Size 0 is the empty file and the last cut lacks a single byte, so every shorter beginning of
    // the good file is tried.
    for (std::size_t size = 0; size < good.size(); ++size) {
        SCOPED_TRACE(size);
        writeBytes(path("cut.profile"), Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)));
        PlayerProfile profile;
        EXPECT_FALSE(readPlayerProfile(path("cut.profile"), profile));
        EXPECT_EQ(profile.getName(), L"Unnamed player");
    }
    // As many Errors as cuts, so a refusal that logs nothing does not go unnoticed.
    EXPECT_EQ(log.at(LogLevel::Error).size(), good.size());

    // A fixed seed, so that a failure comes back with the same bytes on the next run.
    tamsic::util::seedRandom(23);
    for (int round = 0; round < 200; ++round) {
        Bytes noise(static_cast<std::size_t>(tamsic::util::randomInt(0, 400)));
        for (std::uint8_t& byte : noise)
            byte = static_cast<std::uint8_t>(tamsic::util::randomInt(0, 255));
        // Magic and version are the first 8 bytes. Without them random bytes would nearly always
        // be refused at once, and the reading behind the header would hardly be tried.
        if (round % 2 == 0 && noise.size() >= 8) // get past the header now and then
            std::copy_n(good.begin(), 8, noise.begin());
        writeBytes(path("noise.profile"), noise);
        PlayerProfile profile;
        // Whether it reads is up to the noise; it must not crash or over-allocate either way.
        static_cast<void>(readPlayerProfile(path("noise.profile"), profile));
    }
}

// A hosted-game name the player chose is read back as it was. One that is not valid, or the English
// default earlier versions stored for every profile (his name and "'s game"), is read as none chosen,
// so his games take the default of his language; only the invalid one is worth a Warning.
TEST_F(ProfileFilesTest, AHostedGameNameNotChosenOrNotValidIsReadAsNone)
{
    // The old default is matched exactly, with the name from sampleProfile in front: the form with
    // a capital A is dropped, while the one with a small a counts as the player's own choice. An
    // empty name is simply none chosen and gives no Warning.
    const struct {
        std::wstring stored;
        std::wstring read;
        std::size_t warnings;
    } cases[] = {
        {L"Go", L"Go", 0},
        {L"", L"", 0},
        {L"x", L"", 1},
        {L"A\U0001F600b's game", L"", 0},
        {L"a\U0001F600b's game", L"a\U0001F600b's game", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tamsic::util::wideToUtf8(c.stored));
        PlayerProfile profile = sampleProfile();
        profile.setGameName(c.stored);
        ASSERT_TRUE(writePlayerProfile(path("a.profile"), profile));
        LogCapture log;
        PlayerProfile read;
        ASSERT_TRUE(readPlayerProfile(path("a.profile"), read));
        EXPECT_EQ(read.getGameName(), c.read);
        EXPECT_EQ(log.at(LogLevel::Warning).size(), c.warnings);
    }
}

// The file name comes from the player's name, with the characters / : * each turned into an
// underscore, and then with 2, 3 and so on behind it until one is free. All three players here
// come down to a_b, so they compete for the same names.
TEST_F(ProfileFilesTest, SaveNamesFilesAfterThePlayerAndRewritesThemAfterwards)
{
    PlayerProfile first(L"a/b", 1);
    ASSERT_TRUE(savePlayerProfile(m_folder, first));
    EXPECT_EQ(first.getFileName(), L"a_b.profile");

    ASSERT_EQ(mkfifo(path("a_b2.profile").c_str(), 0600), 0); // taken, though not a file
    PlayerProfile second(L"a:b", 1);
    ASSERT_TRUE(savePlayerProfile(m_folder, second));
    // The first profile holds a_b and the pipe holds a_b2, so 3 is the first free number.
    EXPECT_EQ(second.getFileName(), L"a_b3.profile");

    // Once a profile has a file name, saving keeps to it: the new player name goes into the file,
    // not into the file's name. Renaming the file is left to replacePlayerProfile.
    second.setName(L"Other");
    second.addRoundsWon(1);
    ASSERT_TRUE(savePlayerProfile(m_folder, second));
    EXPECT_EQ(second.getFileName(), L"a_b3.profile");
    PlayerProfile read;
    ASSERT_TRUE(readPlayerProfile(path("a_b3.profile"), read));
    EXPECT_EQ(read.getName(), L"Other");
    EXPECT_EQ(read.getRoundsWon(), 1);

    // Occupies the remaining numbers up to 1000, so the next save finds no free name and has to
    // give up with one Error and no file name set.
    for (int number = 4; number <= 1000; ++number)
        writeBytes(path("a_b" + std::to_string(number) + ".profile"), {});
    LogCapture log;
    PlayerProfile third(L"a*b", 1);
    EXPECT_FALSE(savePlayerProfile(m_folder, third));
    EXPECT_TRUE(third.getFileName().empty());
    EXPECT_EQ(log.at(LogLevel::Error).size(), 1u);

    PlayerProfile none;
    EXPECT_FALSE(savePlayerProfile("", none)); // no per-user folder
}

TEST_F(ProfileFilesTest, NamesThatCannotBeStoredAreRefused)
{
    // In turn a NUL, an escape character, the control character U+0085 and a high surrogate
    // without its low half. The length given with the first keeps the text behind the NUL, and
    // splitting the second literal keeps its b from being read as one more hex digit.
    const std::wstring names[] = {std::wstring(L"a\0b", 3), L"a\x1b" L"b", L"ab\x85", std::wstring(1, wchar_t(0xD800)) + L"ab"};
    for (const std::wstring& name : names) {
        SCOPED_TRACE(testing::Message() << name.size());
        LogCapture log;
        PlayerProfile profile(name, 1);
        EXPECT_FALSE(savePlayerProfile(m_folder, profile));
        // With a file name set, the save no longer has to look for a free one; the player name
        // must be refused on this way too, which gives the second of the two Errors.
        profile.setFileName(L"kept.profile");
        EXPECT_FALSE(savePlayerProfile(m_folder, profile));
        EXPECT_EQ(log.count(LogLevel::Error, L"Profile name is not valid: "), 2u);
    }
    // No attempt may leave a file behind, a temporary one included.
    EXPECT_TRUE(fileNames().empty());
}

// The new file is written first and the old one removed after it, so a failed write leaves the old
// file untouched. The profile's own file name changes only when both steps succeed.
TEST_F(ProfileFilesTest, ReplaceLeavesOneFileUnderTheNewNameOrKeepsTheOld)
{
    PlayerProfile profile(L"Old", 1);
    ASSERT_TRUE(savePlayerProfile(m_folder, profile));
    profile.setName(L"New");
    profile.addRoundsWon(3);
    ASSERT_TRUE(replacePlayerProfile(m_folder, profile));
    EXPECT_EQ(profile.getFileName(), L"New.profile");
    EXPECT_EQ(fileNames(), std::vector<std::string>{"New.profile"});
    PlayerProfile read;
    ASSERT_TRUE(readPlayerProfile(path("New.profile"), read));
    EXPECT_EQ(read.getName(), L"New");
    EXPECT_EQ(read.getRoundsWon(), 3);

    // The new file cannot be written: the old file and name stay.
    profile.setName(L"Ba\x01" L"d");
    // The control character makes this a name that cannot be stored, so the replacement ends
    // before the old file is removed.
    EXPECT_FALSE(replacePlayerProfile(m_folder, profile));
    EXPECT_EQ(profile.getFileName(), L"New.profile");
    EXPECT_EQ(fileNames(), std::vector<std::string>{"New.profile"});

    // The old file cannot be removed: the new one goes again.
    ASSERT_TRUE(platform::os::createFolder(path("Stuck.profile/inside")));
    // The old file name now belongs to a folder that is not empty, which deleting it as a file
    // cannot remove.
    profile.setName(L"Fresh");
    profile.setFileName(L"Stuck.profile");
    LogCapture log;
    EXPECT_FALSE(replacePlayerProfile(m_folder, profile));
    EXPECT_EQ(profile.getFileName(), L"Stuck.profile");
    // Fresh.profile is not listed: the file just written has been taken back, so the player does
    // not end up with two.
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"New.profile", "Stuck.profile"}));
    EXPECT_EQ(log.count(LogLevel::Error, L"Could not replace old profile file: "), 1u);
}

TEST_F(ProfileFilesTest, DeleteIsTrueOnlyWhenTheFileIsGone)
{
    PlayerProfile profile(L"Ann", 1);
    ASSERT_TRUE(savePlayerProfile(m_folder, profile));
    EXPECT_TRUE(deletePlayerProfile(m_folder, profile));
    EXPECT_TRUE(profile.getFileName().empty());
    EXPECT_TRUE(fileNames().empty());

    profile.setFileName(L"missing.profile");
    // A file that is already missing counts as deleted, since the outcome asked for holds.
    EXPECT_TRUE(deletePlayerProfile(m_folder, profile));

    ASSERT_TRUE(platform::os::createFolder(path("Stuck.profile/inside")));
    profile.setFileName(L"Stuck.profile");
    LogCapture log;
    EXPECT_FALSE(deletePlayerProfile(m_folder, profile));
    // After a failed delete the profile keeps its file name and still points at what is on disk;
    // only success clears it.
    EXPECT_EQ(profile.getFileName(), L"Stuck.profile");
    EXPECT_EQ(log.at(LogLevel::Error).size(), 1u);
}

// Files are taken in name order, and the first with a given player name wins: b.profile holds Ann
// with one round won, so c.profile, Ann with two, is passed over without an Error.
TEST_F(ProfileFilesTest, LoadReadsEveryProfileOnceAndSkipsTheRest)
{
    PlayerProfile ann(L"Ann", 1);
    ann.addRoundsWon(1);
    ASSERT_TRUE(writePlayerProfile(path("b.profile"), ann));
    ann.addRoundsWon(1);
    ASSERT_TRUE(writePlayerProfile(path("c.profile"), ann)); // same player, later in name order
    ASSERT_TRUE(writePlayerProfile(path("d.profile"), PlayerProfile(L"Bob", 2)));
    // A whole, valid profile whose file name does not end in .profile: the ending decides, not the
    // contents. The text file below is the same case.
    ASSERT_TRUE(writePlayerProfile(path("e.profile.tmp1_0"), PlayerProfile(L"Tmp", 2)));
    ASSERT_TRUE(writePlayerProfile(path("notes.txt"), PlayerProfile(L"Txt", 2)));
    writeBytes(path("a.profile"), {1, 2, 3});
    ASSERT_TRUE(platform::os::createFolder(path("folder.profile")));
    // Opening a pipe for reading normally waits until someone opens it for writing, so a loader
    // that did just that would hang here.
    ASSERT_EQ(mkfifo(path("pipe.profile").c_str(), 0600), 0);

    LogCapture log;
    std::vector<std::shared_ptr<PlayerProfile>> profiles;
    // Receives names without the .profile ending. Duplicates and folders are not among them, and
    // the argument may be left out, as in the last call.
    std::vector<std::wstring> unreadable;
    loadPlayerProfiles(m_folder, profiles, &unreadable);
    ASSERT_EQ(profiles.size(), 2u);
    // The profiles that are there but cannot be read are named, and their files stay.
    EXPECT_EQ(unreadable, (std::vector<std::wstring>{L"a", L"pipe"}));
    EXPECT_EQ(readBytes(path("a.profile")), (Bytes{1, 2, 3}));
    EXPECT_EQ(profiles[0]->getName(), L"Ann");
    EXPECT_EQ(profiles[0]->getRoundsWon(), 1);
    EXPECT_EQ(profiles[0]->getFileName(), L"b.profile");
    EXPECT_EQ(profiles[1]->getName(), L"Bob");
    EXPECT_EQ(profiles[1]->getFileName(), L"d.profile");
    EXPECT_EQ(log.at(LogLevel::Error).size(), 2u); // the garbage file and the pipe
    // A folder is no profile, but the player who finds his profile missing learns why from the log.
    EXPECT_EQ(log.at(LogLevel::Warning),
              std::vector<std::wstring>{L"Player profile is a folder, not a file, and is skipped: " + tamsic::util::toWide(path("folder.profile"))});

    std::vector<std::shared_ptr<PlayerProfile>> none;
    loadPlayerProfiles("", none);
    EXPECT_TRUE(none.empty());
}

// A save killed half-way leaves its temporary file beside the profile or the settings file. At the next
// start those of earlier instances go; this instance's own, newer ones, and every other file stay.
TEST_F(ProfileFilesTest, LeftoverSavesOfEarlierInstancesAreRemovedAndNothingElse)
{
    // The dividing line between earlier instances and this one; the file times below are set to 60
    // seconds before it or 1 second after it.
    const std::time_t start = std::time(nullptr);
    const std::string own = std::to_string(getpid());
    // Sets the time of a link itself and not of its target. ASSERT_EQ leaves by a plain return, so
    // the lambda must return void, and a failure ends only the lambda, not the test.
    const auto age = [this](const std::string& name, std::time_t when) {
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
    };
    // A leftover has the name of a profile or a listed settings file, then .tmp, a process id, an
    // underscore and a number, both in digits only.
    const std::vector<std::string> gone = {"Ann.profile.tmp999999_0", "Bob.profile.tmp1_17", "userSettings.cfg.tmp1_0"};
    // Each name breaks some part of that rule: no .tmp, this process's own id, too new a file,
    // neither a profile nor a listed settings file, no underscore, a letter in or after a number,
    // or no process id.
    const std::vector<std::string> kept = {"Ann.profile", "Ann.profile.tmp" + own + "_0", "Cy.profile.tmp999999_1",
        "notes.tmp1_2", "userSettings.cfg.tmp" + own + "_1", "gameRules.cfg.tmp1_0", "Ann.profile.tmp12",
        "Ann.profile.tmp1_2x", "Ann.profile.tmpx_1", ".profile.tmp1_1x", "Ann.profile.tmp_1"};
    for (const std::string& name : gone)
        writeBytes(path(name), {1});
    for (const std::string& name : kept)
        writeBytes(path(name), {1});
    for (const std::string& name : gone)
        age(name, start - 60);
    // The files to keep are made just as old, so that they survive by their names and not by being
    // new.
    for (const std::string& name : kept)
        age(name, start - 60);
    age("Cy.profile.tmp999999_1", start + 1); // written since this instance started
    // A folder and a link with such names, the link's target an old file of the same pattern elsewhere.
    ASSERT_TRUE(platform::os::createFolder(path("Dir.profile.tmp1_1")));
    const std::string outside = m_folder + "_outside.profile.tmp1_1";
    writeBytes(outside, {1});
    // The target is made absolute because a relative one would be resolved against the link's own
    // folder.
    std::filesystem::create_symlink(std::filesystem::absolute(outside), path("Link.profile.tmp1_1"));
    age("Link.profile.tmp1_1", start - 60);

    LogCapture log;
    // The result is the number of files removed. The list names the settings files to cover
    // besides profiles: userSettings.cfg is in it, so the old gameRules.cfg leftover stays.
    EXPECT_EQ(removeLeftoverSaves(m_folder, start, {"userSettings.cfg"}), gone.size());
    std::vector<std::string> left = kept;
    left.push_back("Dir.profile.tmp1_1");
    left.push_back("Link.profile.tmp1_1");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(fileNames(), left);
    // The link was neither removed nor followed to its target.
    EXPECT_TRUE(std::filesystem::exists(outside));
    // TearDown clears only m_folder, and this file lies beside it.
    std::filesystem::remove(outside);
    // Each removal is logged once, and the folder and the link that were passed over count as no
    // Error.
    EXPECT_EQ(log.at(tamsic::util::LogLevel::Info).size(), gone.size());
    EXPECT_TRUE(log.at(LogLevel::Error).empty());
}
