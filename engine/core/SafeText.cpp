/*
 * Filters, shortens or escapes wide text, with one predicate, isUnsafeTextCharacter, deciding for
 * both the filter and the escaper which characters count. The functions keep no state and return
 * new strings, so the caller's view need only live during the call.
 */
#include "engine/core/SafeText.h"

#include <algorithm>
#include <array>
#include <cwchar>
#include <iterator>

namespace tamsic::util {

namespace {

constexpr wchar_t LAST_C0 = 0x1F;
constexpr wchar_t DEL = 0x7F;
constexpr wchar_t LAST_C1 = 0x9F;
constexpr wchar_t LINE_SEPARATOR = 0x2028;
constexpr wchar_t PARAGRAPH_SEPARATOR = 0x2029;
constexpr wchar_t FIRST_EMBEDDING = 0x202A; // LRE, RLE, PDF, LRO, RLO
constexpr wchar_t LAST_OVERRIDE = 0x202E;
constexpr wchar_t FIRST_ISOLATE = 0x2066; // LRI, RLI, FSI, PDI
constexpr wchar_t LAST_ISOLATE = 0x2069;

void appendEscape(std::wstring& out, wchar_t c)
{
    switch (c) {
    case L'\n': out += L"\\n"; return;
    case L'\r': out += L"\\r"; return;
    case L'\t': out += L"\\t"; return;
    default: break;
    }
    std::array<wchar_t, 16> digits{};
    const bool byte = c >= 0 && c <= LAST_C1;
    std::swprintf(digits.data(), digits.size(), byte ? L"\\x%02X" : L"\\u%04X", static_cast<unsigned>(c));
    out += digits.data();
}

} // namespace

bool isUnsafeTextCharacter(wchar_t c)
{
    // Below zero is no character at all.
    return c <= LAST_C0 || (c >= DEL && c <= LAST_C1) || c == LINE_SEPARATOR || c == PARAGRAPH_SEPARATOR
        || (c >= FIRST_EMBEDDING && c <= LAST_OVERRIDE) || (c >= FIRST_ISOLATE && c <= LAST_ISOLATE);
}

std::wstring cleanPeerText(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(out), [](wchar_t c) { return !isUnsafeTextCharacter(c); });
    return out;
}

std::wstring cutToCharacters(std::wstring_view text, std::size_t maxCharacters)
{
    // A limit beyond the end is clamped by substr, and starting at 0 is valid even for empty text.
    return std::wstring(text.substr(0, maxCharacters));
}

std::wstring escapeUnsafeText(std::wstring_view text)
{
    // Everything before the first hit is copied in one go, so text without a hit returns early and
    // skips the loop.
    const auto first = std::find_if(text.begin(), text.end(), isUnsafeTextCharacter);
    std::wstring out(text.begin(), first);
    if (first == text.end())
        return out;
    out.reserve(text.size() + 8);
    for (auto c = first; c != text.end(); ++c) {
        if (isUnsafeTextCharacter(*c))
            appendEscape(out, *c);
        else
            out += *c;
    }
    return out;
}

} // namespace tamsic::util
