#pragma once

#include "platform/audio/ProjectDefinition.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::audio {

// Reads the sound project file format, one declaration per line (UTF-8; blanks separate words;
// empty lines and lines starting with '#' are skipped):
//
//   QVSOUND 1                           signature and version, the first line
//   category <path>                     a category below "master" ("sfx/ingame"); parents are made too
//   group <path>                        an event group ("global/sfx")
//   event <path> [category=<path>] [max=<1..256>] [volume=<0..1>] [parameter=<name>]...
//                                       an event; category "master", max 1 and volume 1 unless given
//   reverb <name> [room=<n>] [roomHighFrequency=<n>] [decayTime=<n>] [reflections=<n>]
//          [reverbLevel=<n>] [diffusion=<n>] [density=<n>]
//                                       a reverb preset; unnamed values keep the no-reverb defaults
//   cue <id>                            a music cue
//   musicparameter <id>                 a music parameter
//
// Anything else, a repeated name or id, a number that is not finite or out of range, fails the whole file.
// New events are added by appending lines, so projects grow without touching what is there.
class ProjectFileParser {
public:
    static constexpr std::size_t MAX_FILE_BYTES = 1u << 20;
    static constexpr std::int32_t MAX_INSTANCES = 256;

    // False with the reason (and its line) in error; definition is complete only on true.
    static bool parse(const std::string& text, ProjectDefinition& definition, std::string& error);

    // Reads and parses the file: FileNotFound when it cannot be read, InvalidFile when it does not parse.
    enum class FileResult { Ok, FileNotFound, InvalidFile };
    static FileResult parseFile(const std::string& path, ProjectDefinition& definition, std::string& error);
};

} // namespace platform::audio
