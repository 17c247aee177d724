#pragma once

#include <string>

namespace platform::gui {

// A command a movie sends to the program: its name and its argument text.
struct CommandDefinition {
    std::string command;
    std::string argument;

    bool operator==(const CommandDefinition& other) const = default;
};

} // namespace platform::gui
