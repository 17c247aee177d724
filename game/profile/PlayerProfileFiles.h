#pragma once

#include "game/profile/PlayerProfile.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

// The ".profile" files: one binary file per player in the per-user folder. Paths are UTF-8.
// Every failure is an Error log line and a false result; the caller keeps its profile in memory.
namespace qv {

constexpr std::size_t PLAYER_NAME_MAX_LENGTH = 15;
constexpr std::size_t GAME_NAME_MAX_LENGTH = 22;

// 0 valid, 1 fewer than 2 characters, 2 longer than maxLength, 3 white space at the start or the
// end, 4 a line break inside, 5 no letter. Letters and spaces are those of C.UTF-8, whatever the
// process locale.
std::int32_t checkPlayerName(const std::wstring& name, std::size_t maxLength);

// True when the text can become a file name and be stored as UTF-16: no control character, no
// surrogate, nothing beyond U+10FFFF.
bool isStorableName(const std::wstring& name);

std::wstring intToWString(std::int32_t value);

// The per-user folder when it exists, else empty.
std::string getProfileFolder();
// The per-user folder, made when it is missing; empty, after an Error line, when it cannot be made.
std::string makeProfileFolder();

// Writes beside the target and renames over it: a failure leaves the old file as it was.
[[nodiscard]] bool writePlayerProfile(const std::string& path, const PlayerProfile& profile);
// Replaces the profile only when the whole file reads and its player name is valid.
[[nodiscard]] bool readPlayerProfile(const std::string& path, PlayerProfile& profile);

// The functions below work in the given folder; the overloads without one use the per-user
// folder. Those that save make it when it is missing and fail when it cannot be made; the others
// fail (or find nothing) when it does not exist.

// Rewrites the profile's file, or gives a new profile a free file name after its player name.
[[nodiscard]] bool savePlayerProfile(const std::string& folder, PlayerProfile& profile);
[[nodiscard]] bool savePlayerProfile(PlayerProfile& profile);

// After a rename: writes the profile under a name after its new player name and removes the old
// file. On any failure the old file and file name stay and the new file is removed.
bool replacePlayerProfile(const std::string& folder, PlayerProfile& profile);
bool replacePlayerProfile(PlayerProfile& profile);

// True when the file is gone afterwards (a missing file counts), and the file name is cleared.
bool deletePlayerProfile(const std::string& folder, PlayerProfile& profile);
bool deletePlayerProfile(PlayerProfile& profile);

// Removes what saves that were killed half-way left in the folder: the temporary files written beside
// ".profile" files and beside the files named in `otherFiles` (the user settings), made by another
// process than this one and last changed before the instance started. Nothing else is touched, no link
// is followed. Returns how many were removed.
std::size_t removeLeftoverSaves(
    const std::string& folder, std::time_t instanceStart, const std::vector<std::string>& otherFiles);
std::size_t removeLeftoverSaves(std::time_t instanceStart, const std::vector<std::string>& otherFiles);

// Appends every readable ".profile" file of the folder, in name order; of two files with the same
// player name, the first stays. The names (file names without the extension) of the files that are
// there but cannot be read go to `unreadable` when it is given; the files are left as they are.
void loadPlayerProfiles(const std::string& folder, std::vector<std::shared_ptr<PlayerProfile>>& profiles,
    std::vector<std::wstring>* unreadable = nullptr);
void loadPlayerProfiles(
    std::vector<std::shared_ptr<PlayerProfile>>& profiles, std::vector<std::wstring>* unreadable = nullptr);

} // namespace qv
