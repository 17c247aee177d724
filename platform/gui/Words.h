#pragma once

#include <string_view>

namespace platform::gui {

// Splits off the first blank-separated word of text; the rest keeps everything after one blank.
inline std::string_view takeWord(std::string_view& text)
{
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    return word;
}

} // namespace platform::gui
