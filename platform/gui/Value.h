#pragma once

#include "platform/gui/Element.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace platform::gui {

// One argument of a method call into a movie. Wide text travels as UTF-16; narrow text is Latin-1.
using Value = std::variant<bool, std::int32_t, std::uint32_t, double, std::string, std::u16string>;

// The value as the movie sees it in text: numbers in decimal, text as UTF-16.
std::u16string valueText(const Value& value);

// Whether the value is a number (signed, unsigned or floating).
bool isNumber(const Value& value);

// A number's value; 0 for anything else.
double numberOf(const Value& value);

// A number's text (as valueText gives it) in the format a label states; text that is not a finite
// number comes back as it is.
std::u16string formattedNumber(const std::u16string& text, const NumberFormat& format);

// Checks a printf-style argument format against the arguments: each conversion ("%d" or "%i"
// signed, "%u" unsigned, "%f" or "%g" number, "%s" narrow text, "%ls" wide text, "%b" boolean)
// takes the next argument, which must have that type; other characters only separate. False on
// an unknown conversion, a type mismatch, or too few or too many arguments.
bool matchesFormat(const std::string& format, const std::vector<Value>& arguments);

} // namespace platform::gui
