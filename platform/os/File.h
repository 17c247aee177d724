#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Handle-based file access over POSIX. Paths are byte strings handed to the system unchanged
// (UTF-8 on this platform); relative paths start at the working directory.
namespace platform::os {

using FileHandle = int;
constexpr FileHandle INVALID_FILE_HANDLE = -1;

enum class FileAccess {
    Write,  // existing file truncated, missing file created
    Append, // existing file kept, every write goes to its end; missing file created
    Read,   // existing file only
};

// What other handles on the same file may do while this one is open. Enforced between every
// handle this layer opens (in any process), through open-file-description locks.
enum class FileShare {
    Read,      // others may read; opening it with write access fails while this handle is open
    ReadWrite, // others may read and write
};

// Fails (INVALID_FILE_HANDLE) when the file cannot be opened or another open handle's share mode
// forbids this access; a write-mode open that fails leaves the file's content untouched.
FileHandle openFile(const std::string& path, FileAccess access, FileShare share);

// One system call each; EINTR is retried. Return the bytes moved, 0 on failure.
std::size_t readFile(FileHandle handle, void* buffer, std::size_t count);
std::size_t writeFile(FileHandle handle, const void* bytes, std::size_t count);

bool flushFile(FileHandle handle);
void closeFile(FileHandle handle);

bool getFileSize(FileHandle handle, std::uint64_t& size);

} // namespace platform::os
