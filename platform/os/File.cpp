#include "platform/os/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

namespace {

// Share modes live as shared locks on two bytes far beyond any real file end: a handle with
// write access holds the first, a handle that refuses writers holds the second. Locks belong
// to the open file description, so they vanish when the handle is closed.
constexpr off_t WRITER_MARK = 0x7FFFFFFFFFFFFF00;
constexpr off_t NO_WRITERS_MARK = WRITER_MARK + 1;

struct flock lockOn(off_t offset, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = 1;
    return lock;
}

// True when some other handle holds the mark. A file system without these locks reports nothing
// held, so sharing is then simply not enforced.
bool isMarkHeld(int fd, off_t offset)
{
    struct flock probe = lockOn(offset, F_WRLCK);
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return false;
    return probe.l_type != F_UNLCK;
}

void holdMark(int fd, off_t offset)
{
    struct flock lock = lockOn(offset, F_RDLCK);
    fcntl(fd, F_OFD_SETLK, &lock);
}

int openFlags(FileAccess access)
{
    // Write handles are opened read-write so that they can hold a shared lock.
    switch (access) {
    case FileAccess::Write:
        return O_RDWR | O_CREAT;
    case FileAccess::Append:
        return O_RDWR | O_CREAT | O_APPEND;
    case FileAccess::Read:
        break;
    }
    return O_RDONLY;
}

} // namespace

FileHandle openFile(const std::string& path, FileAccess access, FileShare share)
{
    if (path.empty())
        return INVALID_FILE_HANDLE;
    int fd = -1;
    do {
        fd = ::open(path.c_str(), openFlags(access) | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return INVALID_FILE_HANDLE;

    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return INVALID_FILE_HANDLE;
    }

    const bool writes = access != FileAccess::Read;
    const bool refusesWriters = share == FileShare::Read;
    if ((writes && isMarkHeld(fd, NO_WRITERS_MARK)) || (refusesWriters && isMarkHeld(fd, WRITER_MARK))) {
        ::close(fd);
        return INVALID_FILE_HANDLE;
    }
    if (writes)
        holdMark(fd, WRITER_MARK);
    if (refusesWriters)
        holdMark(fd, NO_WRITERS_MARK);

    // Truncate only once the open is certain to succeed.
    if (access == FileAccess::Write && ftruncate(fd, 0) != 0) {
        ::close(fd);
        return INVALID_FILE_HANDLE;
    }
    return fd;
}

std::size_t readFile(FileHandle handle, void* buffer, std::size_t count)
{
    if (handle < 0 || count == 0)
        return 0;
    ssize_t result = 0;
    do {
        result = ::read(handle, buffer, count);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? 0 : static_cast<std::size_t>(result);
}

std::size_t writeFile(FileHandle handle, const void* bytes, std::size_t count)
{
    if (handle < 0 || count == 0)
        return 0;
    ssize_t result = 0;
    do {
        result = ::write(handle, bytes, count);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? 0 : static_cast<std::size_t>(result);
}

bool flushFile(FileHandle handle) { return handle >= 0 && fsync(handle) == 0; }

void closeFile(FileHandle handle)
{
    if (handle >= 0)
        ::close(handle);
}

bool getFileSize(FileHandle handle, std::uint64_t& size)
{
    struct stat info {};
    if (handle < 0 || fstat(handle, &info) != 0)
        return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

} // namespace platform::os
