#pragma once

#include <ostream>
#include <string>

namespace tamsic::util {

// Narrow text is Latin-1, one byte per character. A character above 255 ends the conversion:
// the rest of the result stays zero bytes, so the length always matches the input.
std::string toNarrow(const std::wstring& wide);
std::wstring toWide(const std::string& narrow);

// Narrow text as its reader means it: decoded as UTF-8 when its bytes are valid UTF-8 (file names on
// disk, the messages of the system and its libraries), else one character per byte as toWide gives it.
std::wstring toWideReadable(const std::string& narrow);

// UTF-8 carries the names exchanged with the master server and wide file paths on disk. Invalid
// sequences decode to U+FFFD.
std::string wideToUtf8(const std::wstring& wide);
std::wstring utf8ToWide(const std::string& utf8);

// Wide text as UTF-16 code units, the form it takes on the wire and in the GUI.
std::u16string toUtf16(const std::wstring& wide);
std::wstring fromUtf16(const std::u16string& units);

} // namespace tamsic::util

// Lets every log site stream narrow text into its wide message, as toWideReadable reads it.
std::wostream& operator<<(std::wostream& stream, const std::string& narrow);
