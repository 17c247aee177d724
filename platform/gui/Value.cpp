/*
 * Turns call arguments into the text a movie sees, reshapes such text for a label's number format,
 * and checks an argument list against a printf-style format. formattedNumber parses text back into
 * a number, so for a double it works from the digits valueText kept and not from the original
 * value. matchesFormat compares variant indices, which ties it to the order of the types in Value.
 */
#include "platform/gui/Value.h"

#include "platform/gui/Utf.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace platform::gui {

namespace {

// The argument type a conversion takes, as the index of that type in Value; none when unknown.
std::optional<std::size_t> conversionType(const std::string& format, std::size_t& index)
{
    bool wide = false;
    if (index < format.size() && format[index] == 'l') {
        wide = true;
        ++index;
    }
    if (index >= format.size())
        return std::nullopt;
    const char letter = format[index++];
    // This line and the switch below return positions in Value: 4 is std::string and 5 is
    // std::u16string, so a reordered variant needs new numbers here. After an 'l' only 's' is
    // known; "%ld" is refused.
    if (wide)
        return letter == 's' ? std::optional<std::size_t>(5) : std::nullopt;
    switch (letter) {
    case 'b': return 0;
    case 'd':
    case 'i': return 1;
    case 'u': return 2;
    case 'f':
    case 'g': return 3;
    case 's': return 4;
    default: return std::nullopt;
    }
}

std::u16string asciiText(const char* text) { return latin1ToUtf16(text); }

} // namespace

std::u16string valueText(const Value& value)
{
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag ? u"true" : u"false";
    if (const auto* number = std::get_if<std::int32_t>(&value))
        return asciiText(std::to_string(*number).c_str());
    if (const auto* number = std::get_if<std::uint32_t>(&value))
        return asciiText(std::to_string(*number).c_str());
    if (const auto* number = std::get_if<double>(&value)) {
        std::array<char, 32> text{};
        // Nine significant digits: 0.1 stays "0.1", 1234567.891 becomes "1234567.89" and
        // 15000000000.0 becomes "1.5e+10".
        std::snprintf(text.data(), text.size(), "%.9g", *number);
        return asciiText(text.data());
    }
    if (const auto* narrow = std::get_if<std::string>(&value))
        return latin1ToUtf16(*narrow);
    return std::get<std::u16string>(value);
}

bool isNumber(const Value& value)
{
    return std::holds_alternative<std::int32_t>(value) || std::holds_alternative<std::uint32_t>(value) ||
           std::holds_alternative<double>(value);
}

double numberOf(const Value& value)
{
    if (const auto* number = std::get_if<std::int32_t>(&value))
        return *number;
    if (const auto* number = std::get_if<std::uint32_t>(&value))
        return *number;
    if (const auto* number = std::get_if<double>(&value))
        return *number;
    return 0.0;
}

std::u16string formattedNumber(const std::u16string& text, const NumberFormat& format)
{
    const std::string narrow = utf16ToUtf8(text);
    double number = 0.0;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), number);
    // The whole text must be one number: "12 px" stops early and comes back unchanged. from_chars
    // also reads "inf" and "nan", hence the isfinite test.
    if (narrow.empty() || error != std::errc() || end != narrow.data() + narrow.size() || !std::isfinite(number))
        return text;
    // Beyond this a fixed notation only spells out float noise.
    constexpr double LARGEST_FIXED = 1e15;
    std::array<char, 48> shown{};
    if (std::fabs(number) >= LARGEST_FIXED) {
        std::snprintf(shown.data(), shown.size(), "%.6g", number);
        return asciiText(shown.data());
    }
    switch (format.style) {
    case NumberFormat::Style::Clock: {
        // Rounding up keeps 0:00 for zero and below: 0.2 shows "0:01" and 59.2 shows "1:00".
        const auto seconds = static_cast<std::int64_t>(std::ceil(std::max(number, 0.0)));
        // From an hour on, the hours get their own field: 3725 shows "1:02:05", while 3599 shows
        // "59:59".
        if (seconds >= 3600)
            std::snprintf(shown.data(), shown.size(), "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                          static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
        else
            std::snprintf(shown.data(), shown.size(), "%lld:%02lld", static_cast<long long>(seconds / 60),
                          static_cast<long long>(seconds % 60));
        break;
    }
    case NumberFormat::Style::Fixed:
        std::snprintf(shown.data(), shown.size(), "%.*f", static_cast<int>(format.decimals), number);
        break;
    case NumberFormat::Style::Automatic: {
        constexpr double HUNDREDTHS = 100.0;
        const double rounded = std::round(number * HUNDREDTHS) / HUNDREDTHS;
        // A value that is whole after rounding gets no decimals: 2.999 shows "3", while 2.5 shows
        // "2.50".
        std::snprintf(shown.data(), shown.size(), rounded == std::round(rounded) ? "%.0f" : "%.2f", rounded);
        break;
    }
    }
    std::u16string result = asciiText(shown.data());
    // No "-0" or "-0.00" for a small negative amount that rounds to nothing.
    if (result.starts_with(u'-') && result.find_first_not_of(u"-0.:") == std::u16string::npos)
        result.erase(0, 1);
    return result;
}

bool matchesFormat(const std::string& format, const std::vector<Value>& arguments)
{
    std::size_t next = 0;
    std::size_t index = 0;
    while (index < format.size()) {
        if (format[index++] != '%')
            continue;
        // Moves index past the conversion, so the loop goes on with the text after it. A '%' at
        // the end or a "%%" has no type and fails the check.
        const std::optional<std::size_t> type = conversionType(format, index);
        if (!type || next >= arguments.size() || arguments[next].index() != *type)
            return false;
        ++next;
    }
    // Arguments left over fail too; a format without conversions matches only an empty list.
    return next == arguments.size();
}

} // namespace platform::gui
