#pragma once

#include "platform/os/File.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace tamsic::util {

using FileHandle = platform::os::FileHandle;
constexpr FileHandle INVALID_FILE_HANDLE = platform::os::INVALID_FILE_HANDLE;

// 0 write (truncate or create; others may read and write), 1 append (keep or create; others may
// read and write), any other value read (existing file only; others may only read).
using FileOpenMode = std::int32_t;
constexpr FileOpenMode FILE_MODE_WRITE = 0;
constexpr FileOpenMode FILE_MODE_APPEND = 1;
constexpr FileOpenMode FILE_MODE_READ = 2;

// Wide paths are stored on disk as UTF-8; narrow paths reach the system unchanged.
bool openFile(const std::wstring& path, FileOpenMode mode, FileHandle& handle);
bool openFile(const std::string& path, FileOpenMode mode, FileHandle& handle);

// One write or read each; the number of bytes moved, 0 on failure.
std::uint32_t writeFile(FileHandle handle, const void* bytes, std::uint32_t count);
std::uint32_t readFile(FileHandle handle, void* buffer, std::uint32_t count);

void flushFile(FileHandle handle);
void closeFile(FileHandle handle);

// The size in bytes; 0, with an Info line, when it cannot be read or does not fit 32 bits.
std::uint32_t getFileSize(FileHandle handle);

// A whole file in memory, shared by everyone who holds it.
using FileBuffer = std::shared_ptr<std::uint8_t[]>;

// Reads the whole file or fails: on failure an Error line is logged and the outputs stay untouched.
bool readFileToBuffer(const std::string& path, FileBuffer& buffer, std::uint32_t& size);

// Reads the whole file, appends CR LF and writes the text up to its first zero byte to the stream.
bool readFileToStream(const std::string& path, std::ostream& stream);

// The system timer already ticks in milliseconds here; the pair marks where the main loop relies on it.
void beginTimerPeriod();
void endTimerPeriod();

} // namespace tamsic::util
