/*
 * Cleans menu texts on a copy, leaving the caller's string as it was.
 */
#include "game/frontend/MenuText.h"

#include <algorithm>
#include <cwctype>

namespace qv::menutext {

std::wstring cleanTypedName(const std::wstring& name)
{
    const auto isSpace = [](wchar_t c) { return std::iswspace(static_cast<std::wint_t>(c)) != 0; };
    const auto first = std::find_if_not(name.begin(), name.end(), isSpace);
    // The backward search stops at first, so a name of white space alone comes out empty.
    const auto last = std::find_if_not(name.rbegin(), std::make_reverse_iterator(first), isSpace).base();
    std::wstring cleaned(first, last);
    // Only inner breaks are left by now, so their removal bares no new white space at the ends.
    std::erase_if(cleaned, [](wchar_t c) { return c == L'\n' || c == L'\r'; });
    return cleaned;
}

std::wstring stripBlockedCharacters(const std::wstring& text)
{
    std::wstring stripped = text;
    std::erase_if(stripped, [](wchar_t c) { return c == L'<' || c == L'>' || c == L'$'; });
    return stripped;
}

} // namespace qv::menutext
