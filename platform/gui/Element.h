#pragma once

#include "platform/gui/CommandDefinition.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::gui {

// What a movie element is.
enum class ElementKind { Panel, Label, Button, Bar, List, Field };

// Where along one axis: text alignment, and the edge an element keeps its distance to when the
// movie is drawn at another aspect than it was authored for.
enum class Edge { Start, Centre, End };

// One column a list row shows: the row's argument at an offset, as text, as signal bars (0..4), as
// a meter filled by its share (0..1) or as the list's mark text while the argument is 1.
struct ListColumn {
    enum class Look { Text, SignalBars, Meter, Mark };

    std::uint32_t argument = 0;
    std::int32_t offset = 0;
    Look look = Look::Text;

    bool operator==(const ListColumn& other) const = default;
};

// How a label shows a variable that holds a number: whole numbers as they are and others with
// two decimals (Automatic), always a fixed count of decimals (Fixed), or seconds as minutes and
// seconds, rounded up so a countdown shows 0:00 only once it is over (Clock).
struct NumberFormat {
    enum class Style { Automatic, Fixed, Clock };

    Style style = Style::Automatic;
    std::uint32_t decimals = 2;

    bool operator==(const NumberFormat& other) const = default;
};

// One drawn element of a movie, in the movie's authored units relative to its parent (or the
// movie). Only the fields of its kind are used.
struct ElementDefinition {
    ElementKind kind = ElementKind::Panel;
    std::string id;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t parent = -1; // the parent element's index; -1: placed on the movie itself
    Edge anchorX = Edge::Start;
    Edge anchorY = Edge::Start;
    std::uint32_t color = 0xFFFFFFFF; // ARGB fill
    std::uint32_t ink = 0xFFFFFFFF;   // ARGB text
    std::string text;                 // a text name; "{variable}" inside is replaced by its value
    std::string variable;             // the variable shown, filled or edited
    std::string font = "$Body";
    std::int32_t fontSize = 20;
    Edge align = Edge::Start;
    NumberFormat format;              // how numbers in its text and variable show
    CommandDefinition command;        // a button's (its argument may hold "{variable}"s, filled
                                      // in when pressed), or a list's for its chosen row
    std::string argumentVariable;     // a button's argument is this variable's value instead
    std::string setsVariable;         // a button sets this variable to setsValue when pressed, a list
                                      // when one of its rows is chosen
    std::u16string setsValue;         // "$<variable>": that variable's value; "#": the chosen row's number
    std::vector<std::uint32_t> commandColumns; // a list row's arguments that make the command's argument
    std::vector<std::int32_t> commandAdds;     // added to each of those that is a whole number
    double maximum = 1.0;             // a bar's full value
    std::string maximumVariable;      // a bar's full value is this variable's instead, as the program
                                      // knows it; nothing fills while it holds no number above 0
    std::int32_t rowHeight = 24;
    std::uint32_t maxRows = 64;
    bool tail = false;                // a list shows its newest rows when they do not all fit
    bool wraps = false;               // a list's rows each take as many lines as their text needs
    bool shaded = true;               // a list shades every second row, for reading across a table
    bool closesUp = false;            // a panel's children move up over the stretches of it that only
                                      // hidden children take, so hidden rows leave no gap
    std::vector<ListColumn> columns;
    std::string markText;             // a list's mark columns show this text
    std::string markedVariable;       // a list draws the row whose number (from 0) this variable holds marked
    std::uint32_t maxLength = 16;     // a field's characters
    std::string showVariable;         // empty: always shown; "#<list>": the list's row count
    std::vector<std::u16string> showValues; // shown when the value is one of them (none: not "" or "0")
    bool showNegated = false;         // shown when the value is none of them
    std::uint32_t holdFrames = 0;     // not 0: shown only for this many of the movie's frames after
                                      // its show variable was set
    std::string countList;            // a label also shows this list's row count
    std::int32_t clearKey = -1;       // a field empties once this key's commands have run
    std::string defaultText;          // a field starts with this text, and the first key typed
                                      // while it still holds it replaces it
    std::string submitButton;         // Enter in the field presses this button, as the player
                                      // expects after typing a name
    std::string resetsField;          // a button puts this field back to its default text when pressed,
                                      // so a form opened again does not hold what was typed before
    std::vector<std::int32_t> pressKeys; // keys that press a shown button, after the movie's key commands
    CommandDefinition hoverCommand;   // sent when the pointer or the focus comes onto it
    CommandDefinition leaveCommand;   // sent when the pointer or the focus leaves it again

    bool focusable() const { return kind == ElementKind::Button || kind == ElementKind::Field ||
                                    (kind == ElementKind::List && !command.command.empty()); }
    // A list that wraps and shows its newest rows: the mouse wheel over it scrolls back through the rows
    // before them.
    bool scrollsBack() const { return kind == ElementKind::List && wraps && tail; }
};

// In a list's argument columns, the row's number from 0.
constexpr std::uint32_t ROW_NUMBER_COLUMN = 0xFFFFFFFFu;

// What a method call does to a list: adds a row of its arguments, changes the row whose first
// argument matches (or adds it), removes the rows whose first argument matches, clears it, or picks
// the row its first argument numbers (from 0) and gives that row's first cell to a variable.
struct RowAction {
    enum class Kind { Add, Change, Remove, Clear, Pick };

    std::string list;
    Kind kind = Kind::Add;
    // How many leading cells name a row for change and remove (a host and its port, say).
    std::size_t keyCells = 1;
    std::string variable; // Kind::Pick
    // Kind::Change: none, the arguments replace the row; otherwise the arguments after the key go
    // into the row from this cell on and its other cells stay, so several calls fill one row.
    std::optional<std::size_t> firstCell;
    // Kind::Add: not empty, the row added is this text, a "{n}" in its name and in it filled from the
    // call's arguments, in one cell; so rows added by several methods each read as their own.
    std::string text;
};

// A method call counts a variable up or down by its first argument, a number; counting down stops
// at 0.
struct Count {
    enum class Direction { Up, Down };

    std::string variable;
    Direction direction = Direction::Up;
};

} // namespace platform::gui
