#include "engine/core/TextConversion.h"

#include <cstdint>

namespace tamsic::util {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;
constexpr char32_t MAX_CODE_POINT = 0x10FFFF;

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

void appendUtf8(std::string& out, char32_t c)
{
    if (c > MAX_CODE_POINT || isSurrogate(c))
        c = REPLACEMENT;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one sequence starting at pos, advancing pos; malformed input yields U+FFFD and one byte.
char32_t decodeUtf8(const std::string& in, std::size_t& pos)
{
    const auto lead = static_cast<std::uint8_t>(in[pos++]);
    if (lead < 0x80)
        return lead;

    int extra = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
        return REPLACEMENT;
    }

    const std::size_t start = pos;
    for (int i = 0; i < extra; ++i) {
        if (pos >= in.size() || (static_cast<std::uint8_t>(in[pos]) & 0xC0) != 0x80) {
            pos = start;
            return REPLACEMENT;
        }
        c = (c << 6) | (static_cast<std::uint8_t>(in[pos++]) & 0x3F);
    }
    if (c < minimum || c > MAX_CODE_POINT || isSurrogate(c)) {
        pos = start;
        return REPLACEMENT;
    }
    return c;
}

} // namespace

std::string toNarrow(const std::wstring& wide)
{
    std::string narrow(wide.size(), '\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): a wchar_t holds a whole code point, not a signed char
        const auto c = static_cast<std::uint32_t>(wide[i]);
        if (c > 255)
            break;
        narrow[i] = static_cast<char>(c);
    }
    return narrow;
}

std::wstring toWide(const std::string& narrow)
{
    std::wstring wide(narrow.size(), L'\0');
    for (std::size_t i = 0; i < narrow.size(); ++i)
        wide[i] = static_cast<wchar_t>(static_cast<std::uint8_t>(narrow[i]));
    return wide;
}

std::string wideToUtf8(const std::wstring& wide)
{
    std::string out;
    out.reserve(wide.size());
    for (const wchar_t c : wide)
        appendUtf8(out, static_cast<char32_t>(c));
    return out;
}

std::wstring utf8ToWide(const std::string& utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size())
        out += static_cast<wchar_t>(decodeUtf8(utf8, pos));
    return out;
}

std::u16string toUtf16(const std::wstring& wide)
{
    std::u16string out;
    out.reserve(wide.size());
    for (const wchar_t w : wide) {
        char32_t c = static_cast<char32_t>(w);
        if (c > MAX_CODE_POINT || isSurrogate(c))
            c = REPLACEMENT;
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
            continue;
        }
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
    return out;
}

std::wstring fromUtf16(const std::u16string& units)
{
    std::wstring out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        const bool high = u >= 0xD800 && u <= 0xDBFF;
        const bool nextLow = i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
        if (high && nextLow) {
            const char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            out += static_cast<wchar_t>(c);
            ++i;
        } else if (isSurrogate(u)) {
            out += static_cast<wchar_t>(REPLACEMENT);
        } else {
            out += static_cast<wchar_t>(u);
        }
    }
    return out;
}

} // namespace tamsic::util

std::wostream& operator<<(std::wostream& stream, const std::string& narrow)
{
    return stream << tamsic::util::toWide(narrow);
}
