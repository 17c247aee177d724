#pragma once

#include "platform/gui/MovieData.h"


#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::gui {

// Reads the movie file format:
//
//   QVMOVIE <1|2>                  signature and version, the first line
//   size <width> <height>          authored size in pixels (1..8192), required
//   rate <frames per second>       (0..240], required
//   frames <count>                 1..100000, required
//   visible <0|1>                  visible at start; 1 when missing
//   body text | body zlib <size>   last header line: the rest of the file is the body, as text or
//                                  as a zlib stream that inflates to exactly <size> bytes
//
// Body lines (UTF-8; empty lines and lines starting with '#' are skipped):
//
//   var <name> <first value>
//   text <name> <text>             goes through the translator
//   method <name> nothing | value <text> | variable <var>
//   set <method> <var>             a call sets the variable to its arguments, joined by ", "
//   send <method> <command> [<argument>]
//   frame <number> <command> [<argument>]
//   key <code> <command> [<argument>]
//   click <command> [<argument>]
//   font <name>                    the rest of the line, blanks included
//
// Version 2 adds what a movie draws and how calls reach it:
//
//   panel|label|button|bar|list|field <id> <x> <y> <w> <h> [<key>=<value>]...   (see ElementReader)
//   rows <method> <list> add|change|remove|clear [key=<n>]   what a call does to a list's rows; change
//                                  and remove find the row whose first n cells (1 unless given) match
//   args <method> <var|->...       each argument of a call to its variable ('-' skips one)
//   keyed <method> <prefix>        a call sets the variable <prefix><first argument>, when declared,
//                                  to its other arguments joined by ", "
//   assign <method> <var> <value>  a call sets the variable to the value (the rest of the line), or
//                                  with "$<other>" to that variable's value, once its arguments are in
//   settle <seconds>               (0..10] the movie takes an answer only once what it shows has
//                                  stood that long (see MovieView)
//
// Anything else, a count or size out of range, or a reference to an undeclared method or variable
// fails the whole file.
class MovieParser {
public:
    static constexpr std::size_t MAX_FILE_BYTES = 1u << 20;
    static constexpr std::size_t MAX_BODY_BYTES = 4u << 20;
    static constexpr std::size_t MAX_ENTRIES = 4096;
    static constexpr std::int32_t MAX_SIZE = 8192;
    static constexpr std::int32_t MAX_FRAMES = 100000;
    static constexpr float MAX_FRAME_RATE = 240.0f;
    static constexpr float MAX_SETTLE_SECONDS = 10.0f;
    static constexpr std::int32_t VERSION = 2;

    // False with the reason in error; data is complete only on true. Texts are not translated here.
    static bool parse(const std::vector<std::uint8_t>& bytes, MovieData& data, std::string& error);
};

} // namespace platform::gui
