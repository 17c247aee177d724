#include "platform/lua/HexEscapes.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace platform::lua {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

// The level of the long bracket ("[", any number of "=", "[") opening at pos, or -1 when there is none.
int longBracketLevel(std::string_view source, std::size_t pos)
{
    if (pos >= source.size() || source[pos] != '[')
        return -1;
    std::size_t end = pos + 1;
    while (end < source.size() && source[end] == '=')
        ++end;
    if (end >= source.size() || source[end] != '[')
        return -1;
    return static_cast<int>(end - pos - 1);
}

// The position just past the long bracket of this level that closes the one opening at pos, or the
// end of the source when it is never closed (Lua then reports the chunk).
std::size_t longBracketEnd(std::string_view source, std::size_t pos, int level)
{
    std::string close(static_cast<std::size_t>(level) + 2, '=');
    close.front() = ']';
    close.back() = ']';
    const std::size_t found = source.find(close, pos + static_cast<std::size_t>(level) + 2);
    return found == std::string_view::npos ? source.size() : found + close.size();
}

// Copies the quoted string opening at pos with its hex escapes rewritten; returns the position just
// past it.
std::size_t copyQuotedString(std::string_view source, std::size_t pos, std::string& out)
{
    const char quote = source[pos];
    out += quote;
    std::size_t at = pos + 1;
    while (at < source.size()) {
        const char c = source[at];
        if (c == quote) {
            out += c;
            return at + 1;
        }
        if (isLineBreak(c)) // an unfinished string: Lua reports it
            return at;
        if (c != '\\' || at + 1 >= source.size()) {
            out += c;
            ++at;
            continue;
        }
        const char escaped = source[at + 1];
        if (escaped == 'x' && at + 3 < source.size() && hexDigit(source[at + 2]) >= 0 && hexDigit(source[at + 3]) >= 0) {
            const int byte = hexDigit(source[at + 2]) * 16 + hexDigit(source[at + 3]);
            std::array<char, 8> decimal{};
            std::snprintf(decimal.data(), decimal.size(), "\\%03d", byte);
            out += decimal.data();
            at += 4;
            continue;
        }
        // Any other escape stays as it is, an escaped quote or backslash included. An escaped line
        // break continues the string; Lua takes "\r\n" and "\n\r" after it as one break.
        out += c;
        out += escaped;
        at += 2;
        if (isLineBreak(escaped) && at < source.size() && isLineBreak(source[at]) && source[at] != escaped)
            out += source[at++];
    }
    return at;
}

} // namespace

std::string rewriteHexEscapes(std::string_view source)
{
    std::string out;
    out.reserve(source.size());
    std::size_t at = 0;
    while (at < source.size()) {
        const char c = source[at];
        if (c == '"' || c == '\'') {
            at = copyQuotedString(source, at, out);
            continue;
        }
        std::size_t end = at;
        if (const int level = longBracketLevel(source, at); level >= 0) {
            end = longBracketEnd(source, at, level);
        } else if (source.substr(at, 2) == "--") {
            const int commentLevel = longBracketLevel(source, at + 2);
            end = commentLevel >= 0 ? longBracketEnd(source, at + 2, commentLevel)
                                    : std::min(source.find_first_of("\r\n", at), source.size());
        }
        if (end == at)
            end = at + 1;
        out.append(source.substr(at, end - at));
        at = end;
    }
    return out;
}

} // namespace platform::lua
