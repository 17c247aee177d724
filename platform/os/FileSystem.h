#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

// Whole-file and folder operations over POSIX. Paths are byte strings (UTF-8 on this platform).
namespace platform::os {

struct FolderEntry {
    std::string name;
    bool isFolder = false;
};

// Writes the bytes to a new file beside the target and renames it over the target, so a crash
// or a full disk leaves either the old or the new content, never a mix.
bool replaceFile(const std::string& path, const void* bytes, std::size_t count);

// What a temporary file of replaceFile, "<target>.tmp<pid>_<n>", was made for and by which process.
struct TemporaryName {
    std::string target;
    long process = 0;
};
// The target and process of a temporary file's name; nothing for any other name.
std::optional<TemporaryName> parseTemporaryName(const std::string& name);

// The last change of a regular file, the link itself not followed; nothing for anything else.
std::optional<std::time_t> regularFileTime(const std::string& path);

// Renames a file or folder, replacing an existing file at the destination.
bool moveFile(const std::string& from, const std::string& to);

bool deleteFile(const std::string& path);

// The entries of a folder except "." and "..", sorted by name.
bool listFolder(const std::string& path, std::vector<FolderEntry>& entries);

// Creates the folder and any missing parents; true when the folder exists afterwards.
bool createFolder(const std::string& path);

// True when anything stands at the path (a file, folder, link, pipe or device).
bool pathExists(const std::string& path);
bool isFile(const std::string& path);
bool isFolder(const std::string& path);

// The folder for user settings and profiles: $XDG_DOCUMENTS_DIR, else ~/Documents, followed by
// "Quarvel". Empty when no home folder is known. The folder is not created here.
std::string userFolder();

} // namespace platform::os
