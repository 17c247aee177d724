/*
 * Keeps player profiles as binary files in a folder, and clears away temporary files that
 * interrupted saves left. A save builds header and fields in memory through one ProfileStream and
 * hands the bytes to replaceFile. A read loads the bytes, checks header, fields and names in that
 * order, and fills the caller's profile as its last step. The file name in the profile links the
 * two: empty means no file yet, so a save must pick a free name, and loading sets it so that later
 * saves rewrite the same file.
 */
#include "game/profile/PlayerProfileFiles.h"

#include "game/profile/ProfileStream.h"

#include "engine/core/Log.h"
#include "platform/os/File.h"
#include "platform/os/FileSystem.h"

#include <algorithm>
#include <optional>
#include <unistd.h>
#include <locale>
#include <stdexcept>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

constexpr std::uint32_t PROFILE_MAGIC = 0x0000ABCD;
// Compared for equality on reading. The fields carry no tags in the file, so a changed field list
// needs a new number here, or old files would be read into the wrong fields.
constexpr std::uint32_t PROFILE_VERSION = 5;
constexpr std::int32_t LAST_NAME_NUMBER = 1000;
// A valid profile is a few hundred bytes; anything far larger is not one and is not read into memory.
constexpr std::uint64_t MAX_PROFILE_FILE_SIZE = std::uint64_t{64} * 1024;
// Narrow, because it is compared with the UTF-8 names of folder entries. savePlayerProfile spells
// the same ending as a wide literal; the two must stay equal or saved files are not found again.
const std::string PROFILE_EXTENSION = ".profile";

const std::locale& textLocale()
{
    // Built once, on the first call. The constructor throws where the system has no C.UTF-8; the
    // classic locale always exists, though letters outside ASCII may then not count as letters.
    static const std::locale locale = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return locale;
}

std::wstring widePath(const std::string& path) { return tamsic::util::utf8ToWide(path); }

std::string joinPath(const std::string& folder, const std::wstring& fileName)
{
    return folder + "/" + tamsic::util::wideToUtf8(fileName);
}

// The file's header, read and written through one list as the profile's fields are. Its defaults are
// what this build writes.
struct ProfileHeader {
    std::uint32_t magic = PROFILE_MAGIC;
    std::uint32_t version = PROFILE_VERSION;

    void serialize(ProfileStream& stream)
    {
        stream.field(magic);
        stream.field(version);
    }
};

enum class LoadResult { Loaded, CannotOpen, CannotRead, TooLarge };

// Reads a regular file whole; pipes, devices and folders are refused before they are opened, so
// nothing blocks.
LoadResult loadFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    if (!platform::os::isFile(path))
        return LoadResult::CannotOpen;
    const platform::os::FileHandle handle =
        platform::os::openFile(path, platform::os::FileAccess::Read, platform::os::FileShare::Read);
    if (handle == platform::os::INVALID_FILE_HANDLE)
        return LoadResult::CannotOpen;
    std::uint64_t size = 0;
    // From here on a failure is kept in result instead of returned, so that the one closeFile
    // below runs whatever happens to the open file.
    LoadResult result = LoadResult::Loaded;
    if (!platform::os::getFileSize(handle, size)) {
        result = LoadResult::CannotRead;
    } else if (size > MAX_PROFILE_FILE_SIZE) {
        result = LoadResult::TooLarge;
    } else {
        bytes.resize(static_cast<std::size_t>(size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            // One call may deliver fewer bytes than asked. Zero bytes end the loop, and a total
            // short of the size becomes CannotRead. An empty file skips the loop, counts as Loaded
            // and is refused later at the header check.
            const std::size_t read = platform::os::readFile(handle, bytes.data() + done, bytes.size() - done);
            if (read == 0)
                break;
            done += read;
        }
        if (done != bytes.size())
            result = LoadResult::CannotRead;
    }
    platform::os::closeFile(handle);
    return result;
}

// Loads the file whole; false, after its Error line, when it cannot be read or is too large to be one.
bool loadProfileFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    switch (loadFile(path, bytes)) {
    case LoadResult::Loaded:
        break;
    case LoadResult::CannotOpen:
        log(LogLevel::Error, L"Could not open player profile file for reading: ", widePath(path));
        return false;
    case LoadResult::CannotRead:
        log(LogLevel::Error, L"Could not read player profile file: ", widePath(path));
        return false;
    case LoadResult::TooLarge:
        log(LogLevel::Error, L"Profile file is not a valid profile file: ", widePath(path));
        return false;
    }
    return true;
}

// Both checks are needed: a name with a tab inside passes the first, which looks there for a line
// break alone, and is refused by the second.
bool isValidPlayerName(const std::wstring& name)
{
    return checkPlayerName(name, PLAYER_NAME_MAX_LENGTH) == 0 && isStorableName(name);
}

// "A/B?" becomes "A_B_", so a name cannot lead into another folder. Different names can share a
// stem, as "A/B" and "A:B" do; savePlayerProfile then tells the files apart by number.
std::wstring sanitizedFileStem(const std::wstring& name)
{
    std::wstring stem = name;
    std::replace_if(
        stem.begin(), stem.end(), [](wchar_t c) { return std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos; },
        L'_');
    return stem;
}

// Removes the file; true when nothing stands at the path afterwards.
bool removeFile(const std::string& path) { return platform::os::deleteFile(path) || !platform::os::pathExists(path); }

} // namespace

// The order of the checks decides the code when several apply: a single space gives 1, not 3, and
// a line break at the end gives 3, not 4. The length comes first also because front() and back()
// need a name that is not empty.
std::int32_t checkPlayerName(const std::wstring& name, std::size_t maxLength)
{
    const std::locale& locale = textLocale();
    if (name.size() < 2)
        return 1;
    if (name.size() > maxLength)
        return 2;
    if (std::isspace(name.front(), locale) || std::isspace(name.back(), locale))
        return 3;
    if (name.find(L'\n') != std::wstring::npos)
        return 4;
    if (std::none_of(name.begin(), name.end(), [&locale](wchar_t c) { return std::isalpha(c, locale); }))
        return 5;
    return 0;
}

bool isStorableName(const std::wstring& name)
{
    return std::none_of(name.begin(), name.end(), [](wchar_t c) {
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): a wchar_t holds a whole code point, not a signed char
        const auto point = static_cast<std::uint32_t>(c);
        // As an unsigned number a negative wchar_t becomes huge and falls to the last test.
        // U+D800, which ProfileStream puts in place of a broken surrogate, falls to the third. An
        // empty text passes.
        return point < 0x20 || (point >= 0x7F && point < 0xA0) || (point >= 0xD800 && point < 0xE000) || point > 0x10FFFF;
    });
}

std::wstring intToWString(std::int32_t value) { return std::to_wstring(value); }

std::string getProfileFolder()
{
    const std::string folder = platform::os::userFolder();
    return platform::os::isFolder(folder) ? folder : std::string();
}

std::string makeProfileFolder()
{
    std::string folder = platform::os::userFolder(); // moved out when it is made
    if (!folder.empty() && platform::os::createFolder(folder))
        return folder;
    log(LogLevel::Error, L"Could not make the folder for player profiles: ", widePath(folder));
    return {};
}

bool writePlayerProfile(const std::string& path, const PlayerProfile& profile)
{
    log(LogLevel::Trace, L"Writing player profile file: ", widePath(path));
    std::vector<std::uint8_t> bytes;
    ProfileStream stream = ProfileStream::writing(bytes);
    ProfileHeader header;
    header.serialize(stream);
    PlayerProfile fields = profile; // the one field list takes both directions, so it needs its own copy
    fields.serialize(stream);

    if (!platform::os::replaceFile(path, bytes.data(), bytes.size())) {
        log(LogLevel::Error, L"Could not open player profile file for writing: ", widePath(path));
        return false;
    }
    return true;
}

bool readPlayerProfile(const std::string& path, PlayerProfile& profile)
{
    log(LogLevel::Trace, L"Parsing player profile file: ", widePath(path));
    std::vector<std::uint8_t> bytes;
    if (!loadProfileFile(path, bytes))
        return false;

    ProfileStream stream = ProfileStream::reading(bytes);
    ProfileHeader header;
    header.serialize(stream);
    // A read past the end leaves the header's defaults standing, and these are the right magic and
    // version; without the isValid() test an empty file would pass this check.
    if (!stream.isValid() || header.magic != PROFILE_MAGIC) {
        log(LogLevel::Error, L"Profile file is not a valid profile file: ", widePath(path));
        return false;
    }
    if (header.version != PROFILE_VERSION) {
        log(LogLevel::Error, L"Profile file is not correct version, file version: ", header.version,
            L", required version: ", PROFILE_VERSION, L". File: ", widePath(path));
        return false;
    }

    PlayerProfile loaded;
    loaded.serialize(stream);
    if (!stream.isValid()) {
        log(LogLevel::Error, L"Profile file is not a valid profile file: ", widePath(path));
        return false;
    }
    if (!isValidPlayerName(loaded.getName())) {
        log(LogLevel::Error, L"Profile name is not valid: ", loaded.getName());
        return false;
    }
    const std::wstring& gameName = loaded.getGameName();
    // The length limit would not catch this old default: at most 15 characters of name and 7 of
    // suffix make 22, which is still allowed. It therefore has to be compared for directly.
    if (gameName == loaded.getName() + L"'s game") {
        // The English default that earlier versions stored for every profile: not a name the player
        // chose, so the default of his language takes its place.
        loaded.resetGameName();
    } else if (!gameName.empty() &&
               (checkPlayerName(gameName, GAME_NAME_MAX_LENGTH) != 0 || !isStorableName(gameName))) {
        // A bad hosted-game name costs that one field, while a bad player name refuses the whole
        // file.
        log(LogLevel::Warning, L"Profile hosted-game name of ", loaded.getName(), L" is not valid, using the default");
        loaded.resetGameName();
    }
    profile = std::move(loaded);
    return true;
}

bool savePlayerProfile(const std::string& folder, PlayerProfile& profile)
{
    log(LogLevel::Trace, L"Writing player profile: ", profile.getName());
    // Joined to an empty folder, a file name would become a path in the root folder, such as
    // "/Bob.profile".
    if (folder.empty())
        return false;
    // The name becomes a file name and is read back through the name check.
    if (!isStorableName(profile.getName())) {
        log(LogLevel::Error, L"Profile name is not valid: ", profile.getName());
        return false;
    }
    if (!profile.getFileName().empty())
        return writePlayerProfile(joinPath(folder, profile.getFileName()), profile);

    const std::wstring stem = sanitizedFileStem(profile.getName());
    std::wstring fileName = stem + L".profile";
    // With Bob.profile and Bob2.profile taken, the result is Bob3.profile. When Bob1000.profile is
    // found taken too, number reaches 1001 and the save gives up.
    for (std::int32_t number = 2; platform::os::pathExists(joinPath(folder, fileName)); ++number) {
        if (number > LAST_NAME_NUMBER) {
            log(LogLevel::Error, L"No free player profile file name for: ", profile.getName());
            return false;
        }
        fileName = stem + intToWString(number) + L".profile";
    }
    if (!writePlayerProfile(joinPath(folder, fileName), profile))
        return false;
    // Set after the write has succeeded: a failed save leaves the profile without a file name, and
    // the next one searches again.
    profile.setFileName(fileName);
    return true;
}

bool savePlayerProfile(PlayerProfile& profile) { return savePlayerProfile(makeProfileFolder(), profile); }

bool replacePlayerProfile(const std::string& folder, PlayerProfile& profile)
{
    if (folder.empty())
        return false;
    const std::wstring oldFileName = profile.getFileName();
    // Without a file name savePlayerProfile treats the profile as new and picks a free one. The
    // old file still occupies its name, so a player name with an unchanged stem moves from
    // Bob.profile to Bob2.profile.
    profile.setFileName({});
    if (!savePlayerProfile(folder, profile)) {
        profile.setFileName(oldFileName);
        return false;
    }
    // The names are equal when the old file was missing and its name was therefore free. The path
    // then holds the new file, and removing it would lose the profile.
    if (oldFileName.empty() || oldFileName == profile.getFileName())
        return true;

    const std::string oldPath = joinPath(folder, oldFileName);
    const std::string newPath = joinPath(folder, profile.getFileName());
    log(LogLevel::Trace, L"Replacing: ", widePath(oldPath), L", with: ", widePath(newPath));
    // The old file goes after the new one is written, so a failed write costs nothing. If the old
    // one cannot be removed, the new one is taken back, or loading would find both.
    if (!removeFile(oldPath)) {
        log(LogLevel::Error, L"Could not replace old profile file: ", widePath(oldPath), L", with: ", widePath(newPath));
        platform::os::deleteFile(newPath);
        profile.setFileName(oldFileName);
        return false;
    }
    return true;
}

bool replacePlayerProfile(PlayerProfile& profile) { return replacePlayerProfile(makeProfileFolder(), profile); }

bool deletePlayerProfile(const std::string& folder, PlayerProfile& profile)
{
    // Without the folder or a file name there is no file to leave behind.
    if (folder.empty() || profile.getFileName().empty())
        return true;
    const std::string path = joinPath(folder, profile.getFileName());
    if (!removeFile(path)) {
        log(LogLevel::Error, L"Could not delete player profile file: ", widePath(path));
        return false;
    }
    profile.setFileName({});
    return true;
}

bool deletePlayerProfile(PlayerProfile& profile) { return deletePlayerProfile(getProfileFolder(), profile); }

void loadPlayerProfiles(const std::string& folder, std::vector<std::shared_ptr<PlayerProfile>>& profiles,
    std::vector<std::wstring>* unreadable)
{
    log(LogLevel::Trace, L"Reading player profiles...");
    std::vector<platform::os::FolderEntry> entries;
    if (folder.empty() || !platform::os::listFolder(folder, entries))
        return;
    for (const platform::os::FolderEntry& entry : entries) {
        // Only names ending in the extension: a file being written beside a profile carries it
        // inside its name.
        if (!entry.name.ends_with(PROFILE_EXTENSION))
            continue;
        if (entry.isFolder) {
            log(LogLevel::Warning, L"Player profile is a folder, not a file, and is skipped: ",
                widePath(folder + "/" + entry.name));
            continue;
        }
        const std::wstring fileName = tamsic::util::utf8ToWide(entry.name);
        // savePlayerProfile builds its path from the wide name, so a name whose bytes change on
        // the way to wide text and back would lead to a different file.
        if (tamsic::util::wideToUtf8(fileName) != entry.name) {
            log(LogLevel::Error, L"Could not open player profile file for reading: ", fileName);
            continue; // it could never be saved back under its own name
        }
        auto profile = std::make_shared<PlayerProfile>();
        if (!readPlayerProfile(folder + "/" + entry.name, *profile)) {
            if (unreadable != nullptr)
                unreadable->push_back(
                    tamsic::util::utf8ToWide(entry.name.substr(0, entry.name.size() - PROFILE_EXTENSION.size())));
            continue;
        }
        // Profiles that were in the list before the call count too, and win over a file with the
        // same player name. That file stays on disk and is not reported as unreadable.
        const bool known = std::any_of(profiles.begin(), profiles.end(), [&profile](const auto& other) {
            return other->getName() == profile->getName();
        });
        if (known)
            continue;
        // Reading does not fill in the file name; without it the next save would write a second
        // file beside this one.
        profile->setFileName(fileName);
        profiles.push_back(std::move(profile));
    }
}

std::size_t removeLeftoverSaves(
    const std::string& folder, std::time_t instanceStart, const std::vector<std::string>& otherFiles)
{
    std::vector<platform::os::FolderEntry> entries;
    if (folder.empty() || !platform::os::listFolder(folder, entries))
        return 0;
    std::size_t removed = 0;
    for (const platform::os::FolderEntry& entry : entries) {
        const std::optional<platform::os::TemporaryName> temporary = platform::os::parseTemporaryName(entry.name);
        // This process's own temporary files may belong to a save still under way.
        if (entry.isFolder || !temporary || temporary->process == static_cast<long>(getpid()))
            continue;
        const bool saved = temporary->target.ends_with(PROFILE_EXTENSION)
            || std::find(otherFiles.begin(), otherFiles.end(), temporary->target) != otherFiles.end();
        if (!saved)
            continue;
        const std::string path = folder + "/" + entry.name;
        const std::optional<std::time_t> changed = platform::os::regularFileTime(path);
        // Spares a save that another process has written to since this instance started. With a
        // start of 1000, a file changed at 999 is removed and one changed at 1000 stays. Without a
        // known time nothing is deleted.
        if (!changed || *changed >= instanceStart)
            continue;
        if (!platform::os::deleteFile(path)) {
            log(LogLevel::Warning, L"Could not remove an unfinished save: ", widePath(path));
            continue;
        }
        log(LogLevel::Info, L"Removed an unfinished save: ", widePath(path));
        ++removed;
    }
    return removed;
}

std::size_t removeLeftoverSaves(std::time_t instanceStart, const std::vector<std::string>& otherFiles)
{
    return removeLeftoverSaves(getProfileFolder(), instanceStart, otherFiles);
}

void loadPlayerProfiles(std::vector<std::shared_ptr<PlayerProfile>>& profiles, std::vector<std::wstring>* unreadable)
{
    loadPlayerProfiles(getProfileFolder(), profiles, unreadable);
}

} // namespace qv
