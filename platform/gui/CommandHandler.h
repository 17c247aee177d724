#pragma once

#include <string>

namespace platform::gui {

class MovieView;

// Receives every command a movie sends; the program supplies it.
class CommandHandler {
public:
    virtual ~CommandHandler() = default;

    virtual void callback(MovieView& view, const std::string& command, const std::string& argument) = 0;
};

} // namespace platform::gui
