/*
 * Turns POSIX calls into whole-file and folder operations that report failure as false, an empty
 * optional or an empty string. Replacing a file runs in a fixed order: pick an unused name beside
 * the target, write and sync the bytes there, then rename it into place. The naming scheme has its
 * inverse in parseTemporaryName, so both must change together. Apart from the counter behind those
 * names the functions share no state.
 */
#include "platform/os/FileSystem.h"

#include "platform/os/File.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

namespace {

// Repeats writeFile because one call may move fewer bytes than asked. A count of zero succeeds
// without any call, which lets replaceFile produce an empty file.
bool writeAll(int fd, const void* bytes, std::size_t count)
{
    const auto* cursor = static_cast<const char*>(bytes);
    while (count > 0) {
        const std::size_t written = writeFile(fd, cursor, count);
        if (written == 0)
            return false;
        cursor += written;
        count -= written;
    }
    return true;
}

std::string temporaryNameFor(const std::string& path)
{
    // The counter is atomic so two threads replacing the same target get different names, and the
    // process id keeps processes apart: the first name for "a.cfg" in process 41 is
    // "a.cfg.tmp41_0".
    static std::atomic<unsigned> counter{0};
    return path + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    // With HOME unset or empty the password database decides. Its entry lives in storage owned by
    // the C library, so the path is copied out on return.
    const passwd* entry = getpwuid(getuid());
    if (entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return {};
}

} // namespace

bool replaceFile(const std::string& path, const void* bytes, std::size_t count)
{
    if (path.empty() || isFolder(path))
        return false;
    const std::string temporary = temporaryNameFor(path);
    // O_EXCL refuses a name that already exists, so the bytes never land in a file that something
    // else made.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // The sync comes before the rename: otherwise the target's name could reach the disk ahead of
    // its content.
    const bool written = writeAll(fd, bytes, count) && fsync(fd) == 0;
    // Closed even after a failed write, and checked, because some file systems report write errors
    // only here.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<TemporaryName> parseTemporaryName(const std::string& name)
{
    // The last marker counts, so a target may contain ".tmp" itself: "a.tmp1_2.tmp41_0" yields
    // target "a.tmp1_2" and process 41. A marker at position 0 would leave an empty target and is
    // refused.
    const std::size_t marker = name.rfind(".tmp");
    if (marker == std::string::npos || marker == 0)
        return std::nullopt;
    const std::string numbers = name.substr(marker + 4);
    const std::size_t separator = numbers.find('_');
    const auto isNumber = [](const std::string& text) {
        // Eighteen digits fit a 64-bit long, so std::stol below has no overflow to throw on.
        return !text.empty() && text.size() <= 18
            && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (separator == std::string::npos || !isNumber(numbers.substr(0, separator))
        || !isNumber(numbers.substr(separator + 1)))
        return std::nullopt;
    return TemporaryName{name.substr(0, marker), std::stol(numbers.substr(0, separator))};
}

std::optional<std::time_t> regularFileTime(const std::string& path)
{
    struct stat status {};
    if (path.empty() || ::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return status.st_mtime;
}

bool moveFile(const std::string& from, const std::string& to)
{
    return !from.empty() && !to.empty() && std::rename(from.c_str(), to.c_str()) == 0;
}

bool deleteFile(const std::string& path) { return !path.empty() && ::unlink(path.c_str()) == 0; }

bool listFolder(const std::string& path, std::vector<FolderEntry>& entries)
{
    DIR* folder = ::opendir(path.empty() ? "." : path.c_str());
    if (folder == nullptr)
        return false;
    std::vector<FolderEntry> found;
    // An empty path means the working directory, so its names get no prefix; a bare "/" would
    // point them at the root.
    const std::string prefix = path.empty() ? std::string() : path + "/";
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        found.push_back({name, isFolder(prefix + name)});
    }
    ::closedir(folder);
    std::sort(found.begin(), found.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    // The caller's list is replaced only at this point and stays as it was when the folder cannot
    // be opened.
    entries = std::move(found);
    return true;
}

bool createFolder(const std::string& path)
{
    if (path.empty())
        return false;
    // The search starts at 1 so an absolute path's leading slash gives no empty parent. For
    // "a/b/c" the loop makes "a" and "a/b", and the call after it makes the last part.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string parent = path.substr(0, slash);
        if (::mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        return false;
    // EEXIST also comes back when a plain file has the name, so the result is checked.
    return isFolder(path);
}

bool pathExists(const std::string& path)
{
    struct stat info {};
    // lstat looks at the link itself, so a link whose target is gone still counts as existing,
    // whereas isFile and isFolder follow it and say false.
    return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

bool isFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string userFolder()
{
    std::string documents;
    if (const char* xdg = std::getenv("XDG_DOCUMENTS_DIR"); xdg != nullptr && *xdg != '\0') {
        documents = xdg;
    } else {
        const std::string home = homeFolder();
        if (home.empty())
            return {};
        documents = home + "/Documents";
    }
    while (documents.size() > 1 && documents.back() == '/')
        documents.pop_back();
    return documents + "/Quarvel";
}

} // namespace platform::os
