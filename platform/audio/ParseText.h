#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::audio {

// The word-level reading the sound project and sound bank parsers share.
std::vector<std::string> splitWords(const std::string& line);
// The whole text as a finite number.
bool parseFiniteFloat(const std::string& text, float& value);
bool parseInt(const std::string& text, std::int32_t& value);
// "key=value" split at the first '='; false when either side is empty.
bool splitAttribute(const std::string& word, std::string& key, std::string& value);
// At most maxBytes + 1 bytes of the file, so the caller can tell an oversized one; false when unreadable.
bool readTextFile(const std::string& path, std::size_t maxBytes, std::string& text);

} // namespace platform::audio
