#pragma once

#include "engine/gui/GUI.h"
#include "platform/gui/MovieView.h"
#include "platform/gui/Value.h"

#include <string>
#include <vector>

namespace testsupport {

// The methods called on a movie so far, each as "Name(arg, arg)", in order; none for a movie that
// is not there.
inline std::vector<std::string> movieCalls(const tamsic::gui::GUI* movie)
{
    std::vector<std::string> calls;
    if (!movie)
        return calls;
    for (const auto& call : movie->getMovieView().methodCalls()) {
        std::string text = call.method + "(";
        for (std::size_t i = 0; i < call.arguments.size(); ++i) {
            text += i ? ", " : "";
            for (const char16_t c : platform::gui::valueText(call.arguments[i]))
                text += static_cast<char>(c);
        }
        calls.push_back(text + ")");
    }
    return calls;
}

inline void clearMovieCalls(tamsic::gui::GUI* movie)
{
    if (movie)
        movie->getMovieView().clearRecords();
}

} // namespace testsupport
