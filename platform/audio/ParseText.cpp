/*
 * Breaks text into words, numbers and key=value pairs and loads files up to a limit, reporting
 * failure by returning false without a reason.
 */
#include "platform/audio/ParseText.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace platform::audio {

std::vector<std::string> splitWords(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> out;
    for (std::string word; stream >> word;)
        out.push_back(word);
    return out;
}

bool parseFiniteFloat(const std::string& text, float& value)
{
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so last must reach the end: "1.5x" is
    // refused, though value already holds 1.5. "inf" and "nan" parse without error, hence
    // isfinite.
    return error == std::errc() && last == end && std::isfinite(value);
}

bool parseInt(const std::string& text, std::int32_t& value)
{
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end;
}

bool splitAttribute(const std::string& word, std::string& key, std::string& value)
{
    const std::size_t equals = word.find('=');
    // "a=b=c" gives key "a" and value "b=c", while "=b" and "a=" fail.
    if (equals == std::string::npos || equals == 0 || equals + 1 == word.size())
        return false;
    key = word.substr(0, equals);
    value = word.substr(equals + 1);
    return true;
}

bool readTextFile(const std::string& path, std::size_t maxBytes, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    text.resize(maxBytes + 1);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    // A file shorter than the request sets failbit as well as eofbit, so bad() is what tells a
    // real read error.
    return !file.bad();
}

} // namespace platform::audio
