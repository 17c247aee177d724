#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform::gui {

// A command a movie sends to the program: its name and its argument text.
struct CommandDefinition {
    std::string command;
    std::string argument;

    bool operator==(const CommandDefinition& other) const = default;
};

// A method a movie answers: what a call returns, the variable it sets to its arguments' text and
// the commands it sends.
struct MethodDefinition {
    enum class Returns { Nothing, Text, Variable };

    Returns returns = Returns::Nothing;
    std::u16string value;     // Returns::Text
    std::string variable;     // Returns::Variable
    std::string setsVariable; // empty: sets nothing
    std::vector<CommandDefinition> sends;
};

// Everything a movie file holds, texts already through the translator.
struct MovieData {
    std::int32_t width = 0;
    std::int32_t height = 0;
    float frameRate = 0.0f;
    std::int32_t frameCount = 0;
    bool visible = true;
    std::map<std::string, std::u16string> variables;
    std::vector<std::pair<std::string, std::u16string>> texts;
    std::map<std::string, MethodDefinition> methods;
    std::multimap<std::int32_t, CommandDefinition> frameCommands; // by frame, 1 the first
    std::multimap<std::int32_t, CommandDefinition> keyCommands;   // by key code, on key-down
    std::vector<CommandDefinition> clickCommands;                 // on every mouse-down
    std::vector<std::string> fonts;                               // the fonts a font movie offers
};

} // namespace platform::gui
