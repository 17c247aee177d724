/*
 * Converts between text and numbers or flags without throwing on malformed input: a failure comes
 * back as false, an empty optional or the caller's default.
 */
#include "engine/core/StringUtil.h"

#include "engine/core/TextConversion.h"

#include <boost/lexical_cast.hpp>

#include <charconv>
#include <cmath>

namespace tamsic::util {

bool tryLexicalCastWString(const std::string& text, std::wstring& out)
{
    out = toWide(text);
    return true;
}

bool tryLexicalCastInt(const std::string& text, std::int32_t& out)
{
    // Parsing into a local keeps a failed conversion from reaching out.
    std::int32_t value = 0;
    if (!boost::conversion::try_lexical_convert(text, value))
        return false;
    out = value;
    return true;
}

std::wstring intToWString(std::int32_t value) { return std::to_wstring(value); }

std::optional<float> readFiniteFloat(std::string_view text)
{
    float value = 0.0f;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Parsing must consume everything: "1.5x" stops before the x and is refused. The isfinite test
    // is needed because from_chars itself accepts "nan" and "inf".
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool getBoolParameter(const std::map<std::string, std::string>& parameters, const std::string& name,
                      bool defaultValue)
{
    const auto found = parameters.find(name);
    if (found == parameters.end())
        return defaultValue;
    bool value = false;
    // "true" is no bool to lexical_cast, so it yields the default.
    if (!boost::conversion::try_lexical_convert(found->second, value))
        return defaultValue;
    return value;
}

} // namespace tamsic::util
