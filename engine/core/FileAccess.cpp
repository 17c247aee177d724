/*
 * Wraps the platform's file calls in 32-bit sizes and builds whole-file loading on top of them.
 * Both whole-file readers go through readWholeFile, which opens, sizes, allocates, reads in a loop
 * and closes, then reports one result that the caller turns into a log line. Nothing is shared
 * between calls; an opened handle belongs to the caller until it passes it to closeFile.
 */
#include "engine/core/FileAccess.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <limits>

namespace tamsic::util {

namespace {

// Any mode other than write and append falls through to read, so an unexpected value such as 7 can
// neither create nor truncate a file.
platform::os::FileAccess accessFor(FileOpenMode mode)
{
    if (mode == FILE_MODE_WRITE)
        return platform::os::FileAccess::Write;
    if (mode == FILE_MODE_APPEND)
        return platform::os::FileAccess::Append;
    return platform::os::FileAccess::Read;
}

platform::os::FileShare shareFor(FileOpenMode mode)
{
    const bool writes = mode == FILE_MODE_WRITE || mode == FILE_MODE_APPEND;
    return writes ? platform::os::FileShare::ReadWrite : platform::os::FileShare::Read;
}

// Loops over single reads: one read may legally return less than asked for.
bool readExactly(FileHandle handle, std::uint8_t* buffer, std::uint32_t size)
{
    std::uint32_t done = 0;
    // For 10 bytes arriving as 6 and then 4, the second pass asks for 4 bytes at buffer + 6 and
    // the loop ends with done at 10.
    while (done < size) {
        const std::uint32_t got = readFile(handle, buffer + done, size - done);
        // Zero means a failure or the end of the file, for instance when it shrank after it was
        // sized; without this exit the loop would never end.
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

enum class WholeFileResult { Read, CannotOpen, Empty, CannotRead };

// Opens, sizes and reads a whole file, closing it on every path.
WholeFileResult readWholeFile(const std::string& path, FileBuffer& buffer, std::uint32_t& size)
{
    FileHandle handle = INVALID_FILE_HANDLE;
    if (!openFile(path, FILE_MODE_READ, handle))
        return WholeFileResult::CannotOpen;
    // A size that cannot be read or does not fit also comes back as 0, so such a file is reported
    // as Empty, after getFileSize has logged its own line.
    size = getFileSize(handle);
    WholeFileResult result = WholeFileResult::Empty;
    if (size > 0) {
        buffer = std::make_shared_for_overwrite<std::uint8_t[]>(size); // filled by the read below
        result = readExactly(handle, buffer.get(), size) ? WholeFileResult::Read : WholeFileResult::CannotRead;
    }
    closeFile(handle);
    return result;
}

// Each text begins with a full stop because callers append it directly to the path.
const char* reasonText(WholeFileResult result)
{
    switch (result) {
    case WholeFileResult::CannotOpen:
        return ". Could not open file.";
    case WholeFileResult::Empty:
        return ". File is empty.";
    case WholeFileResult::CannotRead:
        return ". Could not read file.";
    case WholeFileResult::Read:
        break;
    }
    return "";
}

} // namespace

bool openFile(const std::wstring& path, FileOpenMode mode, FileHandle& handle)
{
    return openFile(wideToUtf8(path), mode, handle);
}

bool openFile(const std::string& path, FileOpenMode mode, FileHandle& handle)
{
    // The handle is overwritten on failure too, so a caller must not pass in one that is still
    // open.
    handle = platform::os::openFile(path, accessFor(mode), shareFor(mode));
    return handle != INVALID_FILE_HANDLE;
}

std::uint32_t writeFile(FileHandle handle, const void* bytes, std::uint32_t count)
{
    return static_cast<std::uint32_t>(platform::os::writeFile(handle, bytes, count));
}

std::uint32_t readFile(FileHandle handle, void* buffer, std::uint32_t count)
{
    return static_cast<std::uint32_t>(platform::os::readFile(handle, buffer, count));
}

void flushFile(FileHandle handle) { platform::os::flushFile(handle); }

void closeFile(FileHandle handle) { platform::os::closeFile(handle); }

std::uint32_t getFileSize(FileHandle handle)
{
    constexpr std::uint32_t INVALID_SIZE = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t size = 0;
    // The limit itself is refused, which makes 4294967294 bytes the largest size reported.
    if (!platform::os::getFileSize(handle, size) || size >= INVALID_SIZE) {
        log(LogLevel::Info, "Invalid file size: ", INVALID_SIZE);
        return 0;
    }
    return static_cast<std::uint32_t>(size);
}

bool readFileToBuffer(const std::string& path, FileBuffer& buffer, std::uint32_t& size)
{
    // Reading into locals keeps the caller's buffer and size unchanged until the whole read has
    // succeeded.
    FileBuffer bytes;
    std::uint32_t count = 0;
    const WholeFileResult result = readWholeFile(path, bytes, count);
    if (result != WholeFileResult::Read) {
        log(LogLevel::Error, "Could not create file buffer for file: ", path, reasonText(result));
        return false;
    }
    buffer = std::move(bytes);
    size = count;
    return true;
}

bool readFileToStream(const std::string& path, std::ostream& stream)
{
    FileBuffer bytes;
    std::uint32_t count = 0;
    const WholeFileResult result = readWholeFile(path, bytes, count);
    if (result != WholeFileResult::Read) {
        log(LogLevel::Error, "Could not create file read stream for file: ", path, reasonText(result));
        return false;
    }
    // The text ends at its first zero byte; the line break closes it only when there is none.
    const auto* text = reinterpret_cast<const char*>(bytes.get());
    // With the five bytes "ab", zero, "cd", length is 2 and no line break follows; with just "ab",
    // find returns the end, length equals count and CR LF is added.
    const std::uint32_t length = static_cast<std::uint32_t>(std::find(text, text + count, '\0') - text);
    stream.write(text, length);
    if (length == count)
        stream << "\r\n";
    return true;
}

void beginTimerPeriod() {}

void endTimerPeriod() {}

} // namespace tamsic::util
