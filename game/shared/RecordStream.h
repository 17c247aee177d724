#pragma once

#include "game/shared/RecordBounds.h"
#include "game/shared/RecordDescriber.h"
#include "game/shared/RecordReader.h"
#include "game/shared/RecordWriter.h"

#include <concepts>

namespace qv {

// The three directions of a record's wire form. A record lists its fields once, in one function
// templated over the stream:
//
//     template <RecordStream Stream>
//     bool serialize(Stream& stream)
//     {
//         stream.field("id", id);
//         stream.field("city", city, isCityNumber, "city ", city, " out of range");
//         return stream.isValid();
//     }
//
// Writing (RecordWriter), each field goes into the message; reading (RecordReader), each field is
// taken out of it into the same member and checked against the bound given on its line, if any
// (RecordBounds.h); describing (RecordDescriber), each field's name and wire kind are added to a text.
// Writer, reader and docs/protocol.md then cannot disagree on the order or the kinds of the fields.
// The direction is the stream's type, so each direction is compiled on its own, inline, with no test
// of the direction at run time: a body that must do something in one direction only asks
// `if constexpr (Stream::IS_READING)`. A body kept in a source file is instantiated there for the
// three.
template <typename Stream>
concept RecordStream =
    std::same_as<Stream, RecordWriter> || std::same_as<Stream, RecordReader> || std::same_as<Stream, RecordDescriber>;

} // namespace qv
