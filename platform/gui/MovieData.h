#pragma once

#include "platform/gui/CommandDefinition.h"
#include "platform/gui/Element.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform::gui {

// A variable a method call sets to a fixed value, or to another variable's value ("$<variable>").
struct Assignment {
    std::string variable;
    std::u16string value;
};

// A method a movie answers: what a call returns, the variable it sets to its arguments' text, the
// variables it sets to fixed values and the commands it sends.
struct MethodDefinition {
    enum class Returns { Nothing, Text, Variable };

    Returns returns = Returns::Nothing;
    std::u16string value;     // Returns::Text
    std::string variable;     // Returns::Variable
    std::string setsVariable; // empty: sets nothing
    std::vector<std::string> argumentVariables; // each argument to its variable; empty names skip one
    std::string keyedPrefix;  // the variable prefix+first argument gets the other arguments
    std::vector<RowAction> rowActions;
    std::vector<Count> counts;
    std::vector<Assignment> assignments; // after the arguments, in order
    std::vector<CommandDefinition> sends;
};

// A command a mouse-down sends: of one button only (or of any), and only while a variable holds a
// value (or always).
struct ClickDefinition {
    std::int32_t button = -1; // -1 any, 0 left, 1 right, 2 middle
    std::string variable;     // empty: always
    std::u16string value;
    CommandDefinition command;

    bool operator==(const ClickDefinition& other) const = default;
};

// Everything a movie file holds, texts already through the translator.
struct MovieData {
    std::int32_t version = 1; // 2 adds the elements, row actions and argument variables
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
    std::vector<ClickDefinition> clickCommands;                   // on a mouse-down
    std::vector<std::string> fonts;                               // the fonts a font movie offers
    std::string clickSound; // a pressed button or chosen row first sends "PlaySound" with this event path
    // Above 0: the movie takes an answer (a button or list row pressed, a key or click command) only
    // once it has shown, and stood unchanged, for that many seconds, so a press meant for what it
    // showed before cannot answer what it shows now unread.
    float settleSeconds = 0.0f;
    std::vector<ElementDefinition> elements;                      // parents before their children
};

} // namespace platform::gui
