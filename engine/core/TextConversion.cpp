/*
 * Converts strings between one byte per character, UTF-8, UTF-16 and wide characters that hold a
 * whole code point each. The UTF-8 work is left to the platform helpers, while surrogate pairs are
 * built and joined here. Bad input is replaced or cut off rather than reported, so callers get a
 * string back and no error. The stream operator at the end sends narrow text through the readable
 * conversion.
 */
#include "engine/core/TextConversion.h"

#include "platform/os/Utf8.h"

#include <cstdint>

namespace tamsic::util {

namespace {

using platform::os::REPLACEMENT_CHARACTER;
constexpr char32_t MAX_CODE_POINT = 0x10FFFF;

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// A malformed sequence decodes to U+FFFD one byte long; the character itself is three.
bool isValidUtf8(const std::string& text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        if (platform::os::decodeUtf8(text, pos) == REPLACEMENT_CHARACTER && pos - start == 1)
            return false;
    }
    return true;
}

} // namespace

std::string toNarrow(const std::wstring& wide)
{
    std::string narrow(wide.size(), '\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): a wchar_t holds a whole code point, not a signed char
        const auto c = static_cast<std::uint32_t>(wide[i]);
        // The buffer was zero-filled at full size, so stopping here leaves zeros: 'A', U+20AC, 'B'
        // becomes 'A', 0, 0.
        if (c > 255)
            break;
        narrow[i] = static_cast<char>(c);
    }
    return narrow;
}

std::wstring toWide(const std::string& narrow)
{
    std::wstring wide(narrow.size(), L'\0');
    // Going through uint8_t stops sign extension where char is signed: byte 0xE9 becomes 233, not
    // a negative value.
    for (std::size_t i = 0; i < narrow.size(); ++i)
        wide[i] = static_cast<wchar_t>(static_cast<std::uint8_t>(narrow[i]));
    return wide;
}

std::wstring toWideReadable(const std::string& narrow)
{
    return isValidUtf8(narrow) ? utf8ToWide(narrow) : toWide(narrow);
}

std::string wideToUtf8(const std::wstring& wide)
{
    std::string out;
    out.reserve(wide.size());
    for (const wchar_t c : wide)
        platform::os::appendUtf8(out, static_cast<char32_t>(c));
    return out;
}

std::wstring utf8ToWide(const std::string& utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size())
        out += static_cast<wchar_t>(platform::os::decodeUtf8(utf8, pos));
    return out;
}

std::u16string toUtf16(const std::wstring& wide)
{
    std::u16string out;
    out.reserve(wide.size());
    for (const wchar_t w : wide) {
        char32_t c = static_cast<char32_t>(w);
        // A lone surrogate or a value past the last code point has no UTF-16 form, so it is
        // replaced before the split below.
        if (c > MAX_CODE_POINT || isSurrogate(c))
            c = REPLACEMENT_CHARACTER;
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
            continue;
        }
        // U+1F600 leaves 0xF600 here; its upper bits give 0xD83D and its low ten bits 0xDE00.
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
            // The reverse of the split in toUtf16: 0xD83D and 0xDE00 give 0x1F600 again.
            const char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            out += static_cast<wchar_t>(c);
            // The low half is already used up; without this step it would be read again as a lone
            // surrogate.
            ++i;
        } else if (isSurrogate(u)) {
            // Reached by a high half without a low one after it, and by a low half on its own.
            out += static_cast<wchar_t>(REPLACEMENT_CHARACTER);
        } else {
            out += static_cast<wchar_t>(u);
        }
    }
    return out;
}

} // namespace tamsic::util

std::wostream& operator<<(std::wostream& stream, const std::string& narrow)
{
    return stream << tamsic::util::toWideReadable(narrow);
}
