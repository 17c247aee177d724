#include "platform/gui/Value.h"

#include "platform/gui/Utf.h"

#include <array>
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
        std::snprintf(text.data(), text.size(), "%.9g", *number);
        return asciiText(text.data());
    }
    if (const auto* narrow = std::get_if<std::string>(&value))
        return latin1ToUtf16(*narrow);
    return std::get<std::u16string>(value);
}

bool matchesFormat(const std::string& format, const std::vector<Value>& arguments)
{
    std::size_t next = 0;
    std::size_t index = 0;
    while (index < format.size()) {
        if (format[index++] != '%')
            continue;
        const std::optional<std::size_t> type = conversionType(format, index);
        if (!type || next >= arguments.size() || arguments[next].index() != *type)
            return false;
        ++next;
    }
    return next == arguments.size();
}

} // namespace platform::gui
