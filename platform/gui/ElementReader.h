#pragma once

#include "platform/gui/Element.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::gui {

// Reads one element line of a movie body:
//
//   <kind> <id> <x> <y> <width> <height> [<key>=<value>]...
//
// kind: panel, label, button, bar, list or field. Keys: parent=<id> (an element declared before),
// anchor=<l|c|r><t|m|b>, color= and ink=<RRGGBB or RRGGBBAA>, text=<text name>, var=<variable>,
// font=<name>, size=<4..256>, align=<left|center|right>, format=<auto|clock|0..MAX_DECIMALS> (how a
// variable holding a number shows: see NumberFormat; a count is fixed decimals), send=<command>, arg=<argument>,
// max=<number above 0>, row=<4..512>, rows=<1..MAX_LIST_ROWS>, tail=<0|1>,
// cols=<argument>@<offset>[,...], bars=, meters= and marks=<argument>@<offset>[,...], mark=<text name> (what a
// list's mark columns show while their argument is 1), marked=<variable> (a list draws the row that
// variable numbers marked), argcols=<argument or # for the row's
// number from 0>[+<n> added to a whole number][,...], argvar=<variable> (a button's argument), sets=<variable>[=<value>] (what a button
// sets when pressed, 1 unless given; $<variable> copies that variable; a list sets it when a row is
// chosen, # giving the row's number), hover=<command>, hoverarg=<argument> and leave=<command> (sent
// when the pointer or the focus comes onto the element and leaves it), length=<1..MAX_FIELD_LENGTH>,
// clear=<key code> (a field empties after the movie's commands for that key), keys=<key code>[,...] (a
// shown button is pressed by these keys, after the movie's own commands for them), count=<list> (a label
// shows the list's row count, where its text holds "{0}" or after it), show=<variable>, show=<variable>=<value>[|<value>]... or
// show=<variable>!=<value>[|<value>]... (a variable "#<list>" is the list's row count),
// hold=<1..MAX_HOLD_FRAMES> (shown only for that many of the movie's frames after the show variable
// was last set, as a "Go!" that goes by itself).
// Names are checked against the movie's variables and texts once the whole body is read.
class ElementReader {
public:
    static constexpr std::size_t MAX_ELEMENTS = 512;
    static constexpr std::uint32_t MAX_DEPTH = 8;
    static constexpr std::uint32_t MAX_LIST_ROWS = 256;
    static constexpr std::uint32_t MAX_FIELD_LENGTH = 256;
    static constexpr std::size_t MAX_COLUMNS = 16;
    static constexpr std::int32_t MIN_FONT_SIZE = 4;
    static constexpr std::int32_t MAX_FONT_SIZE = 256;
    static constexpr std::uint32_t MAX_DECIMALS = 6;
    static constexpr std::uint32_t MAX_HOLD_FRAMES = 3600;

    static std::optional<ElementKind> kindOf(std::string_view keyword);

    // False with the reason; elements are the ones read so far, the movie's size bounds placement.
    static bool read(ElementKind kind, std::string_view line, const std::vector<ElementDefinition>& elements,
                     std::int32_t movieWidth, std::int32_t movieHeight, ElementDefinition& element,
                     std::string& reason);
};

} // namespace platform::gui
